// The line along which zembra-start, which holds the keyboard, learns which
// window is to have the keys typed meanwhile, and hands them over: to its
// child zembra-ask, which asks a running Zembra for its dialog, or to the
// full program zembra-start becomes when none runs. A socket passed down by
// its descriptor number in the environment. The other end writes its
// answer: the X window that showed (0: none known), or, from zembra-ask,
// that nothing took the request. For a window, zembra-start waits until
// that window has the keyboard, lets it go, and writes back the keys typed
// meanwhile. All ends are built together, so the records are plain structs.
#pragma once

#include "gtk/typed_key.h"

#include <cstdint>
#include <vector>

namespace held_keys {

// The environment variable naming the descriptor.
constexpr const char* environment_name = "ZEMBRA_HELD_KEYS_FD";

// What zembra-ask found.
enum class answer {
    shown, // the running Zembra showed its dialog
    none, // nothing runs that could
    silent, // something holds the application id but did not answer
    lost, // the line ended without an answer (zembra-ask failed)
};

// The asking end: the descriptor from the environment (which is then
// cleared and the descriptor kept from programs started later), or -1.
int take_from_environment();
// Says the dialog showed in window.
bool send_window(int fd, std::uint32_t window);
// The keys, once they come, waiting at most bound_ms.
std::vector<ui::typed_key> read_keys(int fd, int bound_ms);
// Both, and closes fd.
std::vector<ui::typed_key> exchange(int fd, std::uint32_t window, int bound_ms);
// Says nothing showed (none or silent); closes fd.
void report_not_shown(int fd, answer why);

// zembra-start's end: whether the answer (or the line's end) is there to be
// read, waiting at most wait_ms; and the answer within bound_ms, with the
// window for shown.
bool answer_waiting(int fd, int wait_ms);
answer read_answer(int fd, std::uint32_t* window, int bound_ms);
void write_keys(int fd, const std::vector<ui::typed_key>& keys);

} // namespace held_keys
