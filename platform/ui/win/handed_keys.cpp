#include "win/handed_keys.h"
#include "gtk/key_events.h"
#include "handover/bounds.h"
#include "handover/held_keys.h"
#include "win/window_object.h"

#include <gdk/gdkx.h>

#include <glib-unix.h>

#include <optional>
#include <utility>

#include <unistd.h>

namespace ui {
namespace {

using handover::typed_key;

struct awaiting_state {
    GtkWidget* window = nullptr; // the window that waits for the keys
    guint bound = 0;
    GtkWidget* late = nullptr; // the last one, whose wait ran out: takes keys that come late
    int start_line = -1; // from zembra-start, until a window is offered
    // The next window to show awaits the keys (a dialog being made).
    bool next = false;
    std::function<void(std::uint32_t)> next_known;
    guint next_reply = 0;
    guint next_bound = 0;
    std::optional<std::vector<typed_key>> early; // keys that came before it showed
};

// The one wait for handed keys in the process.
awaiting_state& the_key_wait()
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
    awaiting_state& s = the_key_wait();
    if (s.bound)
        g_source_remove(s.bound);
    s.bound = 0;
    if (window* w = s.window ? window_of(s.window) : nullptr)
        w->handed.awaiting = false;
    g_clear_object(&s.window);
}

void stop_awaiting_next()
{
    awaiting_state& s = the_key_wait();
    s.next = false;
    for (guint* source : {&s.next_reply, &s.next_bound})
        if (*source)
            g_source_remove(std::exchange(*source, 0u));
    s.next_known = nullptr;
}

// Types the keys into top, ahead of what it kept meanwhile.
void deliver(GtkWidget* top, const std::vector<typed_key>& keys)
{
    std::vector<GdkEvent*> events;
    if (GdkWindow* gdk = gtk_widget_get_realized(top) ? gtk_widget_get_window(top) : nullptr)
        for (const typed_key& key : keys)
            if (GdkEvent* event = key_event_for(gdk, key))
                events.push_back(event);
    window* w = window_of(top);
    if (w && w->handed.take) {
        w->handed.take(std::move(events));
        return;
    }
    if (w)
        w->keys.held = false;
    for (GdkEvent* event : events) {
        if (gtk_widget_get_realized(top))
            gtk_main_do_event(event);
        gdk_event_free(event);
    }
}

// The keys did not come in time: what the window kept goes on, and it still
// takes them if they come later.
gboolean on_bound(gpointer)
{
    awaiting_state& s = the_key_wait();
    s.bound = 0;
    GtkWidget* top = s.window ? GTK_WIDGET(g_object_ref(s.window)) : nullptr;
    stop_awaiting();
    if (!top)
        return G_SOURCE_REMOVE;
    if (s.late)
        g_object_unref(s.late);
    s.late = top;
    deliver(top, {});
    return G_SOURCE_REMOVE;
}

} // namespace

std::uint32_t await_handed_keys(GtkWidget* top)
{
    stop_awaiting();
    awaiting_state& s = the_key_wait();
    g_clear_object(&s.late);
    s.window = GTK_WIDGET(g_object_ref(top));
    if (window* w = window_of(top)) {
        w->handed.awaiting = true;
        w->keys.held = true;
    }
    s.bound = g_timeout_add(handover::dialog_awaits_keys_ms, on_bound, nullptr);
    GdkWindow* gdk = gtk_widget_get_window(top);
    return gdk && GDK_IS_X11_WINDOW(gdk) ? static_cast<std::uint32_t>(gdk_x11_window_get_xid(gdk)) : 0;
}

void await_next_window(std::function<void(std::uint32_t)> window_known, std::int64_t reply_by)
{
    stop_awaiting_next();
    awaiting_state& s = the_key_wait();
    s.next = true;
    s.early.reset();
    s.next_known = std::move(window_known);
    // The asker hears by its deadline, without a window if need be: it then
    // lets the keyboard go at once, and the keys wait here for the window.
    const gint64 left_us = std::max<gint64>(reply_by - g_get_monotonic_time(), 0);
    s.next_reply = g_timeout_add(static_cast<guint>(left_us / 1000), +[](gpointer) {
        awaiting_state& s = the_key_wait();
        s.next_reply = 0;
        if (auto known = std::exchange(s.next_known, nullptr))
            known(0);
        return G_SOURCE_REMOVE;
    }, nullptr);
    s.next_bound = g_timeout_add(handover::dialog_awaits_keys_ms + handover::ask_ms, +[](gpointer) {
        awaiting_state& s = the_key_wait();
        s.next_bound = 0;
        if (s.early && !s.early->empty())
            g_warning("%zu keys typed while the dialog was being made found no window", s.early->size());
        s.early.reset();
        stop_awaiting_next();
        return G_SOURCE_REMOVE;
    }, nullptr);
}

bool take_handed_keys(const std::vector<typed_key>& keys)
{
    awaiting_state& s = the_key_wait();
    if (s.window) {
        GtkWidget* top = GTK_WIDGET(g_object_ref(s.window));
        stop_awaiting();
        deliver(top, keys);
        g_object_unref(top);
        return true;
    }
    if (s.next) {
        s.early = keys;
        return true;
    }
    // Late, but the window is still there: the keys are typed into it after
    // what reached it since, rather than lost.
    if (s.late && window_of(s.late) && gtk_widget_get_visible(s.late)) {
        deliver(s.late, keys);
        return true;
    }
    return keys.empty();
}

void on_handed_keys(window* w, std::function<void(std::vector<GdkEvent*> keys)> take)
{
    w->handed.take = std::move(take);
}

void adopt_start_keys(int line) { the_key_wait().start_line = line; }

void offer_start_keys(GtkWidget* top)
{
    awaiting_state& s = the_key_wait();
    if (s.next) {
        // The window a request was answered for while it was being made.
        std::function<void(std::uint32_t)> known = std::move(s.next_known);
        std::optional<std::vector<typed_key>> early = std::move(s.early);
        stop_awaiting_next();
        const std::uint32_t xid = await_handed_keys(top);
        if (known)
            known(xid);
        if (early)
            take_handed_keys(*early);
    }
    const int line = std::exchange(s.start_line, -1);
    if (line < 0)
        return;
    if (!handover::held_keys::send_window(line, await_handed_keys(top))) {
        close(line);
        take_handed_keys({});
        return;
    }
    // The keys come once the window has the keyboard; the program goes on
    // meanwhile, and the holder hears whether they arrived.
    g_unix_fd_add(line, GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR), +[](gint fd, GIOCondition, gpointer) -> gboolean {
        const auto keys = handover::held_keys::read_keys(fd, handover::keys_on_line_ms);
        const bool arrived = take_handed_keys(keys.value_or(std::vector<typed_key>{})) && keys;
        handover::held_keys::report_delivery(fd, arrived);
        close(fd);
        return G_SOURCE_REMOVE;
    }, nullptr);
}

} // namespace ui
