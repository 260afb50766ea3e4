// GetSysColor on the GTK theme: the colours a dialog and its labels and
// links are drawn in, read from the theme's style for a label in a window.
#include "win/sys_colors.h"

#include <wingdi.h>
#include <winuser.h>

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>

namespace ui {
namespace {

// The style of a label in a dialog's window, in the given state.
GtkStyleContext* label_style(GtkStateFlags state)
{
    GtkWidgetPath* path = gtk_widget_path_new();
    gtk_widget_path_append_type(path, GTK_TYPE_WINDOW);
    gtk_widget_path_iter_set_object_name(path, -1, "window");
    gtk_widget_path_iter_add_class(path, -1, GTK_STYLE_CLASS_BACKGROUND);
    gtk_widget_path_append_type(path, GTK_TYPE_LABEL);
    gtk_widget_path_iter_set_object_name(path, -1, "label");
    gtk_widget_path_iter_set_state(path, -1, state);
    GtkStyleContext* style = gtk_style_context_new();
    gtk_style_context_set_screen(style, gdk_screen_get_default());
    gtk_style_context_set_path(style, path);
    gtk_style_context_set_state(style, state);
    gtk_widget_path_unref(path);
    return style;
}

COLORREF to_colorref(const GdkRGBA& c)
{
    auto channel = [](double v) { return static_cast<BYTE>(std::clamp(v, 0.0, 1.0) * 255.0 + 0.5); };
    return RGB(channel(c.red), channel(c.green), channel(c.blue));
}

COLORREF text_color(GtkStateFlags state)
{
    GtkStyleContext* style = label_style(state);
    GdkRGBA rgba{0, 0, 0, 1};
    gtk_style_context_get_color(style, state, &rgba);
    g_object_unref(style);
    return to_colorref(rgba);
}

// The window's background as the theme paints it: one pixel rendered.
COLORREF face_color()
{
    GtkWidgetPath* path = gtk_widget_path_new();
    gtk_widget_path_append_type(path, GTK_TYPE_WINDOW);
    gtk_widget_path_iter_set_object_name(path, -1, "window");
    gtk_widget_path_iter_add_class(path, -1, GTK_STYLE_CLASS_BACKGROUND);
    GtkStyleContext* style = gtk_style_context_new();
    gtk_style_context_set_screen(style, gdk_screen_get_default());
    gtk_style_context_set_path(style, path);
    gtk_widget_path_unref(path);
    cairo_surface_t* pixel = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
    cairo_t* cr = cairo_create(pixel);
    gtk_render_background(style, cr, -4, -4, 9, 9);
    cairo_destroy(cr);
    cairo_surface_flush(pixel);
    const auto* data = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(pixel));
    const uint32_t px = data[0];
    cairo_surface_destroy(pixel);
    g_object_unref(style);
    return RGB((px >> 16) & 0xFF, (px >> 8) & 0xFF, px & 0xFF);
}

} // namespace

double relative_luminance(COLORREF c)
{
    auto linear = [](BYTE v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(GetRValue(c)) + 0.7152 * linear(GetGValue(c)) + 0.0722 * linear(GetBValue(c));
}

double contrast_ratio(COLORREF a, COLORREF b)
{
    const double la = relative_luminance(a), lb = relative_luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

COLORREF readable_on(COLORREF fg, COLORREF bg, double ratio)
{
    // Towards black on a light ground, towards white on a dark one, in small
    // steps so that the hue stays recognisable.
    const bool light_ground = relative_luminance(bg) > 0.18;
    const int target = light_ground ? 0 : 255;
    COLORREF c = fg;
    for (int step = 1; contrast_ratio(c, bg) < ratio && step <= 20; ++step) {
        auto mix = [&](BYTE v) { return static_cast<BYTE>(std::lround(v + (target - v) * step / 20.0)); };
        c = RGB(mix(GetRValue(fg)), mix(GetGValue(fg)), mix(GetBValue(fg)));
    }
    return c;
}

} // namespace ui

DWORD WINAPI GetSysColor(int nIndex)
{
    // Without a display there is no theme: the usual light colours.
    const bool themed = gdk_screen_get_default() != nullptr;
    switch (nIndex) {
    case COLOR_WINDOWTEXT:
    case COLOR_BTNTEXT:
        return themed ? ui::text_color(GTK_STATE_FLAG_NORMAL) : RGB(0, 0, 0);
    case COLOR_BTNFACE:
        return themed ? ui::face_color() : RGB(240, 240, 240);
    case COLOR_HOTLIGHT: {
        const COLORREF face = themed ? ui::face_color() : RGB(240, 240, 240);
        const COLORREF link = themed ? ui::text_color(GTK_STATE_FLAG_LINK) : RGB(0, 102, 204);
        return ui::readable_on(link, face, 4.5);
    }
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
}
