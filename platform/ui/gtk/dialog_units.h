// Dialog units: the measure of dialog templates, tied to the template font.
// One horizontal unit is a quarter of the font's average character width,
// one vertical unit an eighth of its height.
#pragma once

#include <string>

namespace ui {

// The screen's resolution in dots per inch; 96 when no display is open.
double screen_dpi();

struct base_units {
    int cx; // average character width in pixels
    int cy; // character height (ascent + descent) in pixels
};

// Measures the font at the screen's resolution (96 dpi when there is no
// screen). weight is on the 100-900 scale, 0 meaning normal. Faces that do
// not exist here, such as "MS Shell Dlg", get the face fontconfig substitutes.
base_units font_base_units(const std::wstring& face, int point_size, int weight, bool italic);

// The same measured at the given resolution.
base_units font_base_units_at(const std::wstring& face, int point_size, int weight, bool italic, double dpi);

struct pixel_size {
    int cx;
    int cy;
};

// The client area of a dialog whose whole client area is a web page. WebKit
// zooms a page by the font resolution over 96 dpi (a CSS pixel is a screen
// pixel at 96 dpi), which a font's measure follows only roughly: the
// template is measured at 96 dpi and zoomed the same way, so that the page
// has the room it has at 96 dpi, and the dialog grows with its text.
pixel_size page_dialog_pixels(int cx_units, int cy_units, const std::wstring& face, int point_size, int weight,
                              bool italic);

int dialog_units_to_pixels_x(int units, base_units bu);
int dialog_units_to_pixels_y(int units, base_units bu);

} // namespace ui
