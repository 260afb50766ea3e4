// Contrast between colours, as the readability of text asks for it
// (relative luminance and contrast ratio of sRGB colours).
#pragma once

#include <windows.h>

namespace ui {

double relative_luminance(COLORREF c);
// From 1 (the same) to 21 (black on white).
double contrast_ratio(COLORREF a, COLORREF b);
// fg, or fg moved towards black (on a light bg) or white (on a dark one)
// until it reaches the ratio against bg.
COLORREF readable_on(COLORREF fg, COLORREF bg, double ratio);

} // namespace ui
