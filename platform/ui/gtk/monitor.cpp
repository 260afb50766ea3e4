/*
 * Picks a monitor from the default display on each call; the display owns it, so callers must not
 * unref it.
 */
#include "gtk/monitor.h"

namespace ui {

GdkMonitor* primary_monitor()
{
    GdkDisplay* display = gdk_display_get_default();
    if (!display)
        return nullptr;
    if (GdkMonitor* monitor = gdk_display_get_primary_monitor(display))
        return monitor;
    return gdk_display_get_n_monitors(display) > 0 ? gdk_display_get_monitor(display, 0) : nullptr;
}

} // namespace ui
