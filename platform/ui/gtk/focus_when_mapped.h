// The keyboard for an X11 window of XWayland's only once the compositor has
// the window's surface.
//
// KWin makes an X11 window active as it manages it on its map (or as it is
// asked to), reading its X connection before what XWayland sent meanwhile on
// the Wayland one, the window's new surface among it: until it reads that,
// its keyboard focus is on no surface, and keys typed then, which the window
// before would have had, go nowhere. So on KWin's Wayland session such a
// window is mapped without the focus, and asks for it once mapped and once the
// compositor has answered a request of this program's own connection to it,
// by when it has read the surface: the keyboard goes from the window before
// straight to this one.
#pragma once

#include <gtk/gtk.h>

#include <cstdint>

namespace ui {

// Before top first shows: true when it will be mapped without the focus and
// ask for it as above (an X11 window on KWin's Wayland session, which would
// have taken the focus on its map).
bool focus_once_mapped(GtkWindow* top);
// A request for the focus of top at the given X server time (the person's
// request) while it waits to be mapped: made once it is, and true; false
// when top is not waiting.
bool focus_when_mapped(GtkWindow* top, std::uint32_t time);

} // namespace ui
