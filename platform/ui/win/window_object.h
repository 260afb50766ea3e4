// The layer's window objects behind HWND, and what the window services share
// among themselves (private to platform/ui). Each group of declarations
// names the source that defines it.
#pragma once

#include "win/handle_table.h"
#include "win/timers.h"

#include <winuser.h>

#include <gtk/gtk.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CWnd;

namespace ui {

struct timer_entry {
    guint source = 0;
    TIMERPROC proc = nullptr;
    std::vector<hold_release> held; // answered after the next tick
};

struct menu;

// One HWND: a top-level window (toplevel set, parent null) or a control of
// a dialog (parent set, toplevel null).
struct window {
    GtkWidget* toplevel = nullptr; // the GtkWindow of a top-level window
    GtkWidget* header = nullptr; // its client-side title bar, if any
    // The widget that is the window's client area: a top-level window's
    // content box, or a control's own widget (a control is all client area).
    GtkWidget* client = nullptr;
    CWnd* wnd = nullptr; // attached object, if any
    DWORD style = 0;
    std::map<UINT_PTR, timer_entry> timers; // win/timers.cpp
    std::shared_ptr<hold_offer_state> offered_hold; // win/timers.cpp (see win/timers.h)
    cairo_t* paint_cr = nullptr; // set while WM_PAINT is being handled
    HICON big_icon = nullptr;
    HICON small_icon = nullptr;
    bool shown = false; // WM_SHOWWINDOW sent (win/placement.cpp)
    bool ending = false; // a modal loop on it is ending (afx/dialog.cpp, EndDialog)
    bool destroying = false; // win/window_handles.cpp

    // What a feature keeps on a window is the feature's, kept beside its
    // code on the window's widget (win/attached.h). The window holds only
    // how its content answers the two things every dialog does:
    // Whether the content takes this Escape itself (keys waiting ahead of
    // it, a list open under a field) rather than the dialog cancelling at
    // once (win/window_handles.cpp). Set by the view that fills the window.
    std::function<bool()> content_takes_escape;
    // Told of EndDialog's result as the modal loop ends; afx/dialog.cpp
    // calls it once and clears it.
    std::function<void(int result)> on_end_dialog;

    std::wstring text; // caption, or a control's text
    HFONT font = nullptr; // WM_GETFONT; a dialog owns the font of its template
    bool owns_font = false;
    menu* system_menu = nullptr; // made on first use
    GtkWidget* menu_button = nullptr; // opens the window menu from the title bar
    GtkWidget* fixed = nullptr; // a dialog's controls are placed on it
    std::vector<RECT> focus_rects; // inverted focus rectangles, client coordinates

    // Controls only.
    window* parent = nullptr;
    std::vector<window*> children;
    UINT id = 0;
    std::wstring class_name; // "Static", "Button", HOTKEY_CLASS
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

// ---- win/window_handles.cpp: handles, creation, destruction, modality
const handle_table<window>& live_windows();
window* from_handle(HWND hwnd); // null unless a live window of the layer
void add_live_window(window* w);
inline HWND to_handle(window* w) { return reinterpret_cast<HWND>(w); }
// A top-level window with a client-side title bar (for WS_CAPTION) and a
// client area of the given size in pixels, not yet shown.
window* create_top_level(const std::wstring& caption, DWORD style, int client_cx, int client_cy, HWND owner);
// Makes a window a dialog to the window manager: its type, and moving,
// closing and (if resizable) sizing as all it allows - no minimise or
// maximise.
void mark_as_dialog(GtkWindow* gw);
// The window message boxes should belong to: the innermost modal dialog, or
// null.
GtkWindow* active_owner();
void push_modal(window* w);
void pop_modal(window* w);

// ---- win/timers.cpp
// Stops w's timers, refuses the holds they carry and drops an offer no
// timer took; for a window being destroyed.
void end_timers(window* w);

// ---- win/busy.cpp
// Lets a launch that waits for the desktop show the program busy (see
// desktop/launch/launch_wait.h); once, before the first window.
void install_launch_wait_hooks();

// ---- win/placement.cpp
// Moves w so that it is centred on owner, or on the work area of the
// primary monitor when there is none.
void center_window(window* w, HWND owner);

// ---- afx/winapp.cpp
// The title of the application for captions ("Zembra").
std::wstring application_title();

// ---- win/controls.cpp
bool is_static(const window* w); // a "Static" control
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

// ---- win/hot_key_control.cpp
bool is_hot_key_control(const window* w);
// A key and HOTKEYF_ modifiers as HKM_SETHOTKEY and HKM_GETHOTKEY carry them
// (see commctrl.h); 0 for none, and for a keysym the form cannot carry.
DWORD pack_hot_key(unsigned keysym, WORD modifiers);
void unpack_hot_key(DWORD packed, unsigned& keysym, WORD& modifiers);
// The readable form of a key and HOTKEYF_ modifiers ("Ctrl+Alt+space");
// empty for none, or a keysym without a name.
std::wstring combination_text(unsigned keysym, WORD modifiers);
// The widget of a hot-key control, showing its combination.
GtkWidget* hot_key_widget_new(window* w);
// Names the control for assistive technology after the static that labels
// it (the one before it in the template), and lets that static's mnemonic
// move the focus to it.
void label_hot_key_control(window* w, window* label);
// Takes the key for the hot-key control that has the focus in dialog, if
// any, before the dialog's own keys (Escape, the window menu, mnemonics)
// see it; true when the key was the control's (taken, cleared or refused).
bool take_hot_key_control_key(window* dialog, GdkEventKey* event);
// HKM_SETHOTKEY, HKM_GETHOTKEY and the control's dialog code; false for
// other messages.
bool hot_key_control_message(window* w, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);

// ---- win/menus.cpp
menu* menu_of(HMENU h); // null unless a live menu of the layer
// The title bar's menu button (in the Tab order) and the keys that open the
// window menu (Alt+Space, F10, Shift+F10, Menu) for a window with WS_SYSMENU.
void add_system_menu_button(window* w);
void update_menu_button_icon(window* w);
void release_menu(menu* m);

// ---- win/icons.cpp
// An image of the icon at size × size pixels: its image of that size, its
// vector image drawn at it, or its nearest larger image scaled; null for no
// icon. The caller unrefs it.
GdkPixbuf* icon_image(HICON icon, int size);
// The device pixels per unit of what cr draws on (2 at GDK_SCALE=2).
int device_scale(cairo_t* cr);
// Gives the window manager w's big and small icons, and the menu button its
// small one.
void set_window_icons(window* w);

// ---- win/gdi.cpp
// Paints w's focus rectangles over its client area (after the controls).
void paint_focus_rects(window* w, cairo_t* cr);
// A font for a template's face, size in points, weight and italic flag.
HFONT create_template_font(const std::wstring& face, int point_size, int weight, bool italic);
PangoFontDescription* font_description(HFONT font); // owned by the font

} // namespace ui
