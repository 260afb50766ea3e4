// Which window system the program draws on, and what it must know of it.
#pragma once

namespace ui {

// Prefers X11 (on a Wayland session, XWayland) and falls back to a native
// Wayland window only when no X display can be opened: window positions,
// which the dialog remembers, exist only on X11. GDK_BACKEND still picks one
// of the two. Call before GTK opens the display.
void prefer_x11_display();

// Gives the display the usual 96 dpi font resolution where it knows none.
// GTK on Wayland reads it from the desktop's settings schemas and, without
// them, reports none at all; WebKit then scales every CSS pixel of the page
// to almost nothing, and its radio buttons and check boxes vanish. Call
// after the display is open and before the first web view.
void ensure_font_resolution();

} // namespace ui
