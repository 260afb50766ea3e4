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
struct menu;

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

    std::wstring text; // caption, or a control's text
    HFONT font = nullptr; // WM_GETFONT; a dialog owns the font of its template
    bool owns_font = false;
    menu* system_menu = nullptr; // made on first use
    GtkWidget* menu_button = nullptr; // opens the window menu from the title bar
    GtkWidget* fixed = nullptr; // a dialog's controls are placed on it
    std::vector<RECT> focus_rects; // inverted focus rectangles, client coordinates

    // Controls: children of a dialog. client is the control's own widget.
    window* parent = nullptr;
    std::vector<window*> children;
    UINT id = 0;
    std::wstring class_name; // "Static", "Button"
    RECT rect{}; // in the parent's client coordinates, pixels
    HICON image = nullptr; // SS_ICON
};

// An HDC: what a paint or GetDC draws on, and the state selected into it.
struct device_context {
    cairo_t* cr = nullptr; // null: measures, draws nothing
    window* w = nullptr;
    HFONT font = nullptr;
    COLORREF text_color = 0;
    int bk_mode = 2; // OPAQUE
};

window* from_handle(HWND hwnd); // null unless a live window of the layer
// Registers a control of parent as a live window (controls.cpp makes them).
void add_live_window(window* w);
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
// A Windows label ("&x" marks the mnemonic, "&&" is a plain "&") as GTK
// writes it ("_x", and a plain "_" doubled).
std::string mnemonic_to_gtk(const std::wstring& text);

// The title of the application for captions ("Zembra").
std::wstring application_title();

// The window message boxes should belong to: the innermost modal dialog, or
// the application's main window.
GtkWindow* active_owner();
void push_modal(window* w);
void pop_modal(window* w);

// Controls, menus and drawing (controls.cpp, menu.cpp, gdi.cpp).
struct dialog_template;
struct base_units;
// Makes the template's controls in the dialog's client area and gives the
// dialog (and its controls) the template's font.
void create_dialog_items(window* dialog, const dialog_template* t, const base_units& bu);
// Gives the keyboard focus to the first control with WS_TABSTOP.
void focus_first_tabstop(window* dialog);
// Destroys what w owns besides its widgets (menu, font).
void release_window_parts(window* w);
// Handles the messages every window of the layer answers the same way
// (fonts, controls' defaults); false for the rest.
bool default_control_message(window* w, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);
// The title bar's menu button and Alt+Space for a window with WS_SYSMENU.
void add_system_menu_button(window* w);
void update_menu_button_icon(window* w);
void release_menu(menu* m);
// Paints w's focus rectangles over its client area (after the controls).
void paint_focus_rects(window* w, cairo_t* cr);
// A font for a template's face, size in points, weight and italic flag.
HFONT create_template_font(const std::wstring& face, int point_size, int weight, bool italic);
PangoFontDescription* font_description(HFONT font); // owned by the font

} // namespace ui
