// Tab into, out of and around the page: WebKit's own handling of the Tab
// order at the page's ends leaves the focus on nothing or moves it twice.
#include "html/html_view_parts.h"
#include "gtk/accessible_focus.h"
#include "gtk/keys_given_back.h"
#include "html/page_scripts.h"

#include <string>

namespace ui {

namespace {

// Tab into the view from the window's other widgets (the title bar's menu
// button), or around from the page's last stop: WebKit takes the focus
// without choosing an element, a stop that shows nothing. The page's first
// (or last) stop takes it instead.
gboolean on_view_focus(GtkWidget* view, GtkDirectionType direction, gpointer)
{
    if (gtk_widget_has_focus(view) || (direction != GTK_DIR_TAB_FORWARD && direction != GTK_DIR_TAB_BACKWARD))
        return FALSE;
    gtk_widget_grab_focus(view);
    const std::string script =
        page_script("focus_tab_end.js", {{"BACKWARD", direction == GTK_DIR_TAB_BACKWARD ? "true" : "false"}});
    webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(view), script.c_str(), static_cast<gssize>(script.size()),
                                        "zembra", nullptr, nullptr, nullptr, nullptr);
    return TRUE;
}

// WebKit passes a Tab at the page's last stop on twice: it moves the focus
// out of the view itself, and then gives the window the key as one it did
// not use, which would move the focus once more, past the next stop. That
// key is the one the view last received (same time stamp) and comes back
// when the view no longer has the focus: it has been acted on already.
constexpr char last_key_time[] = "zembra-last-key-time";

gboolean on_view_key(GtkWidget* view, GdkEventKey* event, gpointer)
{
    g_object_set_data(G_OBJECT(view), last_key_time, GUINT_TO_POINTER(event->time));
    return FALSE;
}

gboolean on_returned_tab(GtkWidget*, GdkEventKey* event, gpointer data)
{
    GtkWidget* view = GTK_WIDGET(data);
    const bool tab =
        event->keyval == GDK_KEY_Tab || event->keyval == GDK_KEY_ISO_Left_Tab || event->keyval == GDK_KEY_KP_Tab;
    if (!tab || event->time == GDK_CURRENT_TIME || gtk_widget_has_focus(view) ||
        GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(view), last_key_time)) != event->time)
        return FALSE;
    // The view waits to see the key it gave away come back and until then
    // passes on the next key it gets unread: let it see this one, so that
    // the user's next key reaches the page.
    gtk_widget_event(view, reinterpret_cast<GdkEvent*>(event));
    return TRUE;
}

// The page's focused element reports its focus once more.
void focus_page_again(GtkWidget* view)
{
    const std::string script = page_script("lay_out_anew.js") + page_script("focus_again.js");
    webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(view), script.c_str(), static_cast<gssize>(script.size()),
                                        "zembra", nullptr, nullptr, nullptr, nullptr);
}

} // namespace

void connect_tab_focus(GtkWidget* view)
{
    mark_as_page_wrapper(view);
    on_focus_again(view, focus_page_again);
    note_keys_given_back(view);
    g_signal_connect(view, "focus", G_CALLBACK(on_view_focus), nullptr);
    g_signal_connect(view, "key-press-event", G_CALLBACK(on_view_key), nullptr);
    if (GtkWidget* top = gtk_widget_get_toplevel(view); GTK_IS_WINDOW(top))
        g_signal_connect_object(top, "key-press-event", G_CALLBACK(on_returned_tab), view, GConnectFlags(0));
}

} // namespace ui
