// The line along which zembra-start (or its holder), which holds the
// keyboard, learns which window is to have the keys typed meanwhile, hands
// them over, and hears whether they arrived: to its child zembra-ask, which
// asks a running Zembra for its dialog, or to the full program zembra-start
// becomes when none runs. A stream socket passed down by its descriptor
// number in the environment.
//
//   asking end                          holding end
//   'W' window | 'N' | 'S'       ->
//                                <-     count, count key records
//   'A' (arrived) | 'F' (did not) ->
//
// All ends are built together, so the records are plain structs. Writes
// never raise SIGPIPE: the other end may have given up and gone.
#pragma once

#include "handover/typed_key.h"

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
// Says whether the keys reached the dialog.
void report_delivery(int fd, bool arrived);
// Says nothing showed (none or silent); closes fd.
void report_not_shown(int fd, answer why);

// The holding end: whether the answer (or the line's end) is there to be
// read, waiting at most wait_ms; the answer within bound_ms, with the
// window for shown; the keys; and whether they arrived, within bound_ms.
bool answer_waiting(int fd, int wait_ms);
answer read_answer(int fd, std::uint32_t* window, int bound_ms);
bool write_keys(int fd, const std::vector<typed_key>& keys);
bool read_delivery(int fd, int bound_ms);

} // namespace handover::held_keys
