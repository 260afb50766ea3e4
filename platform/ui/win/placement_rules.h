// The rule that keeps a restored window in sight, as the system applies it
// to a placement: a stored rectangle may come from a monitor that is gone,
// from another screen size, or from a damaged file. No GTK here, so that the
// rule is tested by tables.
#pragma once

#include <windows.h>

#include <vector>

namespace ui {

// The rectangle to use for wanted, given the work areas of the monitors
// there are now and the window's smallest useful size:
// - it grows to minimum, and shrinks to fit the work area it goes to;
// - it stays where it is when the middle of its top edge (the title bar) is
//   on a work area and at least half of it is on work areas;
// - otherwise it moves onto the work area it overlaps most, or the nearest
//   one, just far enough to be wholly inside; where work areas overlap, the
//   one it goes to is the one under its title bar holding most of it.
// No arithmetic on wanted can overflow. Without work areas it is unchanged.
RECT fit_to_work_areas(const RECT& wanted, const std::vector<RECT>& work_areas, SIZE minimum);

} // namespace ui
