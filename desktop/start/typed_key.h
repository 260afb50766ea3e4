// A key typed while another process held the keyboard: an X key event (press
// or release, the key's code, the modifier and group state, the server's
// time), handed to the process whose window was to have it. Plain data, so
// that the quick start's smallest part needs nothing else.
#pragma once

#include <cstdint>

namespace handover {

struct typed_key {
    bool press = true;
    std::uint8_t keycode = 0;
    std::uint16_t state = 0;
    std::uint32_t time = 0;
    // Not a key typed: what the holder's Wayland surface heard of the
    // keyboard, in turn with the keys. With key code 0 (no key has it) the
    // keyboard came to it (a release) or left it (a press) at time; else the
    // key was down as it came, held from before.
    bool entry = false;

    bool operator==(const typed_key&) const = default;
};

} // namespace handover
