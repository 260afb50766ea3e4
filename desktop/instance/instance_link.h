// Asking the Zembra that holds the application id on the session bus (a
// resident host or an open dialog) to do something, with short bounds: a
// start that gets no answer in time does the job itself. Every call here
// has a deadline, so that a bus or an instance that never answers keeps
// nobody waiting.
#pragma once

#include "desktop/start/typed_key.h"

#include <gio/gio.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace handover {

enum class instance_answer {
    done, // the running instance took the request
    none, // nothing holds the application id, or it does not offer the action
    silent, // something holds it but did not answer in time (stopped, hung)
};

// A connection to the session bus of its own (not the process's shared
// one), within bound_ms; null when there is no bus, or when it did not
// answer in time (*hung then says so). A hung attempt stays behind in a
// thread of its own and never blocks the process's shared connection.
GDBusConnection* connect_session_bus(int bound_ms, bool* hung);

// Asks the instance owning app_id to show its dialog (with the phrase, if
// any, in its phrase box). done only when it says it has. A phrase that is
// the selected text (selected) shows all selected, so that typing replaces
// it, and cut_from, when not 0, is how many characters it had before it was
// cut short, which the dialog says. With keys_follow
// the asker holds the keyboard and promises hand_over_keys() next; the
// instance then keeps keys that reach the dialog directly until those have
// come. *x11_window (may be null) gets the X window that shows, or 0 when
// none is known or it is no X window.
instance_answer ask_to_show(GDBusConnection* bus, const char* app_id, const std::string& phrase,
                            const std::string& startup_id, bool keys_follow = false,
                            std::uint32_t* x11_window = nullptr, bool selected = false,
                            std::size_t cut_from = 0);

// The keys typed while the asker held the keyboard, in two steps (who owns
// them when is in bounds.h). offer_keys gives them to the instance, in the
// order they were typed, under an id of the asker's; the instance keeps
// them aside untyped, and the answer is true when a dialog claimed them.
// settle_keys then has them typed (commit; they come before any the dialog
// got itself) or dropped; true when they were typed, and *answered (may be
// null) says whether the instance said so in time. A giving up is sent
// without waiting for an answer.
bool offer_keys(GDBusConnection* bus, const char* app_id, std::uint64_t offer, const std::vector<typed_key>& keys);
bool settle_keys(GDBusConnection* bus, const char* app_id, std::uint64_t offer, bool commit,
                 bool* answered = nullptr);

// After ask_to_show() with keys_follow gave done: names the window on the
// line from the process that holds the keyboard (held_keys.h), takes the
// keys it writes back, offers them to the instance, passes the claim and
// the holder's decision between the two, says on the line whether a
// committed offer was typed, and closes the line.
void hand_over_held_keys(GDBusConnection* bus, const char* app_id, int line, std::uint32_t x11_window);

// A request to show the dialog.
struct show_request {
    std::string phrase; // for the phrase box; may be empty
    std::string startup_id; // lets the window take the keyboard; may be empty
    bool keys_follow = false; // the asker hands over keys once the window has the keyboard
    std::int64_t reply_by = 0; // g_get_monotonic_time() by which the asker must hear
    bool selected = false; // the phrase is the selected text: it shows selected
    std::size_t cut_from = 0; // not 0: the selection's characters before it was cut short
};
// The answer, given once: whether a dialog shows, and its X window (0: none
// known). It may come after the handler returns (while the dialog is being
// made), but before the request's reply_by.
using show_reply = std::function<void(bool shown, std::uint32_t x11_window)>;
// What an instance does when asked to show.
using show_handler = std::function<void(const show_request& request, show_reply reply)>;
// What it does with keys handed over, each offer named by its asker's id: offer keeps them aside untyped and says whether a dialog
// claims them; settle types them (commit) or drops them, and says whether
// they were typed.
struct keys_handler {
    std::function<bool(const std::string& offer, const std::vector<typed_key>& keys)> offer;
    std::function<bool(const std::string& offer, bool commit)> settle;
};
// Takes requests to show on the bus for app_id (which this process owns);
// refuses, without calling the handler, those that come too late (or from
// a time still to come), and hand-overs of more keys than anybody types.
bool serve_show_requests(GDBusConnection* bus, const char* app_id, show_handler show, keys_handler keys);

// Why a phrase of this many bytes (more than longest_phrase_bytes) is not
// searched for, in the user's language.
std::string phrase_too_long_text(std::size_t bytes);

// Whether a request asked for at asked_at (g_get_monotonic_time() of the
// asker) is still to be taken up at now: not from a time still to come, and
// at most request_stale_us old. Whatever the bus brings as asked_at.
bool request_in_time(std::int64_t asked_at, std::int64_t now);

// Runs the action (with its parameter, which the call consumes if floating)
// in the instance owning app_id on the bus, waiting for its answer at most
// timeout_ms; the start-up id, when there is one, goes with it so that the
// window manager lets its window take the keyboard.
// When it is not done, reason (if given) gets the bus's own words for why.
instance_answer ask_running_instance(GDBusConnection* bus, const char* app_id, const char* action,
                                     GVariant* parameter, const std::string& startup_id, int timeout_ms,
                                     std::string* reason = nullptr);

// The start-up id this start was given: the X11 one (DESKTOP_STARTUP_ID)
// or else the Wayland activation token (XDG_ACTIVATION_TOKEN); empty when
// none. The token is taken out of the environment (it serves once, and
// what this program starts must not carry it on); a token without an X11
// id is left as DESKTOP_STARTUP_ID, where the toolkit looks for either.
std::string take_startup_id_from_environment();

// The server time a start-up id carries ("..._TIME<decimal>", as launchers
// make them), or 0 when it carries none.
std::uint32_t startup_id_time(const std::string& startup_id);

// The phrase that the words [first, last) of a command line give: joined by
// spaces, the first "--" (which ends the options) left out, and made valid
// UTF-8 where the words are in another encoding (what can be read is kept).
std::string phrase_from_words(char* const* first, char* const* last);

// Whether some process owns app_id on the bus now (false also when the bus
// does not say in time).
bool instance_running(GDBusConnection* bus, const char* app_id);

} // namespace handover
