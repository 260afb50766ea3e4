#include "gtk/focus_when_mapped.h"

#include <gdk/gdkx.h>
#include <glib-unix.h>

#include <wayland-client.h>

namespace ui {
namespace {

constexpr char waiting_name[] = "zembra-focus-when-mapped";

// The compositor's answer is waited for this long at most; the focus is
// asked for then all the same, no later than a slow compositor would have
// given it on the map.
constexpr guint answer_bound_ms = 300;

struct waiting {
    std::uint32_t time = 0; // of the request for the focus; 0: the display's latest user time
    gulong mapped = 0;
    gulong hidden = 0;
    wl_callback* answer = nullptr;
    guint bound = 0;
};

// A connection of our own to the session's compositor, to learn when it has
// read what XWayland sent it; null where there is none.
wl_display* compositor()
{
    static wl_display* display = [] {
        const char* name = g_getenv("WAYLAND_DISPLAY");
        if (!name || !*name)
            return static_cast<wl_display*>(nullptr);
        wl_display* d = wl_display_connect(nullptr);
        if (!d) {
            g_debug("no connection to the compositor %s: windows take the keyboard as they map", name);
        } else {
            g_unix_fd_add(wl_display_get_fd(d), G_IO_IN, +[](gint, GIOCondition, gpointer data) -> gboolean {
                auto* d = static_cast<wl_display*>(data);
                if (wl_display_dispatch(d) < 0)
                    return G_SOURCE_REMOVE; // the callbacks' bounds ask for the focus then
                return G_SOURCE_CONTINUE;
            }, d);
        }
        return d;
    }();
    return display && wl_display_get_error(display) == 0 ? display : nullptr;
}

// KWin's XWayland windows only: mutter gives an X11 window the keyboard
// once its surface is there, and a window waiting for the focus there only
// comes later (and now and then not at all) to the person's keys.
bool activates_before_the_surface(GtkWidget* top)
{
    GdkScreen* screen = gtk_widget_get_screen(top);
    return screen && GDK_IS_X11_SCREEN(screen) &&
           g_strcmp0(gdk_x11_screen_get_window_manager_name(screen), "KWin") == 0;
}

// Leaves top as it was before it waited; gives the time asked for.
std::uint32_t stop_waiting(GtkWidget* top)
{
    auto* w = static_cast<waiting*>(g_object_get_data(G_OBJECT(top), waiting_name));
    if (!w)
        return 0;
    const std::uint32_t time = w->time;
    g_signal_handler_disconnect(top, w->mapped);
    g_signal_handler_disconnect(top, w->hidden);
    g_object_set_data(G_OBJECT(top), waiting_name, nullptr);
    gtk_window_set_focus_on_map(GTK_WINDOW(top), TRUE);
    return time;
}

void ask_for_focus(GtkWidget* top)
{
    std::uint32_t time = stop_waiting(top);
    GdkWindow* gdk = gtk_widget_get_window(top);
    if (!gdk || !GDK_IS_X11_WINDOW(gdk) || !gtk_widget_get_mapped(top))
        return;
    // The time of the start-up id, or of the person's latest key or click
    // here, as the focus on the map would have had; the server's now when
    // there is none.
    if (!time)
        time = gdk_x11_display_get_user_time(gdk_window_get_display(gdk));
    gtk_window_present_with_time(GTK_WINDOW(top), time ? time : gdk_x11_get_server_time(gdk));
}

void on_answer(void* data, wl_callback* callback, std::uint32_t)
{
    auto* top = static_cast<GtkWidget*>(data);
    wl_callback_destroy(callback);
    if (auto* w = static_cast<waiting*>(g_object_get_data(G_OBJECT(top), waiting_name)); w && w->answer == callback) {
        w->answer = nullptr;
        ask_for_focus(top);
    }
    g_object_unref(top);
}
const wl_callback_listener answer_listener{on_answer};

// Mapped: XWayland has made the window's surface and sent it to the
// compositor, before it told us of the map. The compositor has read it once
// it answers a request of ours made now (it reads what its clients sent in
// one go); asked before that, KWin would make the window active without a
// surface to send keys to.
gboolean on_mapped(GtkWidget* top, GdkEvent*, gpointer)
{
    auto* w = static_cast<waiting*>(g_object_get_data(G_OBJECT(top), waiting_name));
    wl_display* display = compositor();
    if (!w || !display) {
        ask_for_focus(top);
        return FALSE;
    }
    w->answer = wl_display_sync(display);
    wl_callback_add_listener(w->answer, &answer_listener, g_object_ref(top));
    wl_display_flush(display);
    w->bound = g_timeout_add(answer_bound_ms, +[](gpointer data) -> gboolean {
        auto* top = static_cast<GtkWidget*>(data);
        if (auto* w = static_cast<waiting*>(g_object_get_data(G_OBJECT(top), waiting_name))) {
            w->bound = 0;
            g_debug("the compositor did not answer within %u ms of the map; the keyboard is asked for all the same",
                    answer_bound_ms);
            ask_for_focus(top);
        }
        return G_SOURCE_REMOVE;
    }, top);
    return FALSE;
}

void on_hidden(GtkWidget* top, gpointer) { stop_waiting(top); }

} // namespace

bool focus_once_mapped(GtkWindow* top)
{
    GtkWidget* widget = GTK_WIDGET(top);
    if (g_object_get_data(G_OBJECT(top), waiting_name))
        return true;
    if (gtk_widget_get_mapped(widget) || !gtk_window_get_focus_on_map(top) ||
        !GDK_IS_X11_DISPLAY(gtk_widget_get_display(widget)) || !activates_before_the_surface(widget) ||
        !compositor())
        return false;
    auto* w = new waiting;
    g_object_set_data_full(G_OBJECT(top), waiting_name, w, +[](gpointer p) {
        auto* w = static_cast<waiting*>(p);
        // A callback still to come finds no wait, and only lets go of top.
        if (w->bound)
            g_source_remove(w->bound);
        delete w;
    });
    w->mapped = g_signal_connect(top, "map-event", G_CALLBACK(on_mapped), nullptr);
    w->hidden = g_signal_connect(top, "hide", G_CALLBACK(on_hidden), nullptr);
    gtk_window_set_focus_on_map(top, FALSE);
    return true;
}

bool focus_when_mapped(GtkWindow* top, std::uint32_t time)
{
    auto* w = static_cast<waiting*>(g_object_get_data(G_OBJECT(top), waiting_name));
    if (!w)
        return false;
    w->time = time;
    return true;
}

} // namespace ui
