// HWND objects on GTK: the table of live windows, top-level windows with their
// title bars, destruction in the system's order, and message sending with
// the default answers.
#include "gtk/window_geometry.h"
#include "win/window_object.h"

#include "platform/win32/wide_text.h"

#include <afxwnd.h>

#include <algorithm>
#include <string>

namespace ui {
namespace {

std::vector<window*>& modal_stack()
{
    static std::vector<window*> stack;
    return stack;
}

gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer data)
{
    // The window manager's close request is the program's to answer.
    SendMessageW(to_handle(static_cast<window*>(data)), WM_CLOSE, 0, 0);
    return TRUE;
}

gboolean on_client_draw(GtkWidget*, cairo_t* cr, gpointer data)
{
    window* w = static_cast<window*>(data);
    w->paint_cr = cr;
    SendMessageW(to_handle(w), WM_PAINT, 0, 0);
    if (from_handle(to_handle(w)))
        w->paint_cr = nullptr;
    return FALSE; // children draw on top
}

gboolean on_key_press(GtkWidget*, GdkEventKey* event, gpointer data)
{
    // Escape cancels the dialog, as the dialog manager does. The window
    // takes it before the focused widget: a page whose scripts are busy
    // would never hand it back. Only the content may take it first (keys
    // typed ahead of it, a list open under a field), and only while its page
    // answers, so that Escape always closes.
    window* w = static_cast<window*>(data);
    // A hot-key control with the focus takes combinations first, the
    // window menu's and the mnemonics' among them.
    if (take_hot_key_control_key(w, event))
        return TRUE;
    if (event->keyval == GDK_KEY_Escape && !(w->content_takes_escape && w->content_takes_escape())) {
        SendMessageW(to_handle(static_cast<window*>(data)), WM_COMMAND, IDCANCEL, 0);
        return TRUE;
    }
    return FALSE;
}

handle_table<window>& table()
{
    static handle_table<window> windows;
    return windows;
}

} // namespace

const handle_table<window>& live_windows() { return table(); }

void add_live_window(window* w) { table().add(w); }

window* from_handle(HWND hwnd) { return table().find(hwnd); }

window* create_top_level(const std::wstring& caption, DWORD style, int client_cx, int client_cy, HWND owner)
{
    install_launch_wait_hooks();
    auto* w = new window;
    w->style = style;
    w->text = caption;
    table().add(w);

    const std::string title = win32::wide_to_utf8(caption);
    w->toplevel = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    g_object_ref_sink(w->toplevel);
    GtkWindow* gw = GTK_WINDOW(w->toplevel);
    gtk_window_set_title(gw, title.c_str());
    gtk_window_set_resizable(gw, (style & WS_THICKFRAME) != 0);
    // Every window of ours is a dialog: a screen reader says so, and reads
    // a dialog's texts that belong to no control (the About box's lines).
    atk_object_set_role(gtk_widget_get_accessible(w->toplevel), ATK_ROLE_DIALOG);
    if (window* o = from_handle(owner)) {
        gtk_window_set_transient_for(gw, GTK_WINDOW(o->toplevel));
        mark_as_dialog(gw);
    }

    if ((style & WS_CAPTION) == WS_CAPTION) {
        w->header = gtk_header_bar_new();
        gtk_header_bar_set_title(GTK_HEADER_BAR(w->header), title.c_str());
        gtk_header_bar_set_show_close_button(GTK_HEADER_BAR(w->header), (style & WS_SYSMENU) != 0);
        // A window menu has its own button in the title bar instead of the
        // plain icon.
        const bool menu_button = (style & WS_SYSMENU) && !(style & DS_MODALFRAME);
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
    g_signal_connect(w->toplevel, "key-press-event", G_CALLBACK(on_key_press), w);
    // WM_ACTIVATE as the window becomes the active one (has the keyboard) or
    // stops being it; the handle is looked up, as the window may be going.
    g_signal_connect(w->toplevel, "notify::is-active",
                     G_CALLBACK(+[](GObject* object, GParamSpec*, gpointer handle) {
                         const HWND h = static_cast<HWND>(handle);
                         if (from_handle(h))
                             SendMessageW(h, WM_ACTIVATE,
                                          gtk_window_is_active(GTK_WINDOW(object)) ? WA_ACTIVE : WA_INACTIVE, 0);
                     }),
                     to_handle(w));
    g_signal_connect(w->client, "draw", G_CALLBACK(on_client_draw), w);
    g_signal_connect_after(w->client, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t* cr, gpointer data) -> gboolean {
        paint_focus_rects(static_cast<window*>(data), cr);
        return FALSE;
    }), w);
    if (style & WS_SYSMENU)
        add_system_menu_button(w); // its keys, and the button made above
    return w;
}

void mark_as_dialog(GtkWindow* gw)
{
    gtk_window_set_type_hint(gw, GDK_WINDOW_TYPE_HINT_DIALOG);
    // The type alone leaves window managers (openbox, for one) offering
    // minimise and maximise; what the window allows is said outright.
    auto allow = +[](GtkWidget* widget, gpointer) {
        GdkWMFunction functions = GdkWMFunction(GDK_FUNC_MOVE | GDK_FUNC_CLOSE);
        if (gtk_window_get_resizable(GTK_WINDOW(widget)))
            functions = GdkWMFunction(functions | GDK_FUNC_RESIZE);
        GdkWindow* gdk = gtk_widget_get_window(widget);
        gdk_window_set_functions(gdk, functions);
        // Some (openbox) go by the buttons asked for only; a title bar of
        // the window's own (GTK's) has none of those anyway.
        if (!gtk_window_get_titlebar(GTK_WINDOW(widget)))
            gdk_window_set_decorations(gdk, GdkWMDecoration(GDK_DECOR_BORDER | GDK_DECOR_TITLE | GDK_DECOR_MENU));
    };
    if (gtk_widget_get_realized(GTK_WIDGET(gw)))
        allow(GTK_WIDGET(gw), nullptr);
    else
        g_signal_connect(gw, "realize", G_CALLBACK(allow), nullptr);
}

GtkWindow* active_owner()
{
    for (auto it = modal_stack().rbegin(); it != modal_stack().rend(); ++it)
        if (from_handle(to_handle(*it)))
            return GTK_WINDOW((*it)->toplevel);
    return nullptr;
}

void push_modal(window* w) { modal_stack().push_back(w); }

void pop_modal(window* w)
{
    auto& s = modal_stack();
    s.erase(std::remove(s.begin(), s.end(), w), s.end());
}

// Detaches and destroys; called by DestroyWindow.
static void destroy_window(window* w)
{
    w->destroying = true;
    HWND h = to_handle(w);
    SendMessageW(h, WM_DESTROY, 0, 0);
    // Controls go after their dialog has heard WM_DESTROY and before its
    // WM_NCDESTROY, as on Windows.
    while (window* live = from_handle(h)) {
        if (live->children.empty())
            break;
        window* child = live->children.back();
        if (child->destroying)
            break;
        destroy_window(child);
    }
    if (!from_handle(h))
        return;
    end_timers(w);
    SendMessageW(h, WM_NCDESTROY, 0, 0);
    pop_modal(w);
    table().remove(w);
    if (w->parent) {
        auto& siblings = w->parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), w), siblings.end());
        if (w->client) {
            g_signal_handlers_disconnect_by_data(w->client, w);
            gtk_widget_destroy(w->client);
        }
    }
    if (w->toplevel) {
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
    ui::window* w = from_handle(hWnd);
    if (!w)
        return 0;
    if (w->wnd)
        return AfxCallWndProc(w->wnd, hWnd, Msg, wParam, lParam);
    return DefWindowProcW(hWnd, Msg, wParam, lParam);
}
LRESULT WINAPI DefWindowProcW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    ui::window* w = from_handle(hWnd);
    if (!w)
        return 0;
    if (LRESULT result = 0; ui::default_control_message(w, Msg, wParam, lParam, &result))
        return result;
    switch (Msg) {
    case WM_CLOSE:
        DestroyWindow(hWnd);
        return 0;
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == SC_CLOSE)
            SendMessageW(hWnd, WM_CLOSE, 0, 0);
        return 0;
    case WM_SETICON: {
        HICON& slot = wParam == ICON_BIG ? w->big_icon : w->small_icon;
        const HICON previous = slot;
        slot = reinterpret_cast<HICON>(lParam);
        ui::set_window_icons(w);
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

BOOL WINAPI IsWindow(HWND hWnd) { return from_handle(hWnd) != nullptr; }

BOOL WINAPI DestroyWindow(HWND hWnd)
{
    ui::window* w = from_handle(hWnd);
    if (!w || w->destroying)
        return FALSE;
    ui::destroy_window(w);
    return TRUE;
}
