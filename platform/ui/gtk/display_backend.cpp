#include "gtk/display_backend.h"

#include <gtk/gtk.h>

namespace ui {

void prefer_x11_display()
{
    // The order is the preference; GDK tries the next one when a backend
    // cannot open its display (no DISPLAY, or no server behind it).
    gdk_set_allowed_backends("x11,wayland");
}

void ensure_font_resolution()
{
    GtkSettings* settings = gtk_settings_get_default();
    if (!settings)
        return;
    gint dpi = 0; // in 1024ths of a dot per inch
    g_object_get(settings, "gtk-xft-dpi", &dpi, nullptr);
    if (dpi <= 0)
        g_object_set(settings, "gtk-xft-dpi", 96 * 1024, nullptr);
}

} // namespace ui
