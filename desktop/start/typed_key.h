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

    bool operator==(const typed_key&) const = default;
};

} // namespace handover
