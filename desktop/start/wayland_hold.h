// Holding the keyboard on a Wayland session: no X grab reaches a native
// Wayland window's keys, so the quick start shows a small surface of its
// own, which the compositor gives the keyboard, and takes the keys typed
// into it until the dialog has the keyboard. The keys are told as the X
// server tells them to XWayland's clients (the evdev code plus 8, the real
// modifiers and the group in the core state), so that they are handed over
// exactly as the X hold's are.
#pragma once

#include "desktop/start/typed_key.h"

#include <cstdint>
#include <string>
#include <vector>

struct wl_display;

namespace handover {

class wayland_hold {
public:
    // Connects to the compositor in WAYLAND_DISPLAY and shows the surface;
    // shown() says whether that worked. An XDG_ACTIVATION_TOKEN in the
    // environment (the desktop's, for the start) lets it take the focus,
    // and is used up.
    wayland_hold();
    ~wayland_hold();
    wayland_hold(const wayland_hold&) = delete;
    wayland_hold& operator=(const wayland_hold&) = delete;

    bool shown() const { return m_shown; }
    // Whether the surface has the keyboard now.
    bool focused() const;
    // Whether it has had it at all.
    bool ever_focused() const;
    // The connection, to be waited on beside other descriptors; dispatch()
    // then takes what came, waiting at most wait_ms for more (0: none).
    int descriptor() const;
    bool dispatch(int wait_ms);
    // Waits for the answer on line (readable, or its end) while taking keys;
    // true when it is there.
    bool wait_with(int line, int wait_ms);
    // Waits until the surface has had the keyboard and lost it again, for
    // at most bound_ms; true when it did.
    bool wait_for_leave(int bound_ms);
    // A token for a window to come, from this surface and the latest key
    // typed into it (or its gaining the keyboard), that lets the compositor
    // give that window the focus; empty when none came within bound_ms.
    std::string activation_token(int bound_ms);
    // Takes the surface down and gives the keys typed into it, in order:
    // presses, and the releases of those presses.
    std::vector<typed_key> release();

    // The compositor's protocol objects and what they tell: public for the
    // listeners in the source file only.
    struct objects;

private:
    void show();

    objects* m = nullptr;
    bool m_shown = false;
};

} // namespace handover
