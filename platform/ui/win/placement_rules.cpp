#include "win/placement_rules.h"

#include <algorithm>
#include <cstdint>

namespace ui {
namespace {

// 64 bits: a stored rectangle may span the whole 32-bit range.
struct box {
    std::int64_t left, top, width, height;
};

double overlap(const box& b, const RECT& a)
{
    const std::int64_t x = std::min<std::int64_t>(b.left + b.width, a.right) - std::max<std::int64_t>(b.left, a.left);
    const std::int64_t y = std::min<std::int64_t>(b.top + b.height, a.bottom) - std::max<std::int64_t>(b.top, a.top);
    return x > 0 && y > 0 ? static_cast<double>(x) * static_cast<double>(y) : 0.0;
}

double distance(const box& b, const RECT& a)
{
    const double dx = static_cast<double>(std::max<std::int64_t>(
        {std::int64_t{a.left} - (b.left + b.width), b.left - std::int64_t{a.right}, 0}));
    const double dy = static_cast<double>(std::max<std::int64_t>(
        {std::int64_t{a.top} - (b.top + b.height), b.top - std::int64_t{a.bottom}, 0}));
    return dx * dx + dy * dy;
}

bool title_on(const box& b, const RECT& a)
{
    const std::int64_t x = b.left + b.width / 2;
    return x >= a.left && x < a.right && b.top >= a.top && b.top < a.bottom;
}

bool in_sight(const box& b, const std::vector<RECT>& areas)
{
    double on = 0;
    bool title = false;
    for (const RECT& a : areas) {
        on += overlap(b, a);
        title = title || title_on(b, a);
    }
    return title && on * 2 >= static_cast<double>(b.width) * static_cast<double>(b.height);
}

} // namespace

RECT fit_to_work_areas(const RECT& wanted, const std::vector<RECT>& work_areas, SIZE minimum)
{
    std::vector<RECT> areas;
    for (const RECT& a : work_areas)
        if (a.right > a.left && a.bottom > a.top)
            areas.push_back(a);
    if (areas.empty())
        return wanted;

    box b{wanted.left, wanted.top,
          std::max<std::int64_t>(std::int64_t{wanted.right} - wanted.left, 0),
          std::max<std::int64_t>(std::int64_t{wanted.bottom} - wanted.top, 0)};
    b.width = std::max<std::int64_t>(b.width, minimum.cx);
    b.height = std::max<std::int64_t>(b.height, minimum.cy);

    // The area it belongs to: the one under its title bar, else the one it
    // overlaps most, else the nearest. Where areas overlap (mirrored
    // monitors of different sizes) more than one can be under the title
    // bar; the one holding most of the window is taken, so that a window
    // wholly on the larger is not shrunk to the smaller.
    const RECT* home = nullptr;
    for (const RECT& a : areas)
        if (title_on(b, a) && (!home || overlap(b, a) > overlap(b, *home)))
            home = &a;
    if (!home) {
        double best = 0;
        for (const RECT& a : areas)
            if (const double o = overlap(b, a); o > best) {
                best = o;
                home = &a;
            }
    }
    if (!home) {
        home = &areas.front();
        for (const RECT& a : areas)
            if (distance(b, a) < distance(b, *home))
                home = &a;
    }

    // A window that stays must still end inside the 32-bit range, which an
    // area reaching its edge would otherwise let it run past.
    const bool stays = in_sight(b, areas) && b.left + b.width <= INT32_MAX && b.top + b.height <= INT32_MAX;
    const std::int64_t area_width = std::int64_t{home->right} - home->left;
    const std::int64_t area_height = std::int64_t{home->bottom} - home->top;
    const bool shrinks = b.width > area_width || b.height > area_height;
    b.width = std::min(b.width, area_width);
    b.height = std::min(b.height, area_height);
    if (!stays || shrinks) {
        b.left = std::clamp<std::int64_t>(b.left, home->left, home->right - b.width);
        b.top = std::clamp<std::int64_t>(b.top, home->top, home->bottom - b.height);
    }
    return RECT{static_cast<LONG>(b.left), static_cast<LONG>(b.top), static_cast<LONG>(b.left + b.width),
                static_cast<LONG>(b.top + b.height)};
}

} // namespace ui
