// Whether a navigation of the page is the person's: a search starts only
// from a dialog that shows, after a key or click of theirs reached the view,
// in the handling of that input (WebKit's user gesture). A page's script may
// fill the form, but what it submits from a timer of its own, or while the
// dialog is prepared hidden, launches nothing.
#include "html/html_view.h"
#include "html/page_scripts.h"
#include "win/resident_host.h"
#include "win/window_object.h"

namespace ui {

namespace {

// WebKit lets a gesture reach the page's timers for a second only; this
// bound is the layer's own, generous because a loaded web process may act
// on a key a while after the view has passed it on.
constexpr gint64 input_bound_us = 5 * G_USEC_PER_SEC;

constexpr char clicks_channel[] = "zembraEngineClick";
constexpr char layer_world[] = "zembra";

} // namespace

// A click the engine made itself with no input of the person's behind it is
// an assistive technology's action (a screen reader's "activate" presses the
// button in the web process, where the window sees no key or click): it is
// the person acting through their reader, and counts as their input. The
// navigation it starts must still be a user gesture to WebKit, which a
// page's own script cannot make.
void html_view::hear_engine_clicks(WebKitUserContentManager* content)
{
    const std::string signal = std::string("script-message-received::") + clicks_channel;
    g_signal_connect(content, signal.c_str(), G_CALLBACK(on_engine_click), this);
    webkit_user_content_manager_register_script_message_handler_in_world(content, clicks_channel, layer_world);
    add_script_at_document_start(
        content, page_script("tell_clicks.js", {{"CHANNEL", std::string("\"") + clicks_channel + "\""}}),
        layer_world);
}

void html_view::on_engine_click(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer data)
{
    auto* self = static_cast<html_view*>(data);
    if (self->m_toplevel && gtk_widget_get_mapped(self->m_toplevel) &&
        gtk_window_is_active(GTK_WINDOW(self->m_toplevel)))
        self->m_inputAt = g_get_monotonic_time();
}

gboolean html_view::on_view_input(GtkWidget*, GdkEvent* event, gpointer data)
{
    auto* self = static_cast<html_view*>(data);
    // The keys held with the last press: WebKit gives a navigation that a
    // key started (Enter in a field) none of them.
    if (event->type == GDK_KEY_PRESS)
        self->m_inputModifiers = static_cast<GdkModifierType>(event->key.state);
    else if (event->type == GDK_BUTTON_PRESS)
        self->m_inputModifiers = static_cast<GdkModifierType>(event->button.state);
    switch (event->type) {
    case GDK_KEY_PRESS:
    case GDK_KEY_RELEASE: // Space on a button clicks as it comes up
    case GDK_BUTTON_PRESS:
    case GDK_BUTTON_RELEASE:
    case GDK_TOUCH_BEGIN:
    case GDK_TOUCH_END:
        self->m_inputAt = g_get_monotonic_time();
        break;
    default:
        break;
    }
    return FALSE;
}

bool html_view::person_asked(const window* w, WebKitNavigationAction* action) const
{
    const bool shown = w->toplevel && !held_hidden(w) && gtk_widget_get_mapped(w->toplevel);
    const bool recent = m_inputAt != 0 && g_get_monotonic_time() - m_inputAt <= input_bound_us;
    return shown && recent && action && webkit_navigation_action_is_user_gesture(action);
}

} // namespace ui
