// The contrast rule that keeps the link colour readable on the dialog.
#include "win/sys_colors.h"

#include <wingdi.h>

#include <gtest/gtest.h>

namespace {

TEST(TextContrast, RatiosOfKnownPairs)
{
    struct row {
        COLORREF a, b;
        double ratio;
    };
    const row rows[] = {
        {RGB(0, 0, 0), RGB(255, 255, 255), 21.0},
        {RGB(255, 255, 255), RGB(0, 0, 0), 21.0},
        {RGB(119, 119, 119), RGB(119, 119, 119), 1.0},
        {RGB(0, 0, 255), RGB(0x35, 0x35, 0x35), 1.43}, // pure blue on a dark grey: unreadable
        {RGB(0, 0, 255), RGB(255, 255, 255), 8.59},
        {RGB(118, 118, 118), RGB(255, 255, 255), 4.54},
    };
    for (const row& r : rows)
        EXPECT_NEAR(ui::contrast_ratio(r.a, r.b), r.ratio, 0.01) << std::hex << r.a << " on " << r.b;
}

TEST(TextContrast, ALinkColourIsMovedOnlyAsFarAsNeeded)
{
    struct row {
        COLORREF fg, bg;
        bool changed;
    };
    const row rows[] = {
        {RGB(0, 0, 255), RGB(0x35, 0x35, 0x35), true}, // lightened on dark
        {RGB(0x1B, 0x6A, 0xCB), RGB(0x35, 0x35, 0x35), true},
        {RGB(0x62, 0xA0, 0xEA), RGB(0xF6, 0xF5, 0xF4), true}, // darkened on light
        {RGB(0, 0, 255), RGB(0xF6, 0xF5, 0xF4), false}, // already readable
        {RGB(0x78, 0xAE, 0xED), RGB(0x24, 0x24, 0x24), false},
    };
    for (const row& r : rows) {
        const COLORREF c = ui::readable_on(r.fg, r.bg, 4.5);
        EXPECT_GE(ui::contrast_ratio(c, r.bg), 4.5) << std::hex << r.fg << " on " << r.bg;
        EXPECT_EQ(c != r.fg, r.changed) << std::hex << r.fg << " on " << r.bg;
        // Lightened on dark, darkened on light, never the other way.
        const bool dark_ground = ui::relative_luminance(r.bg) < 0.18;
        if (r.changed) {
            EXPECT_EQ(ui::relative_luminance(c) > ui::relative_luminance(r.fg), dark_ground);
        }
    }
}

} // namespace
