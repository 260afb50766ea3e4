// Switches for tests of the launch: they put the launch in situations the
// real desktop rarely offers on demand. The program itself never uses them.
#pragma once

namespace desktop::launch::testing {

// While on, a launch through GIO is not handed to GIO at all: it stays
// unanswered, as with a handler (or a GIO) that never reports, and the wait
// must end on its own clock.
void hold_launches(bool on);

// Gives every held launch the answer GIO would give at last (a failure), as
// a late callback would; returns how many there were.
unsigned answer_held_launches();

// While on, a started program's descriptors are closed without close_range,
// as on a kernel that lacks it.
void avoid_close_range(bool on);

} // namespace desktop::launch::testing
