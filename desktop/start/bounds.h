// The quick start: from the key press to the keys in the dialog.
//
//   press   the desktop runs `zembra`, which is zembra-start
//   start   zembra-start grabs the keyboard at once (XCB only: a few ms),
//           and starts zembra-ask as its child, on a line (held_keys.h)
//   grab    a keyboard the desktop still holds (until the key that started
//           Zembra is released) is asked for again until it is free
//   ask     zembra-ask connects to the session bus and asks the Zembra that
//           owns the application id for its dialog (instance_link.h)
//   host    the running Zembra shows its prepared dialog, or brings the
//           open one to the front, and answers with the dialog's X window
//   window  zembra-start waits until that window has the keyboard, lets the
//           keyboard go and writes the keys typed meanwhile on the line
//   keys    zembra-ask hands them to the running Zembra, which types them
//           into the dialog ahead of any that reached the dialog itself,
//           and says on the line that they arrived (in two steps, below)
//
// Who owns the keys typed meanwhile, so that each arrives exactly once,
// however late any answer comes:
//   offer   the holder writes the keys on the line; they are still its own.
//           zembra-ask offers them to the running Zembra (HandOverKeys),
//           which keeps them aside untyped when a dialog is there for them.
//   claim   that answer goes back on the line: the dialog claims them (or
//           refuses). The keys are still the holder's.
//   decide  the holder alone decides, at one moment: a claim heard within
//           claim_ms of the offer is committed ('K'), and from then on the
//           keys are the dialog's and never typed back; otherwise it gives
//           up ('X'), types them back itself, and a claim that comes later
//           is ignored.
//   commit  zembra-ask passes the decision on (SettleKeys): the dialog types
//           what it kept on a commit only, and drops it when the holder gave
//           up, when the line ends without a decision, or when no decision
//           comes within offered_keys_ms. After a commit the keys come back
//           to the holder only when the dialog says for certain that it did
//           not type them (its window went meanwhile).
// A slow bus, host, zembra-ask or holder thus moves the keys to one side or
// the other, never to both. Only a process killed between the commit and
// passing it on loses them: of typing twice and losing, that is the one
// left to an outside kill, where nobody can know which side has them.
//
// When nothing takes the request, zembra-start becomes the full program
// (zembra), and a child of it, the holder, keeps (or keeps asking for) the
// keyboard until the program's first window has it, and hands the keys over
// on the same kind of line.
//
// Whatever the bus, the running Zembra or zembra-ask do, the keyboard is let
// go within the bounds below, and keys that no dialog took are typed back
// (XTEST) into the window that has the focus, which is the one that had it
// before unless a dialog took it since: they are never thrown away.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace handover {

// A build under the sanitizers runs its programs two or three times as
// slowly; its waits are as long in its own terms, so that it is tested on
// the paths a user's build takes.
#ifdef ZEMBRA_SANITIZED_BUILD
constexpr int slowness = 3;
#else
constexpr int slowness = 1;
#endif

// zembra-ask's connection to the session bus. A bus that accepts and never
// answers would otherwise keep it, and the keyboard, for good.
constexpr int bus_connect_ms = 400 * slowness;
// The request to show (and every other call of a start): a stopped or hung
// Zembra gives way to a dialog of the start's own.
constexpr int ask_ms = 600 * slowness;
// Asking the running Zembra to end (--quit, or Keep Ready unchecked): no
// keyboard is held meanwhile, so a host that is busy for a moment (woken
// from a stop, or on a loaded machine) is given seconds to answer.
constexpr int quit_ms = 5000 * slowness;
// A request older than this when the running Zembra takes it up is refused:
// its asker gives up about then and goes its own way. Below ask_ms, so that
// a refusal still reaches the asker.
constexpr std::int64_t request_stale_us = 400 * 1000 * slowness;
// The running Zembra answers a request to show this long after it was
// made at the latest, naming the window if it shows by then (a dialog being
// made may take longer), so that the answer reaches the asker in time.
constexpr int show_reply_ms = ask_ms - 150 * slowness;
// What zembra-start waits for zembra-ask's answer: its connection, its
// request, and a margin for starting it.
constexpr int answer_ms = bus_connect_ms + ask_ms + 300 * slowness;
// The shown window to have the keyboard (it may never get it: no window
// manager, or one that refuses it the focus); the keys go over all the same.
constexpr int focus_ms = 500 * slowness;
// Each call of the hand-over of the keys (the offer, the decision); the
// holder's wait for the claim, after which it types the keys back itself;
// and its wait, after a commit, to hear that no dialog typed them after all.
constexpr int hand_over_ms = 600 * slowness;
constexpr int claim_ms = hand_over_ms + 300 * slowness;
constexpr int delivery_ms = hand_over_ms + 300 * slowness;
// The claiming end's wait for the holder's decision: the holder decides
// within claim_ms of its offer unless it is held up itself; nothing is
// held meanwhile (the dialog's own keys go on after its wait below), and
// giving up early here would lose keys the holder committed.
constexpr int decision_ms = claim_ms + 4000 * slowness;
// What the running Zembra keeps of an offer nobody decided on (its asker
// was killed): then the keys were the holder's, and are dropped.
constexpr int offered_keys_ms = decision_ms + 2 * hand_over_ms + 1000 * slowness;
// Offers kept at once: one per start that held the keyboard, and starts
// take it one after the other.
constexpr unsigned most_kept_offers = 16;
// zembra-ask's wait for the keys once it has named the window.
constexpr int keys_on_line_ms = focus_ms + 300 * slowness;
// The full program's first window, for the holder of a cold start.
constexpr int cold_start_ms = 3000 * slowness;
// Keys held on a Wayland surface for a full program slower than that: the
// keyboard goes back, and the keys wait this much longer for the program's
// window (a native Wayland window would take them from nobody else).
constexpr int late_window_ms = 2 * cold_start_ms;
// Keys typed back wait this long for another client to let the keyboard go
// (one that asks whether it is free holds it for a moment).
constexpr int type_back_wait_ms = cold_start_ms;
// How often a keyboard another client holds is asked for again.
constexpr int grab_retry_ms = 5;
// The host's own key (hot_key_grab.h): from its press the host holds the
// keyboard, and says within this long which window is to have the keys;
// then that window has focus_ms to take the keyboard and hand_over_ms to take
// the keys, as for a start.
constexpr int hot_key_answer_ms = ask_ms;
// The longest the keyboard is ever held: the answer, then a cold start.
constexpr int longest_hold_ms = answer_ms + cold_start_ms + focus_ms;
// The dialog keeps what reaches it directly behind the keys to come for
// this long; keys that come later still go to it if it is there.
constexpr int dialog_awaits_keys_ms = focus_ms + keys_on_line_ms + hand_over_ms;
// The longest phrase a start or a request may bring, in bytes of UTF-8 (what
// the bus and the command line carry, counted before anything is made of
// it). Far more than a search engine takes in one query, and far less than
// what would weigh on the dialog's page and on the host that keeps it.
constexpr std::size_t longest_phrase_bytes = 64 * 1024;
// The bytes of the phrase that the words [first, last) of a command line
// give (joined by spaces, the first "--" left out), counted without joining
// them. Words in another encoding than UTF-8 may grow when made valid.
inline std::size_t phrase_bytes(char* const* first, char* const* last)
{
    std::size_t bytes = 0, words = 0;
    bool separator_seen = false;
    for (; first != last; ++first) {
        if (!separator_seen && std::strcmp(*first, "--") == 0) {
            separator_seen = true;
            continue;
        }
        bytes += std::strlen(*first);
        ++words;
    }
    return bytes + (words ? words - 1 : 0);
}
// A person types a few keys a second, and the keyboard is held for seconds
// at most: more key events than this in one hand-over are no typing.
constexpr std::uint32_t most_held_keys = 1024;

} // namespace handover
