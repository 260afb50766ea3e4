// The normal (neither maximised nor minimised) rectangle of a top-level
// window, title bar included, in root-window coordinates: what the window
// placement calls read and apply. X11 only; on other GDK backends get fails
// and set does nothing.
#pragma once

#include <windows.h>

#include <gtk/gtk.h>

namespace ui {

// Starts following the window's configure and state changes so that its
// normal rectangle is known while it is maximised or minimised. get and set
// do this themselves; call it when the window is created so that a window
// maximised before either is called still reports its normal rectangle.
void track_normal_frame_rect(GtkWindow* window);

// Takes the rectangle from the server while the window is still shown; call
// just before hiding it. A window manager may move a window without telling
// it (the ICCCM asks for a notice, but not every manager sends one), and once
// hidden the last rectangle heard of is all that get can give.
void note_normal_frame_rect(GtkWindow* window);

// Whether the window system lets a window know and choose where it is on the
// screen: X11 does; on Wayland the compositor alone places windows.
bool has_screen_position(GtkWindow* window);

// False when the window is not realised and no rectangle was set for it, or
// not on X11.
bool get_normal_frame_rect(GtkWindow* window, RECT* rect);

// Applies the rectangle, before or after the window is shown. The outer edges
// of the visible window (the client-side title bar included, the shadow not)
// land exactly on the rectangle, as far as the window manager allows.
void set_normal_frame_rect(GtkWindow* window, const RECT& rect);

} // namespace ui
