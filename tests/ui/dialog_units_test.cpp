// Dialog units to pixels, and the template font's measurements with Pango.

#include <platform/ui/gtk/dialog_units.h>

#include <gtest/gtest.h>

namespace {

TEST(DialogUnits, ScaleAndRoundLikeMulDiv)
{
    struct row { int units; ui::base_units bu; int x; int y; };
    const row rows[] = {
        // The search dialog's 286 x 103 with a common 96 dpi sans.
        {286, {6, 13}, 429, 465},  // 286*6/4 = 429, 286*13/8 = 464.75 -> 465
        {103, {6, 13}, 155, 167},  // 103*6/4 = 154.5 -> 155, 103*13/8 = 167.375 -> 167
        {0, {7, 15}, 0, 0},
        {1, {6, 13}, 2, 2},        // 1.5 -> 2, 1.625 -> 2: halves round up
        {3, {6, 12}, 5, 5},        // 4.5 -> 5, 4.5 -> 5
        {2, {5, 12}, 3, 3},        // 2.5 -> 3, 3
        {-1, {6, 12}, -2, -2},     // -1.5 -> -2, -1.5 -> -2: away from zero
        {-3, {5, 13}, -4, -5},     // -3.75 -> -4, -4.875 -> -5
        {7, {4, 8}, 7, 7},         // the identity units
        {1 << 20, {8, 16}, 2 << 20, 2 << 20}, // large, no overflow
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.units << " units, base " << r.bu.cx << "x" << r.bu.cy);
        EXPECT_EQ(ui::dialog_units_to_pixels_x(r.units, r.bu), r.x);
        EXPECT_EQ(ui::dialog_units_to_pixels_y(r.units, r.bu), r.y);
    }
}

TEST(DialogUnits, ProductBeyondIntIsNotWrapped)
{
    // 2^30 * 16 overflows 32 bits before the division.
    EXPECT_EQ(ui::dialog_units_to_pixels_y(1 << 30, {8, 8}), 1 << 30);
    // A result that does not fit an int gives -1, as MulDiv does.
    EXPECT_EQ(ui::dialog_units_to_pixels_x(1 << 29, {16, 8}), -1);
}

TEST(FontBaseUnits, DialogFontGivesPlausibleValues)
{
    const ui::base_units bu = ui::font_base_units(L"MS Shell Dlg", 8, 400, false);
    // An 8-point font at 96 dpi is 11 pixels high before leading; its
    // average letter is a few pixels wide.
    EXPECT_GE(bu.cx, 4);
    EXPECT_LE(bu.cx, 10);
    EXPECT_GE(bu.cy, 10);
    EXPECT_LE(bu.cy, 20);
    // A dialog of 286 x 103 units comes out a sensible size on screen.
    const int w = ui::dialog_units_to_pixels_x(286, bu);
    const int h = ui::dialog_units_to_pixels_y(103, bu);
    EXPECT_GT(w, 286);
    EXPECT_LT(w, 286 * 3);
    EXPECT_GT(h, 103);
    EXPECT_LT(h, 103 * 3);
}

TEST(FontBaseUnits, FollowSizeAndWeight)
{
    const ui::base_units small = ui::font_base_units(L"MS Shell Dlg", 8, 400, false);
    const ui::base_units large = ui::font_base_units(L"MS Shell Dlg", 16, 400, false);
    const ui::base_units bold = ui::font_base_units(L"MS Shell Dlg", 16, 700, false);
    const ui::base_units fallback_weight = ui::font_base_units(L"MS Shell Dlg", 8, 0, false);
    // Twice the points: about twice the measures (each is rounded to whole
    // pixels, the height twice, so allow a little either way).
    EXPECT_GE(large.cx * 10, small.cx * 17);
    EXPECT_LE(large.cx * 10, small.cx * 23);
    EXPECT_GE(large.cy * 10, small.cy * 17);
    EXPECT_LE(large.cy * 10, small.cy * 23);
    EXPECT_GE(bold.cx, large.cx);
    // Weight 0 means the normal weight.
    EXPECT_EQ(fallback_weight.cx, small.cx);
    EXPECT_EQ(fallback_weight.cy, small.cy);
}

} // namespace

// Our own entry point: the UI library brings the program's.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
