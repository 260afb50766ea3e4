// MessageBeep: the desktop's own bell on the display the program has open.
// Every sound type gives the same bell; there is no per-type sound here.
#include <windows.h>

#include <gdk/gdk.h>

BOOL WINAPI MessageBeep(UINT)
{
    GdkDisplay* display = gdk_display_get_default();
    if (!display)
        return FALSE;
    gdk_display_beep(display);
    gdk_display_flush(display);
    return TRUE;
}
