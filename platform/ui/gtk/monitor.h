// The monitor that windows without an owner are placed on.
#pragma once

#include <gtk/gtk.h>

namespace ui {

// The primary monitor, or the first one when none is marked primary; null
// without a display.
GdkMonitor* primary_monitor();

} // namespace ui
