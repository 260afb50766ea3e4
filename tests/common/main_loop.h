// Waiting on the GLib main loop for something to happen, in tests that run
// real windows: the loop runs (so events are handled and timers fire) until
// a condition holds or a generous bound has passed. The bound only ends a
// test that would otherwise hang; nothing is asserted about the time taken.
#pragma once

#include <glib.h>

#include <chrono>
#include <functional>

namespace zembra_test {

constexpr std::chrono::milliseconds default_wait_bound = std::chrono::seconds(30);

// Handles what is pending, then asks the condition; between asks with
// nothing pending it sleeps briefly, so conditions that change outside the
// loop (the X server, a file another process writes) are seen too. False
// when the bound passed first. May be called from inside a handler (a
// timer's tick, a modal loop): it runs the default context nested.
inline bool pump_until(const std::function<bool()>& condition,
                       std::chrono::milliseconds bound = default_wait_bound)
{
    const gint64 end = g_get_monotonic_time() + static_cast<gint64>(bound.count()) * 1000;
    for (;;) {
        while (g_main_context_pending(nullptr) && g_get_monotonic_time() < end)
            g_main_context_iteration(nullptr, FALSE);
        if (condition())
            return true;
        if (g_get_monotonic_time() >= end)
            return false;
        g_usleep(2000);
    }
}

// Handles every event that is pending now, and returns.
inline void drain_pending_events()
{
    pump_until([] { return true; });
}

} // namespace zembra_test
