// HWND objects on GTK, and the Win32 window calls on them: messages, timers,
// showing, destroying, painting, icons and metrics.
#include "window_geometry.h"
#include "window_impl.h"

#include "platform/win32/wide_text.h"

#include <afxwnd.h>
#include <ui_resources.h>

#include <algorithm>
#include <set>
#include <string>

namespace ui {
namespace {

// Win32 window calls are carried out on GTK widgets, with each HWND being the address of a window
// struct that counts only while it is in this set. GTK signals and GLib timeouts become messages
// through SendMessageW, which goes to the attached CWnd or else to DefWindowProcW. Message
// handlers can destroy the window they run for, so code that needs it afterwards looks the handle
// up again with from_handle. create_top_level enters a window in the set and destroy_window takes
// it out before its widgets go. Timers, placement, painting and icons hang off the same struct.
std::set<window*>& live_windows()
{
    static std::set<window*> windows;
    return windows;
}

// Innermost modal window last. The entries are plain pointers that own nothing, so active_owner
// checks each against the live set before using it.
std::vector<window*>& modal_stack()
{
    static std::vector<window*> stack;
    return stack;
}

gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer data)
{
    // The window manager's close request is the program's to answer.
    SendMessageW(to_handle(static_cast<window*>(data)), WM_CLOSE, 0, 0);
    // TRUE stops GTK's own handling, which would destroy the widget; the window goes only if the
    // answer to WM_CLOSE leads to DestroyWindow.
    return TRUE;
}

gboolean on_client_draw(GtkWidget*, cairo_t* cr, gpointer data)
{
    window* w = static_cast<window*>(data);
    // BeginPaint picks this context up from the window, so a paint outside a draw signal finds
    // null and gets a device context that draws nothing.
    w->paint_cr = cr;
    SendMessageW(to_handle(w), WM_PAINT, 0, 0);
    // The WM_PAINT handler may have destroyed the window, and then w must not be written to.
    if (from_handle(to_handle(w)))
        w->paint_cr = nullptr;
    return FALSE; // children draw on top
}

gboolean on_key_press(GtkWidget*, GdkEventKey* event, gpointer data)
{
    // Reaches here only when the focused widget (the page) left the key
    // unhandled: Escape cancels the dialog, as the dialog manager does.
    if (event->keyval == GDK_KEY_Escape) {
        SendMessageW(to_handle(static_cast<window*>(data)), WM_COMMAND, IDCANCEL, 0);
        return TRUE;
    }
    return FALSE;
}

} // namespace

// A window made outside create_top_level has to be entered here, or from_handle treats its handle
// as unknown and messages to it return 0.
void add_live_window(window* w) { live_windows().insert(w); }

// The pointer is only compared with the set, not followed, so a handle whose window has been
// deleted yields null instead of a read of freed memory.
window* from_handle(HWND hwnd)
{
    window* w = reinterpret_cast<window*>(hwnd);
    return w && live_windows().count(w) ? w : nullptr;
}

std::string to_utf8(const std::wstring& text)
{
    return win32::wide_to_utf8(text);
}

std::wstring from_utf8(const char* text)
{
    return text ? win32::utf8_to_wide(text) : std::wstring();
}

// Turns the Win32 mnemonic mark & into GTK's underscore: "&Open a_b" becomes "_Open a__b", and "A
// && B" becomes "A & B". A lone & at the very end marks nothing and is kept as it is.
std::string mnemonic_to_gtk(const std::wstring& text)
{
    std::wstring out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'&' && i + 1 < text.size()) {
            out += text[i + 1] == L'&' ? L'&' : L'_';
            if (text[i + 1] == L'&')
                ++i;
        } else if (text[i] == L'_') {
            // GTK would take a single underscore as a mnemonic mark; doubled, it shows as one.
            out += L"__";
        } else {
            out += text[i];
        }
    }
    return to_utf8(out);
}

window* create_top_level(const std::wstring& caption, DWORD style, int client_cx, int client_cy, HWND owner)
{
    auto* w = new window;
    w->style = style;
    w->text = caption;
    // Entered before any widget exists, so that the handle already resolves for whatever the calls
    // below set off.
    live_windows().insert(w);

    const std::string title = to_utf8(caption);
    w->toplevel = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    // This reference is the struct's own. It keeps the GtkWindow object valid until destroy_window
    // has destroyed the widget and drops it.
    g_object_ref_sink(w->toplevel);
    GtkWindow* gw = GTK_WINDOW(w->toplevel);
    gtk_window_set_title(gw, title.c_str());
    gtk_window_set_resizable(gw, (style & WS_THICKFRAME) != 0);
    if (window* o = from_handle(owner)) {
        gtk_window_set_transient_for(gw, GTK_WINDOW(o->toplevel));
        gtk_window_set_type_hint(gw, GDK_WINDOW_TYPE_HINT_DIALOG);
    }

    // WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME, so both are compared; a window
    // with just a border gets no title bar.
    if ((style & WS_CAPTION) == WS_CAPTION) {
        w->header = gtk_header_bar_new();
        gtk_header_bar_set_title(GTK_HEADER_BAR(w->header), title.c_str());
        // Without WS_SYSMENU the header bar shows none of the standard window buttons, whatever
        // the layout string below says.
        gtk_header_bar_set_show_close_button(GTK_HEADER_BAR(w->header), (style & WS_SYSMENU) != 0);
        // A window menu has its own button in the title bar instead of the
        // plain icon.
        const bool menu_button = (style & WS_SYSMENU) && !(style & DS_MODALFRAME);
        // The colon parts the left side from the right. WS_SYSMENU with WS_MINIMIZEBOX and no
        // DS_MODALFRAME gives ":minimize,close"; adding DS_MODALFRAME gives "icon:minimize,close".
        std::string layout = menu_button ? ":" : "icon:";
        if (style & WS_MINIMIZEBOX)
            layout += "minimize,";
        if (style & WS_MAXIMIZEBOX)
            layout += "maximize,";
        layout += "close";
        gtk_header_bar_set_decoration_layout(GTK_HEADER_BAR(w->header), layout.c_str());
        gtk_window_set_titlebar(gw, w->header);
        gtk_widget_show(w->header);
    }

    track_normal_frame_rect(gw);

    w->client = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_container_add(GTK_CONTAINER(w->toplevel), w->client);
    gtk_widget_show(w->client);
    // The template gives the client area. GTK puts a client-side title bar
    // on top of the default size itself.
    gtk_window_set_default_size(gw, client_cx, client_cy);

    g_signal_connect(w->toplevel, "delete-event", G_CALLBACK(on_delete_event), w);
    // Connected after the class handler, which offers the key to the focused widget first; a plain
    // connection would take Escape away from the page.
    g_signal_connect_after(w->toplevel, "key-press-event", G_CALLBACK(on_key_press), w);
    // Runs before the box draws its children, so what WM_PAINT paints lies beneath the controls;
    // the handler connected after it puts the focus rectangles on top of them.
    g_signal_connect(w->client, "draw", G_CALLBACK(on_client_draw), w);
    g_signal_connect_after(w->client, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t* cr, gpointer data) -> gboolean {
        paint_focus_rects(static_cast<window*>(data), cr);
        return FALSE;
    }), w);
    if (style & WS_SYSMENU)
        add_system_menu_button(w); // Alt+Space, and the button made above
    return w;
}

// Example: a default size of 400 by 300 with a 40 pixel title bar counts as 400 by 340. On an area
// of 1000 by 800 at (100, 50) the window goes to x = 100 + 300 = 400 and y = 50 + 230 = 280.
void center_window(window* w, HWND owner)
{
    int width = 0, height = 0;
    gtk_window_get_default_size(GTK_WINDOW(w->toplevel), &width, &height);
    // GTK reports -1 for a default size that was never set.
    if (width <= 0 || height <= 0) {
        // A fixed-size dialog takes the size its contents ask for.
        GtkRequisition natural{0, 0};
        gtk_widget_get_preferred_size(w->toplevel, nullptr, &natural);
        width = natural.width;
        height = natural.height;
    } else if (w->header && gtk_widget_get_visible(w->header)) {
        // The default size leaves out the title bar; the whole window is
        // centred.
        int header_height = 0;
        gtk_widget_get_preferred_height(w->header, nullptr, &header_height);
        height += header_height;
    }
    GdkRectangle area{0, 0, 0, 0};
    RECT frame{};
    if (window* o = from_handle(owner);
        o && gtk_widget_get_visible(o->toplevel) && get_normal_frame_rect(GTK_WINDOW(o->toplevel), &frame)) {
        // Over the owner's whole frame, its title bar included.
        area = {frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top};
    } else {
        GdkDisplay* display = gdk_display_get_default();
        GdkMonitor* monitor = display ? gdk_display_get_primary_monitor(display) : nullptr;
        // GDK may know of no primary monitor; the first one stands in. With no monitor at all the
        // window stays where it is.
        if (!monitor && display && gdk_display_get_n_monitors(display) > 0)
            monitor = gdk_display_get_monitor(display, 0);
        if (!monitor)
            return;
        gdk_monitor_get_workarea(monitor, &area);
    }
    gtk_window_move(GTK_WINDOW(w->toplevel), area.x + (area.width - width) / 2,
                    area.y + (area.height - height) / 2);
}

GtkWindow* active_owner()
{
    // Searched from the innermost outwards, passing over windows that are no longer live.
    for (auto it = modal_stack().rbegin(); it != modal_stack().rend(); ++it)
        if (from_handle(to_handle(*it)))
            return GTK_WINDOW((*it)->toplevel);
    return nullptr;
}

void push_modal(window* w) { modal_stack().push_back(w); }

void pop_modal(window* w)
{
    auto& s = modal_stack();
    // Takes out every entry for w and does nothing when there is none, so destroy_window can call
    // it for windows that were never modal.
    s.erase(std::remove(s.begin(), s.end(), w), s.end());
}

// Detaches and destroys; called by DestroyWindow.
static void destroy_window(window* w)
{
    // Set before the first message: from here DestroyWindow and SetTimer refuse this window, so a
    // WM_DESTROY handler cannot start a second destruction or arm a timer.
    w->destroying = true;
    HWND h = to_handle(w);
    SendMessageW(h, WM_DESTROY, 0, 0);
    // Controls go after their dialog has heard WM_DESTROY and before its
    // WM_NCDESTROY, as on Windows.
    while (window* live = from_handle(h)) {
        // The parent is looked up and its list read afresh each round, because the child's
        // handlers can change both. Each destroyed child removes itself from the list, which is
        // what moves the loop on.
        if (live->children.empty())
            break;
        window* child = live->children.back();
        // This child is already being destroyed further up the call stack. It is still in the
        // list, so going on would pick it again without end.
        if (child->destroying)
            break;
        destroy_window(child);
    }
    if (!from_handle(h))
        return;
    // Nothing may wait for a tick that will not come.
    auto timers = std::move(w->timers);
    // A map that has been moved from is valid but in no stated condition, so it is emptied
    // outright. The loop runs over the local copy, which a release cannot disturb by touching the
    // window's timers.
    w->timers.clear();
    for (auto& [id, t] : timers) {
        if (t.source)
            g_source_remove(t.source);
        for (auto& release : t.held)
            release(false);
    }
    if (w->offered_hold)
        w->offered_hold = nullptr;
    // The last message sent while the handle still resolves; the struct and its widgets are intact
    // for the handler.
    SendMessageW(h, WM_NCDESTROY, 0, 0);
    pop_modal(w);
    // Out of the set before the widgets are destroyed, so anything that GTK's teardown calls back
    // into finds no window for this handle.
    live_windows().erase(w);
    if (w->parent) {
        auto& siblings = w->parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), w), siblings.end());
        if (w->client) {
            g_signal_handlers_disconnect_by_data(w->client, w);
            gtk_widget_destroy(w->client);
        }
    }
    if (w->toplevel) {
        // The handlers carry w as a raw pointer, so they must be cut off before the struct is
        // deleted.
        g_signal_handlers_disconnect_by_data(w->toplevel, w);
        if (w->client)
            g_signal_handlers_disconnect_by_data(w->client, w);
        gtk_widget_destroy(w->toplevel);
        g_object_unref(w->toplevel);
    }
    release_window_parts(w);
    delete w;
}

} // namespace ui

using ui::from_handle;
using ui::to_handle;

// ---- Messages ----------------------------------------------------------------

LRESULT WINAPI SendMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    // Runs synchronously: the result is the handler's own. By the time the call returns the window
    // may be gone, so callers must not rely on an earlier pointer to it.
    ui::window* w = from_handle(hWnd);
    if (!w)
        return 0;
    if (w->wnd)
        return AfxCallWndProc(w->wnd, hWnd, Msg, wParam, lParam);
    return DefWindowProcW(hWnd, Msg, wParam, lParam);
}

namespace ui {
// What an HICON points to. The ascending order is relied on by DrawIcon and
// update_menu_button_icon, which take the first image that is wide enough.
struct icon {
    std::vector<GdkPixbuf*> images; // ascending size
};
} // namespace ui

LRESULT WINAPI DefWindowProcW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    ui::window* w = from_handle(hWnd);
    if (!w)
        return 0;
    // Messages that all windows and controls answer alike are settled here first; the switch sees
    // only those it declines.
    if (LRESULT result = 0; ui::default_control_message(w, Msg, wParam, lParam, &result))
        return result;
    switch (Msg) {
    case WM_CLOSE:
        DestroyWindow(hWnd);
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits of a system command belong to the system and are masked off: 0xF063
        // still counts as SC_CLOSE, 0xF060.
        if ((wParam & 0xFFF0) == SC_CLOSE)
            SendMessageW(hWnd, WM_CLOSE, 0, 0);
        return 0;
    case WM_SETICON: {
        ui::icon* icon = reinterpret_cast<ui::icon*>(lParam);
        // A reference, so that the assignment below changes the window's own field; the icon that
        // was there is the message's result.
        ui::icon*& slot = wParam == ICON_BIG ? w->big_icon : w->small_icon;
        ui::icon* previous = slot;
        slot = icon;
        GList* list = nullptr;
        // GTK gets the images of both icons in one list and chooses by size. When big and small
        // are the same icon, each image is still listed once.
        for (ui::icon* i : {w->big_icon, w->small_icon})
            if (i)
                for (GdkPixbuf* p : i->images)
                    if (!g_list_find(list, p))
                        list = g_list_append(list, p);
        if (w->toplevel)
            gtk_window_set_icon_list(GTK_WINDOW(w->toplevel), list);
        // Frees the list nodes alone. The images stay with their icons, and GTK holds references
        // of its own.
        g_list_free(list);
        ui::update_menu_button_icon(w);
        return reinterpret_cast<LRESULT>(previous);
    }
    case WM_NCHITTEST:
        return HTCLIENT;
    case WM_QUERYDRAGICON:
        return reinterpret_cast<LRESULT>(w->big_icon);
    default:
        return 0;
    }
}

// ---- Timers ------------------------------------------------------------------

namespace {

// Names the timer by handle and id rather than by pointer, since window and entry may both be gone
// when the timeout fires. The GLib source owns it and deletes it when the source is destroyed.
struct timer_ref {
    HWND hwnd;
    UINT_PTR id;
};

gboolean on_timer(gpointer data)
{
    const timer_ref ref = *static_cast<timer_ref*>(data);
    ui::window* w = from_handle(ref.hwnd);
    if (!w)
        return G_SOURCE_REMOVE;
    auto it = w->timers.find(ref.id);
    // The id of the running source tells which SetTimer call this tick comes from, as a later call
    // with the same timer id has a different source.
    const guint source = g_source_get_id(g_main_current_source());
    if (it == w->timers.end() || it->second.source != source)
        return G_SOURCE_REMOVE; // killed or replaced meanwhile
    // Copied out because the handler may kill this timer, which erases the entry.
    TIMERPROC proc = it->second.proc;
    // What waits for this tick is answered once the tick has been handled.
    std::vector<ui::hold_release> held = std::move(it->second.held);
    it->second.held.clear();

    // GLib counts microseconds and a TIMERPROC expects milliseconds: 5,000,000 becomes 5000. The
    // DWORD wraps round after about 49.7 days.
    if (proc)
        proc(ref.hwnd, WM_TIMER, ref.id, static_cast<DWORD>(g_get_monotonic_time() / 1000));
    else
        SendMessageW(ref.hwnd, WM_TIMER, ref.id, 0);

    // The handler may have destroyed the window; holds are then answered with false.
    w = from_handle(ref.hwnd);
    const bool proceed = w && !w->ending && !w->destroying;
    for (auto& release : held)
        release(proceed);

    if (!w)
        return G_SOURCE_REMOVE;
    // Found anew, as the handler may have erased the entry or replaced it. After a SetTimer with
    // the same id the entry carries the new source, so this one ends and the new one runs on.
    it = w->timers.find(ref.id);
    return it != w->timers.end() && it->second.source == source ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

} // namespace

UINT_PTR WINAPI SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc)
{
    ui::window* w = from_handle(hWnd);
    // A window in destruction is refused too: its timers are cleared once, and one armed after
    // that would outlive them.
    if (!w || w->destroying) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // Creates an empty entry for a new id. For a known id the entry is reused, and holds still
    // waiting in it pass to the new timer's first tick.
    ui::timer_entry& entry = w->timers[nIDEvent];
    if (entry.source) {
        g_source_remove(entry.source); // a pending timer of this id is replaced
        entry.source = 0;
    }
    entry.proc = lpTimerFunc;
    if (w->offered_hold) {
        entry.held.push_back(std::move(w->offered_hold));
        w->offered_hold = nullptr;
    }
    // Intervals have a floor of 10 ms: 0 and 5 become 10, while 250 stays 250.
    const guint interval = std::max<UINT>(uElapse, 10);
    entry.source = g_timeout_add_full(G_PRIORITY_DEFAULT, interval, on_timer,
                                      new timer_ref{hWnd, nIDEvent},
                                      [](gpointer p) { delete static_cast<timer_ref*>(p); });
    // Zero would read as failure, so id 0 reports 1. The timer is still kept under 0, which is the
    // id that WM_TIMER carries and KillTimer needs.
    return nIDEvent ? nIDEvent : 1;
}

BOOL WINAPI KillTimer(HWND hWnd, UINT_PTR uIDEvent)
{
    ui::window* w = from_handle(hWnd);
    if (!w)
        return FALSE;
    auto it = w->timers.find(uIDEvent);
    if (it == w->timers.end())
        return FALSE;
    // Moved out and erased before anything is released, so a release that sets or kills timers
    // meets a map without this one. Called from within the timer's own tick, it finds no holds
    // from that tick, as on_timer has already taken them.
    ui::timer_entry entry = std::move(it->second);
    w->timers.erase(it);
    if (entry.source)
        g_source_remove(entry.source);
    // No tick will read anything now; let whatever waited go on.
    const bool proceed = !w->ending && !w->destroying;
    for (auto& release : entry.held)
        release(proceed);
    return TRUE;
}

// ---- Windows -----------------------------------------------------------------

BOOL WINAPI IsWindow(HWND hWnd) { return from_handle(hWnd) != nullptr; }

BOOL WINAPI IsIconic(HWND hWnd)
{
    ui::window* w = from_handle(hWnd);
    if (!w || !w->toplevel)
        return FALSE;
    // There is no GdkWindow before the widget is realised, and such a window counts as not
    // minimised.
    GdkWindow* gdk = gtk_widget_get_window(w->toplevel);
    return gdk && (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_ICONIFIED) != 0;
}

BOOL WINAPI IsWindowVisible(HWND hWnd)
{
    ui::window* w = from_handle(hWnd);
    // Goes by GTK's visible flag, so a minimised window still counts as visible, and a control,
    // having no toplevel, does not.
    return w && w->toplevel && gtk_widget_get_visible(w->toplevel);
}

BOOL WINAPI DestroyWindow(HWND hWnd)
{
    ui::window* w = from_handle(hWnd);
    // FALSE also for a window already on its way out, which keeps a call from its own WM_DESTROY
    // handler from recursing.
    if (!w || w->destroying)
        return FALSE;
    ui::destroy_window(w);
    return TRUE;
}

// Returns whether the window was visible before the call, not whether the call worked.
// WM_SHOWWINDOW is sent only when visibility changes.
BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow)
{
    ui::window* w = from_handle(hWnd);
    if (!w)
        return FALSE;
    const BOOL was_visible = gtk_widget_get_visible(w->toplevel);
    if (nCmdShow == SW_HIDE) {
        if (was_visible)
            SendMessageW(hWnd, WM_SHOWWINDOW, FALSE, 0);
        // The WM_SHOWWINDOW handler may have destroyed the window, so it is looked up again before
        // it is hidden.
        if ((w = from_handle(hWnd)))
            gtk_widget_hide(w->toplevel);
        return was_visible;
    }
    if (!was_visible) {
        // Sent before the window appears, so that the handler can still
        // place it.
        w->shown = true;
        SendMessageW(hWnd, WM_SHOWWINDOW, TRUE, 0);
        if (!(w = from_handle(hWnd)))
            return was_visible;
    }
    // The state is requested before the widget is shown, and GTK applies it when the window is
    // mapped, so a hidden window comes up minimised or maximised straight away.
    switch (nCmdShow) {
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
        gtk_window_iconify(GTK_WINDOW(w->toplevel));
        break;
    case SW_SHOWMAXIMIZED:
        gtk_window_maximize(GTK_WINDOW(w->toplevel));
        break;
    case SW_RESTORE:
        gtk_window_deiconify(GTK_WINDOW(w->toplevel));
        gtk_window_unmaximize(GTK_WINDOW(w->toplevel));
        break;
    default:
        break;
    }
    gtk_widget_show(w->toplevel);
    return was_visible;
}

BOOL WINAPI GetWindowPlacement(HWND hWnd, WINDOWPLACEMENT* lpwndpl)
{
    ui::window* w = from_handle(hWnd);
    // The caller must have filled in length. A bad handle and a bad structure report different
    // errors.
    if (!w || !lpwndpl || lpwndpl->length != sizeof(WINDOWPLACEMENT)) {
        SetLastError(w ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    RECT normal;
    if (!ui::get_normal_frame_rect(GTK_WINDOW(w->toplevel), &normal)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    GdkWindow* gdk = gtk_widget_get_window(w->toplevel);
    const GdkWindowState state = gdk ? gdk_window_get_state(gdk) : GdkWindowState(0);
    lpwndpl->flags = 0;
    // The order decides when several hold: hidden comes before minimised, and minimised before
    // maximised, so a maximised window that was then minimised reports SW_SHOWMINIMIZED.
    if (!gtk_widget_get_visible(w->toplevel))
        lpwndpl->showCmd = SW_HIDE;
    else if (state & GDK_WINDOW_STATE_ICONIFIED)
        lpwndpl->showCmd = SW_SHOWMINIMIZED;
    else if (state & GDK_WINDOW_STATE_MAXIMIZED)
        lpwndpl->showCmd = SW_SHOWMAXIMIZED;
    else
        lpwndpl->showCmd = SW_SHOWNORMAL;
    lpwndpl->ptMinPosition = POINT{-1, -1};
    lpwndpl->ptMaxPosition = POINT{-1, -1};
    // The frame of the normal state, given also while the window is minimised or maximised, so
    // that it can be stored and handed back to SetWindowPlacement.
    lpwndpl->rcNormalPosition = normal;
    return TRUE;
}

BOOL WINAPI SetWindowPlacement(HWND hWnd, const WINDOWPLACEMENT* lpwndpl)
{
    ui::window* w = from_handle(hWnd);
    if (!w || !lpwndpl || lpwndpl->length != sizeof(WINDOWPLACEMENT)) {
        SetLastError(w ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    GtkWindow* gw = GTK_WINDOW(w->toplevel);
    // For minimised and maximised the normal frame is set first, to be what the window returns to;
    // in the default case those states are undone before the frame is applied. No case shows a
    // hidden window.
    switch (lpwndpl->showCmd) {
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
        ui::set_normal_frame_rect(gw, lpwndpl->rcNormalPosition);
        gtk_window_iconify(gw);
        break;
    case SW_SHOWMAXIMIZED:
        ui::set_normal_frame_rect(gw, lpwndpl->rcNormalPosition);
        gtk_window_maximize(gw);
        break;
    case SW_HIDE:
        ui::set_normal_frame_rect(gw, lpwndpl->rcNormalPosition);
        // Goes through ShowWindow so that the program gets its WM_SHOWWINDOW.
        if (gtk_widget_get_visible(w->toplevel))
            ShowWindow(hWnd, SW_HIDE);
        break;
    default:
        gtk_window_deiconify(gw);
        gtk_window_unmaximize(gw);
        ui::set_normal_frame_rect(gw, lpwndpl->rcNormalPosition);
        break;
    }
    return TRUE;
}

BOOL WINAPI GetClientRect(HWND hWnd, LPRECT lpRect)
{
    ui::window* w = from_handle(hWnd);
    if (!w || !lpRect)
        return FALSE;
    int width = 0, height = 0;
    if (gtk_widget_get_realized(w->client)) {
        width = gtk_widget_get_allocated_width(w->client);
        height = gtk_widget_get_allocated_height(w->client);
    } else {
        // Before the widget is realised it has no allocation to read. A default size that was
        // never set comes back as -1, and then the size requested for the dialog's control area is
        // used.
        gtk_window_get_default_size(GTK_WINDOW(w->toplevel), &width, &height);
        // The default size is the client area's.
        if ((width <= 0 || height <= 0) && w->fixed)
            gtk_widget_get_size_request(w->fixed, &width, &height);
    }
    *lpRect = RECT{0, 0, width, height};
    return TRUE;
}

BOOL WINAPI InvalidateRect(HWND hWnd, const RECT*, BOOL)
{
    ui::window* w = from_handle(hWnd);
    if (!w)
        return FALSE;
    // The rectangle is ignored and the whole client area is redrawn. This only queues the draw;
    // WM_PAINT follows later from on_client_draw.
    gtk_widget_queue_draw(w->client);
    return TRUE;
}

int WINAPI GetSystemMetrics(int nIndex)
{
    switch (nIndex) {
    case SM_CXICON:
    case SM_CYICON:
        return 32;
    case SM_CXSMICON:
    case SM_CYSMICON:
        return 16;
    case SM_CXSCREEN:
    case SM_CYSCREEN: {
        GdkDisplay* display = gdk_display_get_default();
        GdkMonitor* monitor = display ? gdk_display_get_primary_monitor(display) : nullptr;
        if (!monitor && display && gdk_display_get_n_monitors(display) > 0)
            monitor = gdk_display_get_monitor(display, 0);
        if (!monitor)
            return 0;
        GdkRectangle r;
        gdk_monitor_get_geometry(monitor, &r);
        return nIndex == SM_CXSCREEN ? r.width : r.height;
    }
    default:
        return 0;
    }
}

// ---- Painting ------------------------------------------------------------------

HDC WINAPI BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint)
{
    ui::window* w = from_handle(hWnd);
    if (!w || !lpPaint)
        return nullptr;
    *lpPaint = PAINTSTRUCT{};
    // Belongs to the caller until EndPaint deletes it, so each successful BeginPaint needs its
    // EndPaint. The update rectangle below is always the full client area.
    auto* dc = new ui::device_context{w->paint_cr, w, w->font};
    lpPaint->hdc = reinterpret_cast<HDC>(dc);
    RECT client;
    GetClientRect(hWnd, &client);
    lpPaint->rcPaint = client;
    return lpPaint->hdc;
}

BOOL WINAPI EndPaint(HWND, const PAINTSTRUCT* lpPaint)
{
    if (!lpPaint)
        return FALSE;
    delete reinterpret_cast<ui::device_context*>(lpPaint->hdc);
    return TRUE;
}

BOOL WINAPI DrawIcon(HDC hDC, int X, int Y, HICON hIcon)
{
    auto* dc = reinterpret_cast<ui::device_context*>(hDC);
    auto* icon = reinterpret_cast<ui::icon*>(hIcon);
    if (!dc || !icon || icon->images.empty())
        return FALSE;
    // A context without a cairo target draws nothing, but the call still counts as done.
    if (!dc->cr)
        return TRUE;
    const int size = GetSystemMetrics(SM_CXICON);
    // Starts from the largest image and settles on the first that is at least 32 wide: with widths
    // 16, 48 and 256 it takes 48 and scales down; with 16 and 24 it takes 24 and scales up.
    GdkPixbuf* best = icon->images.back();
    for (GdkPixbuf* p : icon->images)
        if (gdk_pixbuf_get_width(p) >= size) {
            best = p;
            break;
        }
    GdkPixbuf* scaled = gdk_pixbuf_scale_simple(best, size, size, GDK_INTERP_BILINEAR);
    cairo_save(dc->cr);
    gdk_cairo_set_source_pixbuf(dc->cr, scaled, X, Y);
    cairo_paint(dc->cr);
    cairo_restore(dc->cr);
    g_object_unref(scaled);
    return TRUE;
}

// ---- Icons -----------------------------------------------------------------------

namespace {

std::map<UINT, std::string>& icon_folders()
{
    // Built on first use, so a registration made during static initialisation works in whatever
    // order the files are initialised.
    static std::map<UINT, std::string> folders;
    return folders;
}

} // namespace

void ui::register_icon_resource(UINT id, const char* resource_folder)
{
    // Registering an id again replaces its folder, but an icon LoadIconW has already loaded for
    // that id stays the one it returns.
    icon_folders()[id] = resource_folder;
}

HICON WINAPI LoadIconW(HINSTANCE, LPCWSTR lpIconName)
{
    // Only numeric ids are supported; an icon asked for by a name string gives null.
    if (!IS_INTRESOURCE(lpIconName))
        return nullptr;
    const UINT id = static_cast<UINT>(reinterpret_cast<ULONG_PTR>(lpIconName));
    // Icons of the program's resources are shared and live as long as it.
    static std::map<UINT, ui::icon*> loaded;
    // A repeated load returns the same handle. Failures are not remembered, so an id registered
    // later can still be loaded.
    if (auto it = loaded.find(id); it != loaded.end())
        return reinterpret_cast<HICON>(it->second);
    auto folder = icon_folders().find(id);
    if (folder == icon_folders().end())
        return nullptr;
    std::string dir = folder->second;
    // The slash is needed because file names are appended directly to dir below.
    if (dir.empty() || dir.back() != '/')
        dir += '/';
    char** names = g_resources_enumerate_children(dir.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
    if (!names)
        return nullptr;
    auto* icon = new ui::icon;
    for (char** n = names; *n; ++n) {
        if (!g_str_has_suffix(*n, ".png"))
            continue;
        GdkPixbuf* p = gdk_pixbuf_new_from_resource((dir + *n).c_str(), nullptr);
        if (p)
            icon->images.push_back(p);
    }
    g_strfreev(names);
    // An icon without a single readable PNG counts as not found and is not cached.
    if (icon->images.empty()) {
        delete icon;
        return nullptr;
    }
    std::sort(icon->images.begin(), icon->images.end(), [](GdkPixbuf* a, GdkPixbuf* b) {
        return gdk_pixbuf_get_width(a) < gdk_pixbuf_get_width(b);
    });
    loaded[id] = icon;
    return reinterpret_cast<HICON>(icon);
}

void ui::update_menu_button_icon(window* w)
{
    if (!w->menu_button)
        return;
    // The small icon is preferred and the big one stands in; with neither, the button keeps the
    // image it has.
    ui::icon* i = w->small_icon ? w->small_icon : w->big_icon;
    if (!i || i->images.empty())
        return;
    const int size = 16;
    GdkPixbuf* best = i->images.back();
    for (GdkPixbuf* p : i->images)
        if (gdk_pixbuf_get_width(p) >= size) {
            best = p;
            break;
        }
    GdkPixbuf* scaled = gdk_pixbuf_scale_simple(best, size, size, GDK_INTERP_BILINEAR);
    gtk_button_set_image(GTK_BUTTON(w->menu_button), gtk_image_new_from_pixbuf(scaled));
    // The GtkImage holds its own reference to the scaled copy, so this one can go.
    g_object_unref(scaled);
}
