/* The least GTK+WebKit program that does Zembra's job, for the bench to
 * compare with: one window with a web view showing Zembra.xml from the
 * program's folder; once the page has loaded it empties the phrase box (as
 * the dialog writes its members); a submission of the form opens the chosen
 * engine's prefix with the escaped phrase in the default browser and ends.
 *
 * With --resident it stays: the window is made hidden with the page loaded,
 * Ctrl+Alt+space is grabbed on the X root window (with the lock keys'
 * variants), and a press of it shows the window with the press's time. A
 * search or Escape puts it away and prepares a new hidden window and view
 * for the next press (sharing the web process), so that no frame of the one
 * before is shown. No spawn, no bus, no keyboard held: the floor under a
 * resident host that owns a key.
 *
 * Not part of the product. Build: bench/bare/build.sh <out-dir>. */
#include <string.h>

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

static char* page_uri;
static gboolean resident;
static GtkWidget* window;
static WebKitWebView* view;
static Window root;
static KeyCode host_key;

static GMainLoop* loop;
static void make_window(WebKitWebView* related);

static gboolean destroy_later(gpointer widget)
{
    gtk_widget_destroy(GTK_WIDGET(widget));
    return G_SOURCE_REMOVE;
}

/* Resident: the window shown goes, and the next is made hidden at once
 * with the page loading, as a host prepares its next dialog. It is
 * destroyed once the signal that put it away has returned. */
static void put_away(void)
{
    GtkWidget* shown = window;
    gtk_widget_hide(shown);
    make_window(view);
    g_idle_add(destroy_later, shown);
}

static void done(gpointer data)
{
    if (resident)
        put_away();
    else
        g_main_loop_quit((GMainLoop*)data);
}

static void launched(GObject* source, GAsyncResult* result, gpointer data)
{
    (void)source;
    GError* error = NULL;
    if (!g_app_info_launch_default_for_uri_finish(result, &error)) {
        g_printerr("bare: %s\n", error->message);
        g_error_free(error);
    }
    done(data);
}

static void read_form(GObject* source, GAsyncResult* result, gpointer data)
{
    GError* error = NULL;
    JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
    if (!value) {
        g_printerr("bare: %s\n", error->message);
        g_error_free(error);
        done(data);
        return;
    }
    char* url = jsc_value_to_string(value);
    g_object_unref(value);
    g_app_info_launch_default_for_uri_async(url, NULL, NULL, launched, data);
    g_free(url);
}

static gboolean decide(WebKitWebView* web_view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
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
    webkit_web_view_evaluate_javascript(web_view, script, -1, NULL, NULL, NULL, read_form, data);
    return TRUE;
}

static void load_changed(WebKitWebView* web_view, WebKitLoadEvent event, gpointer data)
{
    (void)data;
    if (event == WEBKIT_LOAD_FINISHED)
        webkit_web_view_evaluate_javascript(web_view, "document.getElementById('p').value = '';", -1, NULL, NULL,
                                            NULL, NULL, NULL);
}

static gboolean key_pressed(GtkWidget* widget, GdkEventKey* event, gpointer data)
{
    (void)widget;
    (void)data;
    if (event->keyval != GDK_KEY_Escape)
        return FALSE;
    put_away();
    return TRUE;
}

static gboolean close_box(GtkWidget* widget, GdkEvent* event, gpointer data)
{
    (void)widget;
    (void)event;
    (void)data;
    put_away();
    return TRUE;
}

/* The press reaches the root window through the passive grab, before GDK
 * (which knows no key events of the root) would drop it. */
static GdkFilterReturn host_key_filter(GdkXEvent* xevent, GdkEvent* event, gpointer data)
{
    (void)event;
    (void)data;
    const XEvent* e = (const XEvent*)xevent;
    if (e->type != KeyPress || e->xkey.window != root || e->xkey.keycode != host_key)
        return GDK_FILTER_CONTINUE;
    gtk_window_present_with_time(GTK_WINDOW(window), (guint32)e->xkey.time);
    return GDK_FILTER_REMOVE;
}

/* The modifier bit a key sets (Alt, Num Lock and Scroll Lock move between
 * Mod1..Mod5 with the keyboard map); 0 when it sets none. */
static unsigned modifier_of(Display* dpy, KeySym sym)
{
    KeyCode code = XKeysymToKeycode(dpy, sym);
    XModifierKeymap* map = XGetModifierMapping(dpy);
    unsigned mask = 0;
    for (int m = 0; code && m < 8; m++)
        for (int k = 0; k < map->max_keypermod; k++)
            if (map->modifiermap[m * map->max_keypermod + k] == code)
                mask = 1u << m;
    XFreeModifiermap(map);
    return mask;
}

static gboolean own_host_key(void)
{
    GdkDisplay* display = gdk_display_get_default();
    if (!GDK_IS_X11_DISPLAY(display)) {
        g_printerr("bare: --resident needs an X11 display\n");
        return FALSE;
    }
    Display* dpy = GDK_DISPLAY_XDISPLAY(display);
    root = DefaultRootWindow(dpy);
    host_key = XKeysymToKeycode(dpy, XK_space);
    unsigned wanted = ControlMask | modifier_of(dpy, XK_Alt_L);
    /* The grab matches the modifiers exactly, so each combination of the
     * lock keys needs one of its own. */
    unsigned locks[] = {LockMask, modifier_of(dpy, XK_Num_Lock), modifier_of(dpy, XK_Scroll_Lock)};
    gdk_x11_display_error_trap_push(display);
    for (unsigned set = 0; set < 8; set++) {
        unsigned mods = wanted;
        for (unsigned i = 0; i < 3; i++)
            if (set & (1u << i))
                mods |= locks[i];
        XGrabKey(dpy, host_key, mods, root, False, GrabModeAsync, GrabModeAsync);
    }
    if (gdk_x11_display_error_trap_pop(display)) {
        g_printerr("bare: another program holds Ctrl+Alt+space\n");
        return FALSE;
    }
    gdk_window_add_filter(NULL, host_key_filter, NULL);
    return TRUE;
}

/* A window with a view loading the page; related, the view shares that
 * view's web process. Resident, it stays hidden until the key's press. */
static void make_window(WebKitWebView* related)
{
    window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Zembra");
    gtk_window_set_default_size(GTK_WINDOW(window), 400, 220);
    if (related) {
        view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_related_view(related));
    } else {
        WebKitSettings* settings = webkit_settings_new();
        webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
        view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_settings(settings));
        g_object_unref(settings);
    }
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    g_signal_connect(view, "decide-policy", G_CALLBACK(decide), loop);
    g_signal_connect(view, "load-changed", G_CALLBACK(load_changed), NULL);
    if (resident) {
        g_signal_connect(window, "key-press-event", G_CALLBACK(key_pressed), NULL);
        g_signal_connect(window, "delete-event", G_CALLBACK(close_box), NULL);
        gtk_widget_show(GTK_WIDGET(view));
        gtk_widget_realize(window);
    }
    webkit_web_view_load_uri(view, page_uri);
}

int main(int argc, char** argv)
{
    gtk_init(&argc, &argv);
    resident = argc > 1 && strcmp(argv[1], "--resident") == 0;
    char* exe = g_file_read_link("/proc/self/exe", NULL);
    char* dir = g_path_get_dirname(exe);
    char* page = g_build_filename(dir, "Zembra.xml", NULL);
    page_uri = g_filename_to_uri(page, NULL, NULL);
    if (resident && !own_host_key())
        return 1;

    loop = g_main_loop_new(NULL, FALSE);
    make_window(NULL);
    if (!resident) {
        g_signal_connect_swapped(window, "destroy", G_CALLBACK(g_main_loop_quit), loop);
        gtk_widget_show_all(window);
    }
    g_main_loop_run(loop);
    return 0;
}
