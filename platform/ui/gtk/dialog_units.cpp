#include "gtk/dialog_units.h"

#include "platform/win32/glib_ptr.h"
#include "platform/win32/wide_text.h"

#include <gdk/gdk.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

// a * b / c rounded half away from zero, -1 when c is 0 or the result does
// not fit an int: the rounding Windows uses when it scales dialog units.
int mul_div(int a, int b, int c)
{
    if (c == 0)
        return -1;
    const int64_t p = static_cast<int64_t>(a) * b;
    const bool negative = (p < 0) != (c < 0);
    const int64_t ap = p < 0 ? -p : p;
    const int64_t ac = c < 0 ? -static_cast<int64_t>(c) : c;
    const int64_t q = (ap + ac / 2) / ac;
    const int64_t r = negative ? -q : q;
    if (r > INT32_MAX || r < INT32_MIN)
        return -1;
    return static_cast<int>(r);
}



template <typename T, void (*F)(T*)>
struct deleter {
    void operator()(T* p) const { F(p); }
};
using context_ptr = win32::g_object_ptr<PangoContext>;
using layout_ptr = win32::g_object_ptr<PangoLayout>;
using description_ptr =
    std::unique_ptr<PangoFontDescription, deleter<PangoFontDescription, pango_font_description_free>>;
using metrics_ptr = std::unique_ptr<PangoFontMetrics, deleter<PangoFontMetrics, pango_font_metrics_unref>>;

} // namespace

namespace ui {

double screen_dpi()
{
    // A display is open only in the program proper; measuring without one
    // (tools, tests) uses the usual 96 dpi.
    if (GdkScreen* screen = gdk_screen_get_default()) {
        const double dpi = gdk_screen_get_resolution(screen);
        if (dpi > 0)
            return dpi;
    }
    return 96.0;
}

base_units font_base_units(const std::wstring& face, int point_size, int weight, bool italic)
{
    return font_base_units_at(face, point_size, weight, italic, screen_dpi());
}

base_units font_base_units_at(const std::wstring& face, int point_size, int weight, bool italic, double dpi)
{

    context_ptr context(pango_font_map_create_context(pango_cairo_font_map_get_default()));
    pango_cairo_context_set_resolution(context.get(), dpi);

    description_ptr font(pango_font_description_new());
    pango_font_description_set_family(font.get(), win32::wide_to_utf8(face).c_str());
    // The template's point size becomes a whole number of pixels first, as a
    // Windows font's height does, so the measurements match the pixel font.
    const int pixels = std::max(1, mul_div(std::abs(point_size), static_cast<int>(dpi + 0.5), 72));
    pango_font_description_set_absolute_size(font.get(), pixels * PANGO_SCALE);
    pango_font_description_set_weight(
        font.get(), static_cast<PangoWeight>(weight > 0 ? std::clamp(weight, 100, 1000) : 400));
    pango_font_description_set_style(font.get(), italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    pango_context_set_font_description(context.get(), font.get());

    layout_ptr layout(pango_layout_new(context.get()));
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    pango_layout_set_text(layout.get(), letters, -1);
    int width = 0, height = 0;
    pango_layout_get_pixel_size(layout.get(), &width, &height);

    metrics_ptr metrics(pango_context_get_metrics(context.get(), font.get(), nullptr));
    const int char_height = PANGO_PIXELS(pango_font_metrics_get_ascent(metrics.get()))
        + PANGO_PIXELS(pango_font_metrics_get_descent(metrics.get()));

    // The rounded average of the 52 letters: (width / 26 + 1) / 2.
    return {(width / 26 + 1) / 2, char_height > 0 ? char_height : height};
}

pixel_size page_dialog_pixels(int cx_units, int cy_units, const std::wstring& face, int point_size, int weight,
                              bool italic)
{
    const base_units bu = font_base_units_at(face, point_size, weight, italic, 96.0);
    const double zoom = screen_dpi() / 96.0;
    return {static_cast<int>(std::lround(dialog_units_to_pixels_x(cx_units, bu) * zoom)),
            static_cast<int>(std::lround(dialog_units_to_pixels_y(cy_units, bu) * zoom))};
}

int dialog_units_to_pixels_x(int units, base_units bu)
{
    return mul_div(units, bu.cx, 4);
}

int dialog_units_to_pixels_y(int units, base_units bu)
{
    return mul_div(units, bu.cy, 8);
}

} // namespace ui
