// How a launch waits for the desktop's answer. A handler started over D-Bus
// can take long or never answer; the program's own events keep being handled
// meanwhile (as the shell pumps messages during a launch), so its windows
// repaint. The window layer, which knows the windows, installs hooks that
// show the program busy, hold the user's input off for the time, and say when
// the user has given up waiting (the window that asked was closed).
#pragma once

namespace desktop::launch {

struct launch_wait_hooks {
    void (*begin)() = nullptr; // the wait starts: show busy, hold input off
    void (*end)() = nullptr; // the wait is over
    bool (*given_up)() = nullptr; // true when the answer is no longer wanted
};

// Replaces the hooks; any of them may be null.
void set_launch_wait_hooks(const launch_wait_hooks& hooks);

// How long a launch waits for its answer before it reports that the handler
// did not respond (failure::kind::timed_out).
constexpr unsigned launch_wait_bound_ms = 10000;

} // namespace desktop::launch
