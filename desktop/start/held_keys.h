// The line along which zembra-start (or its holder), which holds the
// keyboard, learns which window is to have the keys typed meanwhile, hands
// them over, and hears whether they arrived: to its child zembra-ask, which
// asks a running Zembra for its dialog, or to the full program zembra-start
// becomes when none runs. A stream socket passed down by its descriptor
// number in the environment.
//
//   asking end                          holding end
//   'W' window | 'N' | 'S'       ->
//                                <-     count, count key records (offer)
//   'C' (claimed) | 'F' (refused) ->
//                                <-     'K' (commit) | 'X' (given up)
//   after 'K': 'A' (typed) | 'F' (not typed) ->
//
// Who owns the keys at each step is in bounds.h: the holder's until it
// commits, and then the asking end's.
// All ends are built together, so the records are plain structs. Writes
// never raise SIGPIPE: the other end may have given up and gone.
#pragma once

#include "desktop/start/typed_key.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace handover::held_keys {

// The environment variable naming the descriptor.
constexpr const char* environment_name = "ZEMBRA_HELD_KEYS_FD";

// What the asking end found.
enum class answer {
    shown, // a dialog showed (in the window given, 0 when none is known)
    none, // nothing runs that could show one
    silent, // something holds the application id but did not answer
    lost, // the line ended, or time ran out, without an answer
};

// The asking end: the descriptor from the environment (which is then
// cleared and the descriptor kept from programs started later), or -1.
int take_from_environment();
// Says the dialog showed in window.
bool send_window(int fd, std::uint32_t window);
// The keys, once they come, waiting at most bound_ms; nothing when the line
// ended, time ran out, or more came than anybody types.
std::optional<std::vector<typed_key>> read_keys(int fd, int bound_ms);
// Says whether a dialog keeps the keys aside for the holder's decision;
// false when the holder is gone.
bool report_claim(int fd, bool claimed);
// The holder's decision, waiting at most bound_ms: true for a commit only;
// an 'X', the line's end or time running out are the holder's giving up.
bool read_decision(int fd, int bound_ms);
// After a commit: says whether the dialog typed the keys (false only when
// it surely did not).
void report_delivery(int fd, bool typed);
// Says nothing showed (none or silent); closes fd.
void report_not_shown(int fd, answer why);

// The holding end: whether the answer (or the line's end) is there to be
// read, waiting at most wait_ms; the answer within bound_ms, with the
// window for shown; the keys.
bool answer_waiting(int fd, int wait_ms);
answer read_answer(int fd, std::uint32_t* window, int bound_ms);
bool write_keys(int fd, const std::vector<typed_key>& keys);
// Offers the keys and decides who has them: true when the asking end
// claimed them within claim_bound_ms and took the commit (they are its
// own then; only a refusal heard within delivery_bound_ms after gives them
// back), false when they are the holder's to type back.
bool pass_keys(int fd, const std::vector<typed_key>& keys, int claim_bound_ms, int delivery_bound_ms);

} // namespace handover::held_keys
