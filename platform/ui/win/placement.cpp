// Showing a window, its state and where it is: ShowWindow, the placement
// calls on the normal frame rectangle, centring, window and client
// rectangles, coordinate mapping and the screen's metrics.
#include "gtk/focus_when_mapped.h"
#include "gtk/monitor.h"
#include "gtk/window_geometry.h"
#include "win/placement_rules.h"
#include "win/window_object.h"
#include "desktop/keys/typed_ahead.h"

#include <afxwnd.h>

#include <vector>

namespace ui {
namespace {

// The origin of a widget's area in root-window coordinates.
bool widget_origin(GtkWidget* widget, int* x, int* y)
{
    GtkWidget* top = gtk_widget_get_toplevel(widget);
    GdkWindow* gdk = top ? gtk_widget_get_window(top) : nullptr;
    if (!gdk || !gtk_widget_get_realized(widget))
        return false;
    int dx = 0, dy = 0, ox = 0, oy = 0;
    if (!gtk_widget_translate_coordinates(widget, top, 0, 0, &dx, &dy))
        return false;
    gdk_window_get_origin(gdk, &ox, &oy);
    *x = ox + dx;
    *y = oy + dy;
    return true;
}

bool client_origin(window* w, int* x, int* y)
{
    if (w->client && widget_origin(w->client, x, y))
        return true;
    if (w->parent && client_origin(w->parent, x, y)) {
        *x += w->rect.left;
        *y += w->rect.top;
        return true;
    }
    return false;
}

// Adds (sign 1) or takes away (sign -1) the client area's screen origin.
BOOL shift_by_client_origin(HWND hWnd, LPPOINT lpPoint, int sign)
{
    window* w = from_handle(hWnd);
    int x = 0, y = 0;
    if (!w || !lpPoint || !client_origin(w, &x, &y))
        return FALSE;
    lpPoint->x += sign * x;
    lpPoint->y += sign * y;
    return TRUE;
}

// The size of w's whole frame as its template makes it, title bar included.
SIZE template_frame_size(window* w)
{
    int width = 0, height = 0;
    gtk_window_get_default_size(GTK_WINDOW(w->toplevel), &width, &height);
    if (width <= 0 || height <= 0) {
        // A fixed-size dialog takes the size its contents ask for.
        GtkRequisition natural{0, 0};
        gtk_widget_get_preferred_size(w->toplevel, nullptr, &natural);
        width = natural.width;
        height = natural.height;
    } else if (w->header && gtk_widget_get_visible(w->header)) {
        // The default size leaves out the title bar.
        int header_height = 0;
        gtk_widget_get_preferred_height(w->header, nullptr, &header_height);
        height += header_height;
    }
    return SIZE{width, height};
}

std::vector<RECT> monitor_work_areas()
{
    std::vector<RECT> areas;
    GdkDisplay* display = gdk_display_get_default();
    const int n = display ? gdk_display_get_n_monitors(display) : 0;
    for (int i = 0; i < n; ++i) {
        GdkRectangle a{0, 0, 0, 0};
        gdk_monitor_get_workarea(gdk_display_get_monitor(display, i), &a);
        areas.push_back(RECT{a.x, a.y, a.x + a.width, a.y + a.height});
    }
    return areas;
}

// A normal rectangle as the window can take it: in sight on a monitor
// there is now, and large enough to show what is in it. A fixed-size dialog
// is its template's size; one the user may resize may be smaller, down to
// half its template's client area each way, but never so small that only
// its title bar is left.
RECT usable_normal_rect(window* w, const RECT& wanted)
{
    SIZE minimum = template_frame_size(w);
    if (gtk_window_get_resizable(GTK_WINDOW(w->toplevel))) {
        int client_cx = 0, client_cy = 0;
        gtk_window_get_default_size(GTK_WINDOW(w->toplevel), &client_cx, &client_cy);
        minimum.cx -= client_cx - client_cx / 2;
        minimum.cy -= client_cy - client_cy / 2;
    }
    return fit_to_work_areas(wanted, monitor_work_areas(), minimum);
}

} // namespace

void center_window(window* w, HWND owner)
{
    const SIZE size = template_frame_size(w);
    const int width = size.cx, height = size.cy;
    GdkRectangle area{0, 0, 0, 0};
    RECT frame{};
    if (window* o = from_handle(owner);
        o && gtk_widget_get_visible(o->toplevel) && get_normal_frame_rect(GTK_WINDOW(o->toplevel), &frame)) {
        // Over the owner's whole frame, its title bar included.
        area = {frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top};
    } else {
        GdkMonitor* monitor = primary_monitor();
        if (!monitor)
            return;
        gdk_monitor_get_workarea(monitor, &area);
    }
    gtk_window_move(GTK_WINDOW(w->toplevel), area.x + (area.width - width) / 2,
                    area.y + (area.height - height) / 2);
}

} // namespace ui

using ui::from_handle;

BOOL WINAPI IsIconic(HWND hWnd)
{
    ui::window* w = from_handle(hWnd);
    if (!w || !w->toplevel)
        return FALSE;
    GdkWindow* gdk = gtk_widget_get_window(w->toplevel);
    return gdk && (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_ICONIFIED) != 0;
}

BOOL WINAPI IsWindowVisible(HWND hWnd)
{
    ui::window* w = from_handle(hWnd);
    return w && w->toplevel && gtk_widget_get_visible(w->toplevel);
}

BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow)
{
    ui::window* w = from_handle(hWnd);
    if (!w)
        return FALSE;
    const BOOL was_visible = gtk_widget_get_visible(w->toplevel);
    if (nCmdShow == SW_HIDE) {
        if (was_visible)
            SendMessageW(hWnd, WM_SHOWWINDOW, FALSE, 0);
        if ((w = from_handle(hWnd))) {
            ui::note_normal_frame_rect(GTK_WINDOW(w->toplevel));
            gtk_widget_hide(w->toplevel);
        }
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
    if (!was_visible && nCmdShow != SW_SHOWMINIMIZED && nCmdShow != SW_MINIMIZE)
        ui::focus_once_mapped(GTK_WINDOW(w->toplevel));
    gtk_widget_show(w->toplevel);
    // The keys typed while this program started, if zembra-start held them.
    if (!was_visible)
        desktop::keys::offer_window_for_typed_ahead(w->toplevel);
    return was_visible;
}

BOOL WINAPI GetWindowPlacement(HWND hWnd, WINDOWPLACEMENT* lpwndpl)
{
    ui::window* w = from_handle(hWnd);
    if (!w || !lpwndpl || lpwndpl->length != sizeof(WINDOWPLACEMENT)) {
        SetLastError(w ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Where the compositor alone places windows there is no rectangle to
    // report: one made up would be stored and restored wrongly next time.
    if (!ui::has_screen_position(GTK_WINDOW(w->toplevel))) {
        SetLastError(ERROR_NOT_SUPPORTED);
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
    // The compositor places the window; it opens where that puts it.
    if (!ui::has_screen_position(gw)) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    // As the system does, a placement never puts the window out of sight.
    const RECT normal = ui::usable_normal_rect(w, lpwndpl->rcNormalPosition);
    switch (lpwndpl->showCmd) {
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
        ui::set_normal_frame_rect(gw, normal);
        gtk_window_iconify(gw);
        break;
    case SW_SHOWMAXIMIZED:
        ui::set_normal_frame_rect(gw, normal);
        gtk_window_maximize(gw);
        break;
    case SW_HIDE:
        ui::set_normal_frame_rect(gw, normal);
        if (gtk_widget_get_visible(w->toplevel))
            ShowWindow(hWnd, SW_HIDE);
        break;
    default:
        gtk_window_deiconify(gw);
        gtk_window_unmaximize(gw);
        ui::set_normal_frame_rect(gw, normal);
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
        gtk_window_get_default_size(GTK_WINDOW(w->toplevel), &width, &height);
        // The default size is the client area's.
        if ((width <= 0 || height <= 0) && w->fixed)
            gtk_widget_get_size_request(w->fixed, &width, &height);
    }
    *lpRect = RECT{0, 0, width, height};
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
        GdkMonitor* monitor = ui::primary_monitor();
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

BOOL WINAPI GetWindowRect(HWND hWnd, LPRECT lpRect)
{
    ui::window* w = from_handle(hWnd);
    if (!w || !lpRect)
        return FALSE;
    if (w->parent) {
        int x = 0, y = 0;
        if (!ui::client_origin(w, &x, &y))
            return FALSE;
        const int cx = gtk_widget_get_realized(w->client) ? gtk_widget_get_allocated_width(w->client)
                                                          : w->rect.right - w->rect.left;
        const int cy = gtk_widget_get_realized(w->client) ? gtk_widget_get_allocated_height(w->client)
                                                          : w->rect.bottom - w->rect.top;
        *lpRect = RECT{x, y, x + cx, y + cy};
        return TRUE;
    }
    GdkWindow* gdk = w->toplevel ? gtk_widget_get_window(w->toplevel) : nullptr;
    if (!gdk)
        return FALSE;
    GdkRectangle r;
    gdk_window_get_frame_extents(gdk, &r);
    *lpRect = RECT{r.x, r.y, r.x + r.width, r.y + r.height};
    return TRUE;
}

BOOL WINAPI ClientToScreen(HWND hWnd, LPPOINT lpPoint) { return ui::shift_by_client_origin(hWnd, lpPoint, 1); }

BOOL WINAPI ScreenToClient(HWND hWnd, LPPOINT lpPoint) { return ui::shift_by_client_origin(hWnd, lpPoint, -1); }

BOOL WINAPI SetRectEmpty(LPRECT lprc)
{
    if (!lprc)
        return FALSE;
    *lprc = RECT{0, 0, 0, 0};
    return TRUE;
}

BOOL WINAPI InflateRect(LPRECT lprc, int dx, int dy)
{
    if (!lprc)
        return FALSE;
    lprc->left -= dx;
    lprc->top -= dy;
    lprc->right += dx;
    lprc->bottom += dy;
    return TRUE;
}
