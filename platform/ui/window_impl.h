// The layer's window objects behind HWND (private to platform/ui).
#pragma once

#include <winuser.h>

#include <gtk/gtk.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

class CWnd;

namespace ui {

// Called once with true (go on) or false (refuse) to answer something that
// waits for a timer's tick, such as a held navigation.
using hold_release = std::function<void(bool proceed)>;

struct timer_entry {
    guint source = 0;
    TIMERPROC proc = nullptr;
    std::vector<hold_release> held;
};

struct icon;

struct window {
    GtkWidget* toplevel = nullptr; // the GtkWindow
    GtkWidget* header = nullptr; // client-side title bar, if any
    GtkWidget* client = nullptr; // the client area
    CWnd* wnd = nullptr; // attached object, if any
    DWORD style = 0;
    std::map<UINT_PTR, timer_entry> timers;
    cairo_t* paint_cr = nullptr; // set while WM_PAINT is being handled
    icon* big_icon = nullptr;
    icon* small_icon = nullptr;
    bool shown = false; // WM_SHOWWINDOW sent
    bool ending = false; // a modal loop on it is ending
    bool destroying = false;
    // Offered to the next SetTimer on this window while the hold's owner
    // waits to learn whether a timer was armed.
    hold_release offered_hold;
};

window* from_handle(HWND hwnd); // null unless a live window of the layer
inline HWND to_handle(window* w) { return reinterpret_cast<HWND>(w); }

// A top-level window with a client-side title bar (for WS_CAPTION) and a
// client area of the given size in pixels, not yet shown.
window* create_top_level(const std::wstring& caption, DWORD style, int client_cx, int client_cy,
                         HWND owner);
// Moves w so that it is centred on owner, or on the work area of the
// monitor when there is none.
void center_window(window* w, HWND owner);

std::string to_utf8(const std::wstring& text);
std::wstring from_utf8(const char* text);

// The title of the application for captions ("Zembra").
std::wstring application_title();

// The window message boxes should belong to: the innermost modal dialog, or
// the application's main window.
GtkWindow* active_owner();
void push_modal(window* w);
void pop_modal(window* w);

} // namespace ui
