#include "gtk/window_geometry.h"

#include <gdk/gdkx.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

bool same_rect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// What we know about one window beyond what X and GTK keep.
struct tracker {
    // The last rectangle seen in the normal state and when it was seen, and
    // a few before it, newest last (see on_window_state).
    struct seen {
        RECT rect;
        gint64 at;
    };
    RECT normal{};
    bool have_normal = false;
    gint64 normal_since = 0;
    std::vector<seen> earlier;

    // A rectangle asked for by set that the window has not reached yet.
    RECT target{};
    bool pending = false;
    int corrections = 0;
};

constexpr const char* tracker_key = "zembra-normal-frame-rect";
// GTK's compensation for the title bar and the shadow is documented as best
// effort, so the result is measured and corrected; a window manager that
// keeps refusing is given up on after this many tries.
constexpr int max_corrections = 4;
// A window manager's maximise takes one or two geometry steps (a move to the
// corner, then the size); a few more are kept for safety.
constexpr std::size_t max_earlier = 4;

constexpr GdkWindowState not_normal = static_cast<GdkWindowState>(
    GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_ICONIFIED | GDK_WINDOW_STATE_FULLSCREEN
    | GDK_WINDOW_STATE_TILED);

bool on_x11(GtkWindow* window)
{
    return window && GDK_IS_X11_DISPLAY(gtk_widget_get_display(GTK_WIDGET(window)));
}

GdkWindow* x11_window(GtkWindow* window)
{
    GdkWindow* w = gtk_widget_get_window(GTK_WIDGET(window));
    return w && GDK_IS_X11_WINDOW(w) ? w : nullptr;
}

bool is_normal(GdkWindow* w)
{
    return (gdk_window_get_state(w) & not_normal) == 0;
}

// Whether the window manager has the window maximised, full-screen or
// minimised now, asked of the server: a manager may send the new geometry
// before GDK hears of the new state, and that geometry is not a normal one.
bool manager_says_not_normal(GdkWindow* w)
{
    GdkDisplay* display = gdk_window_get_display(w);
    GdkAtom type = GDK_NONE;
    gint format = 0, length = 0;
    guchar* data = nullptr;
    gdk_x11_display_error_trap_push(display);
    const gboolean found = gdk_property_get(w, gdk_atom_intern_static_string("_NET_WM_STATE"),
                                            gdk_atom_intern_static_string("ATOM"), 0, 64, FALSE, &type,
                                            &format, &length, &data);
    gdk_x11_display_error_trap_pop_ignored(display);
    bool result = false;
    if (found && data && format == 32) {
        const GdkAtom* atoms = reinterpret_cast<const GdkAtom*>(data);
        const GdkAtom odd[] = {gdk_atom_intern_static_string("_NET_WM_STATE_MAXIMIZED_VERT"),
                               gdk_atom_intern_static_string("_NET_WM_STATE_MAXIMIZED_HORZ"),
                               gdk_atom_intern_static_string("_NET_WM_STATE_FULLSCREEN"),
                               gdk_atom_intern_static_string("_NET_WM_STATE_HIDDEN")};
        for (gint i = 0; i < length / static_cast<gint>(sizeof(GdkAtom)) && !result; ++i)
            for (GdkAtom a : odd)
                if (atoms[i] == a)
                    result = true;
    }
    g_free(data);
    return result;
}

struct margins {
    long left = 0, right = 0, top = 0, bottom = 0;
};

// The invisible border (shadow) around a client-side decorated window that a
// compositor draws, as GTK publishes it for window managers.
margins frame_margins(GdkWindow* w)
{
    margins m;
    GdkAtom type = GDK_NONE;
    gint format = 0, length = 0;
    guchar* data = nullptr;
    GdkDisplay* display = gdk_window_get_display(w);
    gdk_x11_display_error_trap_push(display);
    gboolean found = gdk_property_get(w, gdk_atom_intern_static_string("_GTK_FRAME_EXTENTS"),
                                      gdk_atom_intern_static_string("CARDINAL"), 0, 4 * 4, FALSE,
                                      &type, &format, &length, &data);
    gdk_x11_display_error_trap_pop_ignored(display);
    // 32-bit items come back as longs, as Xlib hands them out.
    if (found && data && format == 32 && length == static_cast<gint>(4 * sizeof(long))) {
        const long* v = reinterpret_cast<const long*>(data);
        m = {v[0], v[1], v[2], v[3]};
    }
    g_free(data);
    return m;
}

// The window's visible rectangle as the X server has it now, in root
// coordinates; asked of the server (both calls are round trips) so that no
// event still in the queue can make it stale.
bool live_frame_rect(GdkWindow* w, RECT* rect)
{
    GdkDisplay* display = gdk_window_get_display(w);
    int x = 0, y = 0, width = 0, height = 0, rx = 0, ry = 0;
    gdk_x11_display_error_trap_push(display);
    gdk_window_get_geometry(w, &x, &y, &width, &height);
    gdk_window_get_origin(w, &rx, &ry);
    if (gdk_x11_display_error_trap_pop(display) != 0 || width <= 0 || height <= 0)
        return false;

    const margins m = frame_margins(w);
    rect->left = rx + m.left;
    rect->top = ry + m.top;
    rect->right = rx + width - m.right;
    rect->bottom = ry + height - m.bottom;
    return true;
}

tracker* find_tracker(GtkWindow* window)
{
    return static_cast<tracker*>(g_object_get_data(G_OBJECT(window), tracker_key));
}

void remember(tracker* t, const RECT& r)
{
    if (t->have_normal && same_rect(t->normal, r))
        return;
    if (t->have_normal) {
        if (t->earlier.size() == max_earlier)
            t->earlier.erase(t->earlier.begin());
        t->earlier.push_back({t->normal, t->normal_since});
    }
    t->normal = r;
    t->have_normal = true;
    t->normal_since = g_get_monotonic_time();
}

// How long before a maximise or minimise a geometry may have arrived and
// still be the window manager's step of it rather than a normal one. Only
// rectangles at the monitor's corner or of its size count as steps, so the
// bound can allow for a loaded machine.
constexpr gint64 state_change_window_us = 1000 * 1000;

// X keeps sizes and positions in 16 bits; a rectangle from anywhere in the
// 32-bit range is brought into them without overflowing on the way.
int x_span(std::int64_t n) { return static_cast<int>(std::clamp<std::int64_t>(n, 1, 32767)); }
int x_coordinate(std::int64_t n) { return static_cast<int>(std::clamp<std::int64_t>(n, -32768, 32767)); }

// Puts the shown window's X window where the visible frame lands on the
// target. This goes to X directly rather than through gtk_window_move and
// gtk_window_resize: those compensate for the title bar and the shadow by
// estimate, and they skip a request equal to the last one GTK made, which
// leaves the window stuck wherever the window manager put it meanwhile. GTK
// takes the new size as it takes a size the user drags to.
void request_target(GdkWindow* w, const RECT& target)
{
    const margins m = frame_margins(w);
    const int width = x_span(std::int64_t{target.right} - target.left + m.left + m.right);
    const int height = x_span(std::int64_t{target.bottom} - target.top + m.top + m.bottom);
    gdk_window_move_resize(w, x_coordinate(std::int64_t{target.left} - m.left),
                           x_coordinate(std::int64_t{target.top} - m.top), width, height);
}

gboolean on_configure(GtkWidget* widget, GdkEventConfigure*, gpointer data)
{
    auto* t = static_cast<tracker*>(data);
    GdkWindow* w = gtk_widget_get_window(widget);
    if (!w || !is_normal(w) || manager_says_not_normal(w))
        return FALSE;
    RECT now{};
    if (!live_frame_rect(w, &now))
        return FALSE;

    if (t->pending) {
        if (same_rect(now, t->target) || t->corrections >= max_corrections) {
            t->pending = false;
        } else if (gtk_widget_get_mapped(widget)) {
            ++t->corrections;
            request_target(w, t->target);
            // The rectangle on its way is the one to remember meanwhile.
            remember(t, t->target);
            return FALSE;
        }
    }
    remember(t, now);
    return FALSE;
}

// A window shown exactly where X was asked to put it gets no configure
// notification, so the first check after a set happens here too.
gboolean on_map(GtkWidget* widget, GdkEvent*, gpointer data)
{
    return on_configure(widget, nullptr, data);
}

// Whether r is a step of the window manager's way to maximising or filling
// the window's monitor: the work area or the whole monitor itself, or a
// rectangle already at its corner or already of its size. Managers move and
// resize the frame and the window in separate requests, and a geometry read
// between them is neither the old rectangle nor the new one.
bool on_the_way_to_its_monitor(GdkWindow* w, const RECT& r)
{
    GdkMonitor* monitor = w ? gdk_display_get_monitor_at_window(gdk_window_get_display(w), w) : nullptr;
    if (!monitor)
        return false;
    GdkRectangle areas[2];
    gdk_monitor_get_workarea(monitor, &areas[0]);
    gdk_monitor_get_geometry(monitor, &areas[1]);
    for (const GdkRectangle& a : areas) {
        const bool at_corner = r.left == a.x && r.top == a.y;
        const bool of_its_size = r.right - r.left == a.width && r.bottom - r.top == a.height;
        if (at_corner || of_its_size)
            return true;
    }
    return false;
}

gboolean on_window_state(GtkWidget* widget, GdkEventWindowState* event, gpointer data)
{
    const bool was_normal = ((event->new_window_state ^ event->changed_mask) & not_normal) == 0;
    const bool now_normal = (event->new_window_state & not_normal) == 0;
    if (now_normal && !was_normal) {
        // The window manager may have sent the restored geometry before it
        // announced the state; a rectangle set meanwhile is applied now.
        return on_configure(widget, nullptr, data);
    }
    if (now_normal || !was_normal)
        return FALSE;
    // Geometry that a window manager sends before it announces a new state
    // is kept out by on_configure, which asks the server for the state, as
    // long as the manager has set that state by then. When it has not, the
    // steps of the maximise were taken for normal rectangles just before
    // this event: the newest rectangle before them is the normal one.
    auto* t = static_cast<tracker*>(data);
    GdkWindow* w = gtk_widget_get_window(widget);
    const gint64 now = g_get_monotonic_time();
    while (!t->earlier.empty() && now - t->normal_since < state_change_window_us &&
           on_the_way_to_its_monitor(w, t->normal)) {
        t->normal = t->earlier.back().rect;
        t->normal_since = t->earlier.back().at;
        t->earlier.pop_back();
    }
    return FALSE;
}

tracker* ensure_tracker(GtkWindow* window)
{
    if (tracker* t = find_tracker(window))
        return t;
    auto* t = new tracker;
    g_object_set_data_full(G_OBJECT(window), tracker_key, t,
                           [](gpointer p) { delete static_cast<tracker*>(p); });
    g_signal_connect(window, "configure-event", G_CALLBACK(on_configure), t);
    g_signal_connect(window, "window-state-event", G_CALLBACK(on_window_state), t);
    g_signal_connect(window, "map-event", G_CALLBACK(on_map), t);
    gtk_widget_add_events(GTK_WIDGET(window), GDK_STRUCTURE_MASK);
    return t;
}

} // namespace

namespace ui {

void track_normal_frame_rect(GtkWindow* window)
{
    if (on_x11(window))
        ensure_tracker(window);
}

bool has_screen_position(GtkWindow* window)
{
    return on_x11(window);
}

void note_normal_frame_rect(GtkWindow* window)
{
    if (!on_x11(window) || !gtk_widget_get_mapped(GTK_WIDGET(window)))
        return;
    GdkWindow* w = x11_window(window);
    RECT now{};
    if (!w || !is_normal(w) || manager_says_not_normal(w) || !live_frame_rect(w, &now))
        return;
    tracker* t = ensure_tracker(window);
    // Where it is, not where it was asked to go.
    t->pending = false;
    remember(t, now);
}

bool get_normal_frame_rect(GtkWindow* window, RECT* rect)
{
    if (!rect || !on_x11(window))
        return false;
    tracker* t = ensure_tracker(window);
    GdkWindow* w = x11_window(window);

    if (!w || !gtk_widget_get_mapped(GTK_WIDGET(window))) {
        // Not on screen: the rectangle it will appear at, if one was set.
        if (t->pending) {
            *rect = t->target;
            return true;
        }
        // Hidden after it was shown (a dialog is hidden before it is
        // destroyed): the last normal rectangle it had on screen. X's own
        // geometry may still be the maximised one.
        if (t->have_normal) {
            *rect = t->normal;
            return true;
        }
        return w && live_frame_rect(w, rect);
    }
    if (!is_normal(w) && t->have_normal) {
        *rect = t->normal;
        return true;
    }
    return live_frame_rect(w, rect);
}

void set_normal_frame_rect(GtkWindow* window, const RECT& rect)
{
    if (!on_x11(window))
        return;
    tracker* t = ensure_tracker(window);
    t->target = rect;
    t->pending = true;
    t->corrections = 0;
    remember(t, rect);

    const int width = x_span(std::int64_t{rect.right} - rect.left);
    const int height = x_span(std::int64_t{rect.bottom} - rect.top);
    GdkWindow* w = x11_window(window);

    if (w && gtk_widget_get_mapped(GTK_WIDGET(window))) {
        RECT now{};
        if (is_normal(w) && live_frame_rect(w, &now)) {
            if (!same_rect(now, rect))
                request_target(w, rect);
            else
                t->pending = false;
        }
        // Maximised or minimised: the rectangle is applied when the window
        // is back in the normal state (see on_configure).
        return;
    }

    // Not shown yet. GTK takes the size without the client-side title bar;
    // a first guess from the title bar's natural height, corrected after
    // mapping if the theme makes it differ.
    int titlebar = 0;
    if (GtkWidget* bar = gtk_window_get_titlebar(window); bar && gtk_widget_get_visible(bar))
        gtk_widget_get_preferred_height(bar, nullptr, &titlebar);
    gtk_window_set_position(window, GTK_WIN_POS_NONE);
    gtk_window_set_gravity(window, GDK_GRAVITY_NORTH_WEST);
    gtk_window_move(window, rect.left, rect.top);
    gtk_window_resize(window, width, std::max(1, height - titlebar));
}

} // namespace ui
