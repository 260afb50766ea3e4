// Where a restored window goes: monitor layouts × stored rectangles.
#include "win/placement_rules.h"

#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <string>
#include <vector>

// Runs a table of stored rectangles and monitor work areas through ui::fit_to_work_areas and
// compares the rectangle that comes back. A window with enough of it in sight stays put, even
// across two monitors; one that is too far out moves to the nearest area. Sizes are raised to the
// minimum and cut to the area, and with no monitors the rectangle is returned as it came.
bool operator==(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Has to be in the global namespace like RECT itself: gtest finds it by argument-dependent lookup,
// which would not look inside the unnamed namespace.
std::ostream& operator<<(std::ostream& os, const RECT& r)
{
    return os << r.left << ',' << r.top << ',' << r.right << ',' << r.bottom;
}

namespace {

struct row {
    const char* name;
    std::vector<RECT> areas;
    RECT wanted;
    RECT expected;
};

const std::vector<RECT> one{{0, 0, 1280, 800}};
// A second, taller monitor to the right; the first has a panel at its top.
const std::vector<RECT> two{{0, 30, 1280, 800}, {1280, 0, 2560, 1024}};
// Applies to every row: the empty rectangle at 100,100 grows to 100+300 by 100+200, giving 400,300
// as its far corner.
const SIZE minimum{300, 200};
// Mirrored monitors of different sizes: the smaller one's area lies inside
// the larger one's, listed after it.
const std::vector<RECT> mirrored{{0, 0, 1920, 1080}, {0, 0, 1366, 768}};
// An area that reaches the end of the 32-bit range.
const std::vector<RECT> to_the_edge{{0, 0, INT_MAX, INT_MAX}};

TEST(PlacementRules, KeepsTheWindowInSight)
{
    // A window moved in keeps its size: the 400 by 200 one at 5000,5000 ends at 1280-400=880 and
    // 800-200=600. With 280 of 400 pixels in sight a window stays, with 80 it moves. In the last
    // row the minimum width puts the right edge at INT_MAX-247+300, which is 53 past the 32-bit
    // range, so a plain 32-bit sum would overflow.
    const row rows[] = {
        {"on_screen_stays", one, {140, 110, 700, 420}, {140, 110, 700, 420}},
        {"gone_monitor_far_away", one, {5000, 5000, 5400, 5200}, {880, 600, 1280, 800}},
        {"negative", one, {-5000, -5000, -4600, -4800}, {0, 0, 400, 200}},
        {"empty_grows_in_place", one, {100, 100, 100, 100}, {100, 100, 400, 300}},
        {"reversed_grows_in_place", one, {500, 500, 100, 100}, {500, 500, 800, 700}},
        {"huge_fills_the_work_area", one, {0, 0, 100000, 100000}, {0, 0, 1280, 800}},
        {"full_range", one, {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, {0, 0, 1280, 800}},
        {"full_range_reversed", one, {INT_MAX, INT_MAX, INT_MIN, INT_MIN}, {980, 600, 1280, 800}},
        {"wider_than_the_screen", one, {100, 100, 1500, 400}, {0, 100, 1280, 400}},
        {"partly_off_right_stays", one, {1000, 100, 1400, 300}, {1000, 100, 1400, 300}},
        {"mostly_off_right_moves_in", one, {1200, 100, 1600, 300}, {880, 100, 1280, 300}},
        {"title_bar_above_the_top", one, {100, -50, 500, 350}, {100, 0, 500, 400}},
        {"title_bar_below_the_bottom", one, {100, 790, 500, 990}, {100, 600, 500, 800}},
        {"on_the_second_monitor_stays", two, {1500, 100, 2000, 400}, {1500, 100, 2000, 400}},
        {"across_both_stays", two, {1000, 100, 1600, 400}, {1000, 100, 1600, 400}},
        {"under_the_panel_moves_down", two, {100, 0, 500, 300}, {100, 30, 500, 330}},
        {"right_of_everything_to_the_nearest", two, {5000, 100, 5400, 300}, {2160, 100, 2560, 300}},
        {"left_of_everything_to_the_nearest", two, {-900, 100, -500, 300}, {0, 100, 400, 300}},
        {"below_the_second_to_it", two, {1500, 3000, 1900, 3200}, {1500, 824, 1900, 1024}},
        {"too_tall_for_the_first_fits_it", two, {100, 40, 500, 1000}, {100, 30, 500, 800}},
        {"no_monitors_unchanged", {}, {5000, 5000, 5400, 5200}, {5000, 5000, 5400, 5200}},
        {"mirrored_wholly_on_the_larger_keeps_its_size", mirrored, {100, 100, 1600, 900}, {100, 100, 1600, 900}},
        {"mirrored_small_window_stays", mirrored, {100, 100, 500, 400}, {100, 100, 500, 400}},
        {"grown_past_the_32_bit_edge_moves_in", to_the_edge, {INT_MAX - 247, 0, INT_MAX - 147, 100},
         {INT_MAX - 300, 0, INT_MAX, 200}},
    };
    for (const row& r : rows)
        EXPECT_EQ(ui::fit_to_work_areas(r.wanted, r.areas, minimum), r.expected) << r.name;
}

} // namespace
