// The line between zembra-start, whose child holds the keyboard, and
// zembra-ask, which asks the running Zembra for its dialog: a socket passed
// down by its descriptor number in the environment. zembra-ask writes the X
// window that showed (0: none known); the holder waits until that window has
// the keyboard, lets it go, and writes back the keys typed meanwhile. Either
// side closing ends the hold. Both ends are built together, so the records
// are plain structs.
#pragma once

#include "gtk/typed_key.h"

#include <cstdint>
#include <vector>

namespace held_keys {

// The environment variable naming the descriptor.
constexpr const char* environment_name = "ZEMBRA_HELD_KEYS_FD";

// zembra-ask's end: the descriptor from the environment (which is then
// cleared and the descriptor kept from programs started later), or -1.
int take_from_environment();
// Sends the window, then waits at most bound_ms for the keys; closes fd.
std::vector<ui::typed_key> exchange(int fd, std::uint32_t window, int bound_ms);

// The holder's end: the window written by zembra-ask, false at the end of
// the line or after bound_ms.
bool read_window(int fd, std::uint32_t* window, int bound_ms);
void write_keys(int fd, const std::vector<ui::typed_key>& keys);

} // namespace held_keys
