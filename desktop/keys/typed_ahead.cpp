#include "desktop/keys/typed_ahead.h"
#include "desktop/keys/key_events.h"
#include "desktop/start/bounds.h"
#include "desktop/start/held_keys.h"

#include <gdk/gdkx.h>

#include <glib-unix.h>

#include <map>
#include <optional>
#include <utility>

#include <unistd.h>

namespace desktop::keys {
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

// The one wait for keys typed ahead in the process.
awaiting_state& the_key_wait()
{
    static awaiting_state s;
    return s;
}

// What a view gave to take the keys handed over into its window.
using taker = std::function<void(std::vector<GdkEvent*> keys, std::optional<surface_entry> entry)>;
constexpr char taker_name[] = "zembra-typed-ahead-taker";

// A window that showed and is not destroyed.
bool still_shows(GtkWidget* top) { return top && gtk_widget_get_visible(top); }

void stop_awaiting()
{
    awaiting_state& s = the_key_wait();
    if (s.bound)
        g_source_remove(s.bound);
    s.bound = 0;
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
    std::optional<surface_entry> entry;
    if (GdkWindow* gdk = gtk_widget_get_realized(top) ? gtk_widget_get_window(top) : nullptr)
        for (const typed_key& key : keys) {
            if (!key.entry) {
                if (GdkEvent* event = key_event_for(gdk, key))
                    events.push_back(event);
                continue;
            }
            if (!entry && !key.keycode && !key.press)
                entry.emplace().time = key.time;
            if (!entry)
                continue;
            if (key.keycode)
                entry->down.push_back(key.keycode);
            else if (key.press)
                entry->leaves.push_back({key.time, events.size()});
        }
    if (auto* take = static_cast<taker*>(g_object_get_data(G_OBJECT(top), taker_name))) {
        (*take)(std::move(events), std::move(entry));
        return;
    }
    for (GdkEvent* event : events) {
        if (gtk_widget_get_realized(top))
            gtk_main_do_event(event);
        gdk_event_free(event);
    }
}

// What the awaiting window kept goes on, and it still takes the keys if
// they come later.
void let_kept_keys_go()
{
    awaiting_state& s = the_key_wait();
    GtkWidget* top = s.window ? GTK_WIDGET(g_object_ref(s.window)) : nullptr;
    stop_awaiting();
    if (!top)
        return;
    if (s.late)
        g_object_unref(s.late);
    s.late = top;
    deliver(top, {});
}

// The keys did not come in time.
gboolean on_bound(gpointer)
{
    the_key_wait().bound = 0;
    let_kept_keys_go();
    return G_SOURCE_REMOVE;
}

// Offers claimed and not yet settled, by name: the holder's keys still.
struct kept_offer {
    std::vector<typed_key> keys;
    guint expiry = 0;
};

std::map<std::string, kept_offer>& kept_offers()
{
    static std::map<std::string, kept_offer> offers;
    return offers;
}

// Whether hand_over_typed_ahead would find a place for keys now.
bool keys_have_a_taker()
{
    const awaiting_state& s = the_key_wait();
    return s.window || s.next || still_shows(s.late);
}

// The offer of the zembra-start this program became, over its line.
const std::string start_offer = "zembra-start";

// The wait for that holder's decision on the keys claimed.
struct decision_wait {
    int line = -1;
    guint line_source = 0;
    guint bound = 0;
};

gboolean on_decision(gint fd, GIOCondition, gpointer data)
{
    auto* wait = static_cast<decision_wait*>(data);
    const bool commit = handover::held_keys::read_decision(fd, 0);
    const bool typed = settle_typed_ahead(start_offer, commit);
    if (commit)
        handover::held_keys::report_delivery(fd, typed);
    g_source_remove(wait->bound);
    close(fd);
    delete wait;
    return G_SOURCE_REMOVE;
}

gboolean on_no_decision(gpointer data)
{
    auto* wait = static_cast<decision_wait*>(data);
    settle_typed_ahead(start_offer, false);
    g_source_remove(wait->line_source);
    close(wait->line);
    delete wait;
    return G_SOURCE_REMOVE;
}

} // namespace

std::uint32_t await_typed_ahead(GtkWidget* top)
{
    stop_awaiting();
    awaiting_state& s = the_key_wait();
    g_clear_object(&s.late);
    s.window = GTK_WIDGET(g_object_ref(top));
    s.bound = g_timeout_add(handover::dialog_awaits_keys_ms, on_bound, nullptr);
    GdkWindow* gdk = gtk_widget_get_window(top);
    return gdk && GDK_IS_X11_WINDOW(gdk) ? static_cast<std::uint32_t>(gdk_x11_window_get_xid(gdk)) : 0;
}

void await_typed_ahead_in_next_window(std::function<void(std::uint32_t)> window_known, std::int64_t reply_by)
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

bool hand_over_typed_ahead(const std::vector<typed_key>& keys)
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
    if (still_shows(s.late)) {
        deliver(s.late, keys);
        return true;
    }
    return keys.empty();
}

bool claim_typed_ahead(const std::string& offer, const std::vector<typed_key>& keys)
{
    std::map<std::string, kept_offer>& offers = kept_offers();
    if ((!keys_have_a_taker() && !keys.empty()) || offers.count(offer) ||
        offers.size() >= handover::most_kept_offers)
        return false;
    kept_offer& kept = offers[offer];
    kept.keys = keys;
    // Its holder was killed before it decided: the keys were its own, and
    // are nobody's now.
    kept.expiry = g_timeout_add_full(G_PRIORITY_DEFAULT, handover::offered_keys_ms, +[](gpointer name) -> gboolean {
        kept_offers().erase(*static_cast<std::string*>(name));
        return G_SOURCE_REMOVE;
    }, new std::string(offer), +[](gpointer name) { delete static_cast<std::string*>(name); });
    return true;
}

bool settle_typed_ahead(const std::string& offer, bool commit)
{
    std::map<std::string, kept_offer>& offers = kept_offers();
    const auto it = offers.find(offer);
    // None kept (refused, or dropped at its bound): nothing was typed here.
    if (it == offers.end())
        return false;
    const std::vector<typed_key> keys = std::move(it->second.keys);
    g_source_remove(it->second.expiry);
    offers.erase(it);
    if (commit)
        return hand_over_typed_ahead(keys);
    typed_ahead_given_up();
    return false;
}

void typed_ahead_given_up()
{
    awaiting_state& s = the_key_wait();
    // A dialog being made takes none when it shows.
    if (s.next && !s.early)
        s.early.emplace();
    let_kept_keys_go();
}

bool awaiting_typed_ahead(GtkWidget* top) { return top && the_key_wait().window == top; }

void on_typed_ahead(GtkWidget* top,
                    std::function<void(std::vector<GdkEvent*> keys, std::optional<surface_entry> entry)> take)
{
    if (take)
        g_object_set_data_full(G_OBJECT(top), taker_name, new taker(std::move(take)),
                               +[](gpointer p) { delete static_cast<taker*>(p); });
    else
        g_object_set_data(G_OBJECT(top), taker_name, nullptr);
}

void adopt_zembra_start_line(int line) { the_key_wait().start_line = line; }

void offer_window_for_typed_ahead(GtkWidget* top)
{
    awaiting_state& s = the_key_wait();
    if (s.next) {
        // The window a request was answered for while it was being made.
        std::function<void(std::uint32_t)> known = std::move(s.next_known);
        std::optional<std::vector<typed_key>> early = std::move(s.early);
        stop_awaiting_next();
        const std::uint32_t xid = await_typed_ahead(top);
        if (known)
            known(xid);
        if (early)
            hand_over_typed_ahead(*early);
    }
    const int line = std::exchange(s.start_line, -1);
    if (line < 0)
        return;
    if (!handover::held_keys::send_window(line, await_typed_ahead(top))) {
        close(line);
        hand_over_typed_ahead({});
        return;
    }
    // The keys come once the window has the keyboard; the program goes on
    // meanwhile, claims them, and types them once the holder commits.
    g_unix_fd_add(line, GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR), +[](gint fd, GIOCondition, gpointer) -> gboolean {
        const auto keys = handover::held_keys::read_keys(fd, handover::keys_on_line_ms);
        if (!keys) {
            // None will come: what the window kept goes on.
            close(fd);
            hand_over_typed_ahead({});
            return G_SOURCE_REMOVE;
        }
        const bool claimed = claim_typed_ahead(start_offer, *keys);
        if (!handover::held_keys::report_claim(fd, claimed) || !claimed) {
            settle_typed_ahead(start_offer, false);
            close(fd);
            return G_SOURCE_REMOVE;
        }
        auto* wait = new decision_wait{fd};
        wait->line_source = g_unix_fd_add(fd, GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR), on_decision, wait);
        wait->bound = g_timeout_add(handover::decision_ms, on_no_decision, wait);
        return G_SOURCE_REMOVE;
    }, nullptr);
}

} // namespace desktop::keys
