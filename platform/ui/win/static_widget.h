// The widget of a static control: a drawing area the layer paints, which
// assistive technology reads as what the control shows. A text is a label
// with its text, an icon an icon, and a control whose window object says it
// is a link (CWnd::get_accRole) a link: its text as name, its address
// (CWnd::get_accValue) as URI, and a "click" action that clicks it.
#pragma once

#include <windows.h>

#include <gtk/gtk.h>

namespace ui {

GtkWidget* static_widget_new(HWND control);

// Whether the window object attached to the control calls it a link.
bool is_link_control(HWND control);

} // namespace ui
