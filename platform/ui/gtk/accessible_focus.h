// How our GTK widgets tell assistive technology where the focus is: once per
// move, and never on a wrapper the user cannot act on. Private to platform/ui.
#pragma once

#include <gtk/gtk.h>

namespace ui {

// GTK 3 as Debian ships it (and upstream from 3.24.42) reports a widget's
// focus twice: as the widget takes it, and again from GTK's focus tracker
// a moment later. A screen reader then reads the widget twice. This keeps
// the tracker's report only; a GTK whose tracker does not report states
// sends its old "focus:" event instead, which the screen readers of its
// time read.
void report_focus_once(GtkWidget* widget);

// The web view's own accessible only wraps the page's, which reports the
// focused element itself: the view is marked redundant, so that GTK's focus
// tracker does not report an unnamed object first each time the focus
// enters the page.
void mark_as_page_wrapper(GtkWidget* view);

// Tells assistive technology once more that widget has the focus, where
// the focus came back to it without a move (a menu closed over it). A
// widget whose accessible only wraps what reports the focus (the web view)
// says it through the handler it set with on_focus_again.
void report_focus_again(GtkWidget* widget);
void on_focus_again(GtkWidget* widget, void (*handler)(GtkWidget*));

// Says text to assistive technology as a notification of the window,
// without moving the focus (a choice that a key made elsewhere).
void announce(GtkWidget* toplevel, const char* text);

} // namespace ui
