#include "win/handed_keys.h"
#include "gtk/held_keys.h"
#include "gtk/key_events.h"
#include "win/window_object.h"

#include <gdk/gdkx.h>

#include <glib-unix.h>

#include <unistd.h>

namespace ui {
namespace {

// Longer than zembra-start holds the keyboard for a window that never gets
// it, and than the call that hands the keys over.
constexpr guint handed_keys_bound_ms = 1500;
// How long keys on the line from zembra-start may take once there is data.
constexpr int start_keys_bound_ms = 1000;

struct awaiting_state {
    GtkWidget* window = nullptr; // the window that waits for the keys
    guint bound = 0;
    int start_line = -1; // from zembra-start, until a window is offered
};

awaiting_state& state()
{
    static awaiting_state s;
    return s;
}

window* window_of(GtkWidget* top)
{
    for (window* w : live_windows())
        if (w->toplevel == top)
            return w;
    return nullptr;
}

void stop_awaiting()
{
    awaiting_state& s = state();
    if (s.bound)
        g_source_remove(s.bound);
    s.bound = 0;
    if (window* w = s.window ? window_of(s.window) : nullptr)
        w->awaiting_handed_keys = false;
    g_clear_object(&s.window);
}

} // namespace

std::uint32_t await_handed_keys(GtkWidget* top)
{
    stop_awaiting();
    awaiting_state& s = state();
    s.window = GTK_WIDGET(g_object_ref(top));
    if (window* w = window_of(top)) {
        w->awaiting_handed_keys = true;
        w->keys_held = true;
    }
    s.bound = g_timeout_add(handed_keys_bound_ms, +[](gpointer) {
        state().bound = 0;
        take_handed_keys({}); // they will not come: let what waited go on
        return G_SOURCE_REMOVE;
    }, nullptr);
    GdkWindow* gdk = gtk_widget_get_window(top);
    return gdk && GDK_IS_X11_WINDOW(gdk) ? static_cast<std::uint32_t>(gdk_x11_window_get_xid(gdk)) : 0;
}

void take_handed_keys(const std::vector<typed_key>& keys)
{
    awaiting_state& s = state();
    GtkWidget* top = s.window ? GTK_WIDGET(g_object_ref(s.window)) : nullptr;
    stop_awaiting();
    if (!top)
        return; // nothing showed for them
    std::vector<GdkEvent*> events;
    if (GdkWindow* gdk = gtk_widget_get_realized(top) ? gtk_widget_get_window(top) : nullptr)
        for (const typed_key& key : keys)
            if (GdkEvent* event = key_event_for(gdk, key))
                events.push_back(event);
    window* w = window_of(top);
    if (w && w->take_handed_keys) {
        w->take_handed_keys(std::move(events));
    } else {
        if (w)
            w->keys_held = false;
        for (GdkEvent* event : events) {
            if (gtk_widget_get_realized(top))
                gtk_main_do_event(event);
            gdk_event_free(event);
        }
    }
    g_object_unref(top);
}


void adopt_start_keys()
{
    state().start_line = held_keys::take_from_environment();
}

void offer_start_keys(GtkWidget* top)
{
    awaiting_state& s = state();
    const int line = s.start_line;
    if (line < 0)
        return;
    s.start_line = -1;
    if (!held_keys::send_window(line, await_handed_keys(top))) {
        close(line);
        take_handed_keys({});
        return;
    }
    // The keys come once the window has the keyboard; the program goes on
    // meanwhile.
    g_unix_fd_add(line, GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR), +[](gint fd, GIOCondition, gpointer) -> gboolean {
        const std::vector<typed_key> keys = held_keys::read_keys(fd, start_keys_bound_ms);
        close(fd);
        take_handed_keys(keys);
        return G_SOURCE_REMOVE;
    }, nullptr);
}

} // namespace ui
