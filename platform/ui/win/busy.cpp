// The program shown busy while a launch waits for the desktop's answer: the
// main loop keeps running (the windows repaint), the pointer shows the wait
// over every window, and the user's input is held off, so that nothing is
// launched twice. Escape and the window manager's close still reach the
// windows; the wait is given up once the dialog that asked is closing.
#include "win/window_object.h"

#include "desktop/launch/launch_wait.h"

#include <vector>

namespace ui {
namespace {

struct busy_state {
    int depth = 0;
    HWND asking = nullptr; // the innermost modal dialog when the wait began
    std::vector<GdkWindow*> covers; // input-only, carrying the wait cursor
};

// The process's launch wait; waits within it only count in its depth.
busy_state& the_launch_wait()
{
    static busy_state s;
    return s;
}

bool is_escape(const GdkEvent* event)
{
    return event->type == GDK_KEY_PRESS && event->key.keyval == GDK_KEY_Escape;
}

// Everything GTK would get, but the user's pointer and keyboard input.
void hold_input(GdkEvent* event, gpointer)
{
    switch (event->type) {
    case GDK_KEY_PRESS:
        if (is_escape(event))
            break;
        return;
    case GDK_KEY_RELEASE:
    case GDK_BUTTON_PRESS:
    case GDK_2BUTTON_PRESS:
    case GDK_3BUTTON_PRESS:
    case GDK_BUTTON_RELEASE:
    case GDK_SCROLL:
    case GDK_TOUCH_BEGIN:
    case GDK_TOUCH_UPDATE:
    case GDK_TOUCH_END:
    case GDK_TOUCH_CANCEL:
    case GDK_TOUCHPAD_SWIPE:
    case GDK_TOUCHPAD_PINCH:
        return;
    default:
        break;
    }
    gtk_main_do_event(event);
}

void pass_event(GdkEvent* event, gpointer) { gtk_main_do_event(event); }

GdkWindow* cover(GtkWidget* toplevel, GdkCursor* cursor)
{
    GdkWindow* parent = gtk_widget_get_window(toplevel);
    if (!parent || !gtk_widget_get_mapped(toplevel))
        return nullptr;
    GdkWindowAttr attributes{};
    attributes.wclass = GDK_INPUT_ONLY;
    attributes.window_type = GDK_WINDOW_CHILD;
    attributes.x = 0;
    attributes.y = 0;
    attributes.width = gdk_window_get_width(parent);
    attributes.height = gdk_window_get_height(parent);
    attributes.cursor = cursor;
    GdkWindow* window = gdk_window_new(parent, &attributes, GDK_WA_X | GDK_WA_Y | (cursor ? GDK_WA_CURSOR : 0));
    gdk_window_show(window);
    return window;
}

HWND innermost_modal()
{
    GtkWindow* owner = active_owner();
    for (window* w : live_windows())
        if (owner && w->toplevel == GTK_WIDGET(owner))
            return to_handle(w);
    return nullptr;
}

void begin_wait()
{
    busy_state& s = the_launch_wait();
    if (s.depth++ > 0)
        return;
    s.asking = innermost_modal();
    GdkDisplay* display = gdk_display_get_default();
    GdkCursor* cursor = display ? gdk_cursor_new_from_name(display, "wait") : nullptr;
    for (window* w : live_windows())
        if (w->toplevel)
            if (GdkWindow* c = cover(w->toplevel, cursor))
                s.covers.push_back(c);
    if (cursor)
        g_object_unref(cursor);
    if (display)
        gdk_display_flush(display);
    gdk_event_handler_set(hold_input, nullptr, nullptr);
}

void end_wait()
{
    busy_state& s = the_launch_wait();
    if (s.depth == 0 || --s.depth > 0)
        return;
    gdk_event_handler_set(pass_event, nullptr, nullptr);
    for (GdkWindow* c : s.covers)
        gdk_window_destroy(c); // drops our reference, also when its parent went first
    s.covers.clear();
    s.asking = nullptr;
}

bool wait_given_up()
{
    const HWND asking = the_launch_wait().asking;
    if (!asking)
        return false;
    const window* w = from_handle(asking);
    return !w || w->ending || w->destroying;
}

} // namespace

void install_launch_wait_hooks()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    desktop::launch::launch_wait_hooks hooks;
    hooks.begin = begin_wait;
    hooks.end = end_wait;
    hooks.given_up = wait_given_up;
    desktop::launch::set_launch_wait_hooks(hooks);
}

} // namespace ui
