/* The least GTK+WebKit program that does Zembra's job, for the bench to
 * compare with: one window with a web view showing Zembra.xml from the
 * program's folder; once the page has loaded it empties the phrase box (as
 * the dialog writes its members); a submission of the form opens the chosen
 * engine's prefix with the escaped phrase in the default browser and ends.
 * Not part of the product. Build: bench/bare/build.sh <out-dir>. */
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

static char* page_uri;

static void launched(GObject* source, GAsyncResult* result, gpointer data)
{
    (void)source;
    GError* error = NULL;
    if (!g_app_info_launch_default_for_uri_finish(result, &error)) {
        g_printerr("bare: %s\n", error->message);
        g_error_free(error);
    }
    g_main_loop_quit((GMainLoop*)data);
}

static void read_form(GObject* view, GAsyncResult* result, gpointer data)
{
    GError* error = NULL;
    JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
    if (!value) {
        g_printerr("bare: %s\n", error->message);
        g_error_free(error);
        g_main_loop_quit((GMainLoop*)data);
        return;
    }
    char* url = jsc_value_to_string(value);
    g_object_unref(value);
    g_app_info_launch_default_for_uri_async(url, NULL, NULL, launched, data);
    g_free(url);
}

static gboolean decide(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                       gpointer data)
{
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION)
        return FALSE;
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (g_strcmp0(uri, page_uri) == 0)
        return FALSE;
    /* A submission: read the form as it stands and launch. */
    webkit_policy_decision_ignore(decision);
    static const char script[] =
        "var r = document.getElementsByName('engine'), u = document.getElementsByName('url'), i = 0;"
        "for (var k = 0; k < r.length; k++) if (r[k].checked) { i = k; break; }"
        "(u[i] ? u[i].value : '') + encodeURIComponent(document.getElementById('p').value)"
        "  .replace(/[!'()*]/g, function (c) { return '%' + c.charCodeAt(0).toString(16).toUpperCase(); });";
    webkit_web_view_evaluate_javascript(view, script, -1, NULL, NULL, NULL, read_form, data);
    return TRUE;
}

static void load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data)
{
    (void)data;
    if (event == WEBKIT_LOAD_FINISHED)
        webkit_web_view_evaluate_javascript(view, "document.getElementById('p').value = '';", -1, NULL, NULL,
                                            NULL, NULL, NULL);
}

int main(int argc, char** argv)
{
    gtk_init(&argc, &argv);
    char* exe = g_file_read_link("/proc/self/exe", NULL);
    char* dir = g_path_get_dirname(exe);
    char* page = g_build_filename(dir, "Zembra.xml", NULL);
    page_uri = g_filename_to_uri(page, NULL, NULL);

    GMainLoop* loop = g_main_loop_new(NULL, FALSE);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Zembra");
    gtk_window_set_default_size(GTK_WINDOW(window), 400, 220);
    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    GtkWidget* view = webkit_web_view_new_with_settings(settings);
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect(view, "decide-policy", G_CALLBACK(decide), loop);
    g_signal_connect(view, "load-changed", G_CALLBACK(load_changed), NULL);
    g_signal_connect_swapped(window, "destroy", G_CALLBACK(g_main_loop_quit), loop);
    gtk_widget_show_all(window);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), page_uri);
    g_main_loop_run(loop);
    return 0;
}
