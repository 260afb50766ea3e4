// Cursors: the system's arrow and hand as GDK cursors.
#include "win/window_object.h"

#include <map>
#include <string>

namespace {

// Holds one reference to its GDK cursor; its address serves as both HCURSOR and HICON.
struct cursor {
    GdkCursor* gdk;
};

ui::handle_table<cursor>& live_cursors()
{
    static ui::handle_table<cursor> cursors;
    return cursors;
}

// The handle last given to SetCursor, kept to be returned as the previous one.
HCURSOR current_cursor = nullptr;

} // namespace

HCURSOR WINAPI LoadCursorW(HINSTANCE hInstance, LPCWSTR lpCursorName)
{
    if (hInstance || !IS_INTRESOURCE(lpCursorName)) {
        // The program has no cursor resources.
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    const char* name = nullptr;
    switch (reinterpret_cast<ULONG_PTR>(lpCursorName)) {
    case 32512:
        name = "default";
        break;
    case 32649:
        name = "pointer"; // the hand over links
        break;
    default:
        break;
    }
    GdkDisplay* display = gdk_display_get_default();
    GdkCursor* gdk = name && display ? gdk_cursor_new_from_name(display, name) : nullptr;
    // Catches an unknown id, a missing display and a theme without that cursor. Past this point
    // name is not null, which the map's string key requires.
    if (!gdk) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    // System cursors are shared: the same one for every load.
    static std::map<std::string, cursor*> shared;
    cursor*& c = shared[name];
    if (!c) {
        c = new cursor{gdk};
        live_cursors().add(c);
    } else {
        // The shared entry already holds its own reference, so the one just obtained is given
        // back.
        g_object_unref(gdk);
    }
    return reinterpret_cast<HCURSOR>(c);
}

// The copy is a new handle on the same GDK cursor, with a reference of its own.
HICON WINAPI CopyIcon(HICON hIcon)
{
    cursor* c = live_cursors().find(hIcon);
    if (!c) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    auto* copy = new cursor{GDK_CURSOR(g_object_ref(c->gdk))};
    live_cursors().add(copy);
    return reinterpret_cast<HICON>(copy);
}

// An unknown handle changes nothing. Null is accepted and makes the GDK window under the pointer
// use its parent's cursor.
HCURSOR WINAPI SetCursor(HCURSOR hCursor)
{
    const HCURSOR previous = current_cursor;
    cursor* c = live_cursors().find(hCursor);
    if (hCursor && !c)
        return previous;
    current_cursor = hCursor;
    GdkDisplay* display = gdk_display_get_default();
    GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    // GDK finds a window here only if it belongs to this program.
    if (GdkWindow* under = pointer ? gdk_device_get_window_at_position(pointer, nullptr, nullptr) : nullptr)
        gdk_window_set_cursor(under, c ? c->gdk : nullptr);
    return previous;
}
