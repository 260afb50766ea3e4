// Key events typed into another client's X grab, made into GDK's own so that
// a window hears them as if they had reached it.
#pragma once

#include "desktop/start/typed_key.h"

#include <gtk/gtk.h>

namespace desktop::keys {

// The event GDK would have made of the X key event for window (an X11
// window), or null when the display is no X display.
GdkEvent* key_event_for(GdkWindow* window, const handover::typed_key& key);

} // namespace desktop::keys
