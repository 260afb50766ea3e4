// Whether a navigation of the page is the person's: a search starts only
// from a dialog that shows, after a key or click of theirs reached the view,
// in the handling of that input (WebKit's user gesture). A page's script may
// fill the form, but what it submits from a timer of its own, or while the
// dialog is prepared hidden, launches nothing.
#include "html/html_view.h"
#include "win/resident_host.h"
#include "win/window_object.h"

namespace ui {

namespace {

// WebKit lets a gesture reach the page's timers for a second only; this
// bound is the layer's own, generous because a loaded web process may act
// on a key a while after the view has passed it on.
constexpr gint64 input_bound_us = 5 * G_USEC_PER_SEC;

} // namespace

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
