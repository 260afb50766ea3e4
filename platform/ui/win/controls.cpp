// A dialog's controls as child windows of the layer: static text and icons
// drawn by the layer, push buttons as GTK buttons, hot-key controls
// (win/hot_key_control.cpp) as read-only entries. Each control is an HWND
// with its id, text, style and font; its mouse, keyboard and focus events
// become the messages a Windows control gets.
#include "gtk/accessible_focus.h"
#include "gtk/dialog_units.h"
#include "text/mnemonic.h"
#include "win/static_widget.h"
#include "win/sys_colors.h"
#include "win/window_object.h"
#include "platform/win32/translation.h"
#include "platform/win32/wide_text.h"

#include <afxdlg.h>
#include <afxstatic.h>
#include <afxwnd.h>
#include <ui_resources.h>

#include <algorithm>
#include <cstring>

namespace ui {
namespace {

// Truncates towards zero and keeps the low 16 bits of each coordinate, x in the low word and y in
// the high one. A negative value survives: -3.7 becomes -3, is stored as 0xFFFD and reads back as
// -3 when the receiver takes the word as a signed short.
LPARAM point_lparam(double x, double y)
{
    return MAKELPARAM(static_cast<WORD>(static_cast<short>(x)), static_cast<WORD>(static_cast<short>(y)));
}

// Looks the colour up for the widget's present state, so an insensitive control gets the theme's
// dimmed text.
COLORREF theme_text_color(GtkWidget* widget)
{
    GdkRGBA rgba{0, 0, 0, 1};
    GtkStyleContext* style = gtk_widget_get_style_context(widget);
    gtk_style_context_get_color(style, gtk_style_context_get_state(style), &rgba);
    // Clamping comes before the cast so that a value outside 0 to 1 cannot wrap round in a byte;
    // the added 0.5 rounds, so 0.5 gives 128.
    auto channel = [](double v) { return static_cast<BYTE>(std::clamp(v, 0.0, 1.0) * 255.0 + 0.5); };
    return RGB(channel(rgba.red), channel(rgba.green), channel(rgba.blue));
}

// Paints a static the way its window procedure would, with a device context on the stack. The HDC
// is that object's address, so it is valid only until this function returns, and a handler must
// not keep it.
gboolean on_static_draw(GtkWidget* widget, cairo_t* cr, gpointer data)
{
    window* w = static_cast<window*>(data);
    // Taken first, since w cannot be asked for its handle once a message handler has destroyed it.
    const HWND h = to_handle(w);
    const DWORD kind = w->style & SS_TYPEMASK;
    device_context dc{cr, w, w->font, theme_text_color(widget), TRANSPARENT};
    const HDC hdc = reinterpret_cast<HDC>(&dc);
    // Every static asks its dialog for its colours; a null brush means the
    // defaults, whatever the handler selected meanwhile.
    const LRESULT brush = w->parent ? SendMessageW(to_handle(w->parent), WM_CTLCOLORSTATIC,
                                                   reinterpret_cast<WPARAM>(hdc), reinterpret_cast<LPARAM>(h))
                                    : 0;
    // The dialog may have destroyed the control while answering; from here on w is used only if
    // its handle still resolves.
    if (!from_handle(h))
        return TRUE;
    if (!brush) {
        dc.font = w->font;
        dc.text_color = theme_text_color(widget);
    } else if (dc.bk_mode == TRANSPARENT) {
        // A colour the program chose for the light dialog face of Windows
        // (a visited link's purple) can be unreadable on a dark theme's: it
        // is moved towards the theme's text until it reads at 4.5:1.
        dc.text_color = readable_on(dc.text_color, GetSysColor(COLOR_BTNFACE), 4.5);
    }
    // The text kinds are left, centre and right, 0 to 2, just below SS_ICON at 3. Kinds above that
    // draw nothing of their own, only focus rectangles.
    if (kind == SS_ICON) {
        if (w->image)
            DrawIcon(hdc, 0, 0, w->image);
    } else if (kind <= SS_RIGHT) {
        RECT r{0, 0, gtk_widget_get_allocated_width(widget), gtk_widget_get_allocated_height(widget)};
        UINT format = DT_WORDBREAK | (kind == SS_CENTER ? DT_CENTER : kind == SS_RIGHT ? DT_RIGHT : DT_LEFT);
        if (w->style & SS_NOPREFIX)
            format |= DT_NOPREFIX;
        DrawTextW(hdc, w->text.c_str(), -1, &r, format);
    }
    // Drawn last so that the marks lie over the text or icon. The list is what DrawFocusRect has
    // switched on for this window.
    paint_focus_rects(w, cr);
    return TRUE;
}

// Mouse messages go to the control only when it claims the point
// (WM_NCHITTEST); a plain static lets them through to the dialog.
bool hit_client(window* w, double x_root, double y_root)
{
    // The point is in screen coordinates, as WM_NCHITTEST wants. The handle is looked up again
    // after the send because the handler may destroy the window; a true result therefore also
    // tells the caller that w still exists.
    const HWND h = to_handle(w);
    const LRESULT hit = SendMessageW(h, WM_NCHITTEST, 0, point_lparam(x_root, y_root));
    return from_handle(h) && hit != HTTRANSPARENT && hit != HTNOWHERE && hit != HTERROR;
}

// Serves both press and release. FALSE hands the event on to the dialog; TRUE ends it here. The
// press only moves the focus, and the release does the work.
gboolean on_static_button(GtkWidget* widget, GdkEventButton* event, gpointer data)
{
    window* w = static_cast<window*>(data);
    const HWND h = to_handle(w);
    if (event->button != 1 || !hit_client(w, event->x_root, event->y_root))
        return FALSE;
    if (event->type == GDK_BUTTON_PRESS) {
        if (gtk_widget_get_can_focus(widget))
            gtk_widget_grab_focus(widget);
        return TRUE;
    }
    // GDK reports a double click as an extra event besides the ordinary presses and releases; it
    // is swallowed so that it does not count as another click.
    if (event->type != GDK_BUTTON_RELEASE)
        return TRUE;
    // Released over the control, as the message goes to the window under
    // the pointer.
    if (event->x < 0 || event->y < 0 || event->x >= gtk_widget_get_allocated_width(widget) ||
        event->y >= gtk_widget_get_allocated_height(widget))
        return TRUE;
    // Client coordinates this time, unlike the hit test above. The handler may destroy the
    // control, so nothing touches w afterwards.
    SendMessageW(h, WM_LBUTTONUP, 0, point_lparam(event->x, event->y));
    return TRUE;
}

void set_cursor_over(window* w, double x_root, double y_root)
{
    const HWND h = to_handle(w);
    if (!hit_client(w, x_root, y_root)) {
        if (GdkWindow* gdk = gtk_widget_get_window(w->client))
            gdk_window_set_cursor(gdk, nullptr);
        return;
    }
    // WM_SETCURSOR carries the hit code in the low word of lParam and the mouse message in the
    // high word, so the code itself is needed here and not just hit_client's yes or no.
    const LRESULT hit = SendMessageW(h, WM_NCHITTEST, 0, point_lparam(x_root, y_root));
    if (from_handle(h))
        SendMessageW(h, WM_SETCURSOR, reinterpret_cast<WPARAM>(h), MAKELPARAM(hit, WM_MOUSEMOVE));
}

gboolean on_static_crossing(GtkWidget*, GdkEventCrossing* event, gpointer data)
{
    if (event->type == GDK_ENTER_NOTIFY)
        set_cursor_over(static_cast<window*>(data), event->x_root, event->y_root);
    return FALSE;
}

// Asks again at each move, because a control may answer the hit test differently from one point to
// another, as over a link inside plain text.
gboolean on_static_motion(GtkWidget*, GdkEventMotion* event, gpointer data)
{
    set_cursor_over(static_cast<window*>(data), event->x_root, event->y_root);
    return FALSE;
}

// Connected to both focus signals, with event->in telling them apart. wParam is 0, so a handler
// does not learn which window had or gets the focus. FALSE lets GTK do its own focus work as well.
gboolean on_control_focus(GtkWidget*, GdkEventFocus* event, gpointer data)
{
    SendMessageW(to_handle(static_cast<window*>(data)), event->in ? WM_SETFOCUS : WM_KILLFOCUS, 0, 0);
    return FALSE;
}

// Offers a key to the focused static. FALSE passes it on to the dialog, which is how shortcuts
// with Ctrl or Alt keep working while a static has the focus.
gboolean on_static_key(GtkWidget*, GdkEventKey* event, gpointer data)
{
    window* w = static_cast<window*>(data);
    const HWND h = to_handle(w);
    if (event->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK))
        return FALSE;
    switch (event->keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
        // Enter follows a focused link, as in a browser, by what a click
        // does; elsewhere it is the dialog's default button.
        if (!is_link_control(h))
            return FALSE;
        SendMessageW(h, WM_LBUTTONUP, 0, 0);
        return TRUE;
    case GDK_KEY_Escape:
    case GDK_KEY_Tab:
    case GDK_KEY_ISO_Left_Tab:
        return FALSE; // the dialog's keys: default button, cancel, next control
    default:
        break;
    }
    // Keys without a character, such as the arrows, give 0. A character above 0xFFFF, such as
    // U+1F600, does not fit the single UTF-16 unit sent with WM_CHAR.
    const gunichar c = gdk_keyval_to_unicode(event->keyval);
    if (!c || c > 0xFFFF)
        return FALSE;
    // Characters go only to a control that asks for them. The default answer for a static is
    // DLGC_STATIC alone, so a plain one leaves its keys to the dialog.
    const LRESULT code = SendMessageW(h, WM_GETDLGCODE, 0, 0);
    if (!from_handle(h) || !(code & DLGC_WANTCHARS))
        return FALSE;
    // The low word is the repeat count, the high word the hardware key code.
    SendMessageW(h, WM_CHAR, c, MAKELPARAM(1, event->hardware_keycode));
    return TRUE;
}

// GTK emits this signal for a mouse click and for activation by keyboard alike, so the dialog gets
// the same WM_COMMAND for both. The handler may close the dialog; w is not used after the send.
void on_button_clicked(GtkButton*, gpointer data)
{
    window* w = static_cast<window*>(data);
    if (w->parent)
        SendMessageW(to_handle(w->parent), WM_COMMAND, MAKEWPARAM(w->id, BN_CLICKED), reinterpret_cast<LPARAM>(to_handle(w)));
}


// Makes one control from its template item and places it in the dialog. The dialog's font, fixed
// container and toplevel must be set before, as create_dialog_items does.
window* make_control(window* dialog, const dialog_item_template& item, const base_units& bu)
{
    auto* w = new window;
    w->parent = dialog;
    w->id = item.id;
    w->style = item.style;
    w->class_name = item.class_name ? item.class_name : L"";
    // Borrowed from the dialog, whose owns_font decides about deleting it.
    w->font = dialog->font;
    // Position and size are converted separately, so controls with the same cx get the same pixel
    // width wherever they start.
    w->rect.left = dialog_units_to_pixels_x(item.x, bu);
    w->rect.top = dialog_units_to_pixels_y(item.y, bu);
    w->rect.right = w->rect.left + dialog_units_to_pixels_x(item.cx, bu);
    w->rect.bottom = w->rect.top + dialog_units_to_pixels_y(item.cy, bu);
    // The class is tested first because the low style bits mean other things elsewhere: 3 is
    // SS_ICON for a static but BS_AUTOCHECKBOX for a button.
    const bool image = is_static(w) && (item.style & SS_TYPEMASK) == SS_ICON;
    if (image) {
        // A value below 0x10000 is a resource number, not a pointer to text. An icon given by name
        // gets no image, and on_static_draw then leaves its area empty.
        if (IS_INTRESOURCE(item.text))
            w->image = LoadIconW(nullptr, item.text);
        // An icon static takes the size of the icon.
        w->rect.right = w->rect.left + GetSystemMetrics(SM_CXICON);
        w->rect.bottom = w->rect.top + GetSystemMetrics(SM_CYICON);
    } else if (item.text && !IS_INTRESOURCE(item.text)) {
        // Templates are written in English; the user reads them in the
        // language the catalogue has.
        w->text = win32::translate(item.text);
    }

    if (is_static(w)) {
        w->client = static_widget_new(to_handle(w));
        // GDK delivers only the kinds of event a widget has asked for; without this mask the
        // handlers connected below could stay silent.
        gtk_widget_add_events(w->client, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_ENTER_NOTIFY_MASK |
                                             GDK_POINTER_MOTION_MASK | GDK_KEY_PRESS_MASK | GDK_FOCUS_CHANGE_MASK);
        g_signal_connect(w->client, "draw", G_CALLBACK(on_static_draw), w);
        g_signal_connect(w->client, "button-press-event", G_CALLBACK(on_static_button), w);
        g_signal_connect(w->client, "button-release-event", G_CALLBACK(on_static_button), w);
        g_signal_connect(w->client, "enter-notify-event", G_CALLBACK(on_static_crossing), w);
        g_signal_connect(w->client, "motion-notify-event", G_CALLBACK(on_static_motion), w);
        g_signal_connect(w->client, "key-press-event", G_CALLBACK(on_static_key), w);
    } else if (is_hot_key_control(w)) {
        // Has to leave w->client set, since the common steps below use it for each kind of
        // control.
        hot_key_widget_new(w);
    } else {
        // Whatever is neither static nor hot-key control becomes a push button. GTK marks the
        // access key with an underscore where the template has an ampersand, hence the conversion.
        w->client = gtk_button_new_with_mnemonic(mnemonic_to_gtk(w->text).c_str());
        g_signal_connect(w->client, "clicked", G_CALLBACK(on_button_clicked), w);
        // A GTK button can take the focus by default, so one without WS_TABSTOP must have that
        // switched off or Tab would stop at it.
        gtk_widget_set_can_focus(w->client, (item.style & WS_TABSTOP) != 0);
    }
    g_signal_connect(w->client, "focus-in-event", G_CALLBACK(on_control_focus), w);
    g_signal_connect(w->client, "focus-out-event", G_CALLBACK(on_control_focus), w);
    report_focus_once(w->client);
    gtk_widget_set_size_request(w->client, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top);
    gtk_fixed_put(GTK_FIXED(dialog->fixed), w->client, w->rect.left, w->rect.top);
    // A control without WS_VISIBLE stays hidden but is still added to the children, so GetDlgItem
    // finds it.
    if (item.style & WS_VISIBLE)
        gtk_widget_show(w->client);
    // Must run before w joins the children: back() is then the control just ahead of it in the
    // template, which serves as its label.
    if (is_hot_key_control(w) && !dialog->children.empty())
        label_hot_key_control(w, dialog->children.back());
    // The low four bits hold the button type. GTK wants a widget marked as able to be the default
    // before the window is given it.
    if (!is_static(w) && !is_hot_key_control(w) && (item.style & 0x0F) == BS_DEFPUSHBUTTON) {
        gtk_widget_set_can_default(w->client, TRUE);
        gtk_window_set_default(GTK_WINDOW(dialog->toplevel), w->client);
    }

    // Children stay in template order, on which focus_first_tabstop and the label lookup above
    // depend.
    dialog->children.push_back(w);
    add_live_window(w);
    return w;
}

} // namespace

// An exact comparison, case included, so templates must spell the class this way.
bool is_static(const window* w) { return w->class_name == L"Static"; }

// The font comes first because each control copies it from the dialog, then the container, then
// the controls in template order. A template without items sets only the font.
void create_dialog_items(window* dialog, const dialog_template* t, const base_units& bu)
{
    dialog->font = create_template_font(t->font_face ? t->font_face : L"MS Shell Dlg", t->point_size ? t->point_size : 8,
                                        t->weight, t->italic);
    // Tells release_window_parts to delete this font with the dialog.
    dialog->owns_font = dialog->font != nullptr;
    if (!t->items || t->item_count == 0)
        return;
    dialog->fixed = gtk_fixed_new();
    if (!gtk_window_get_resizable(GTK_WINDOW(dialog->toplevel))) {
        // A fixed-size dialog is exactly its template's client area below
        // the title bar.
        gtk_widget_set_size_request(dialog->fixed, dialog_units_to_pixels_x(t->cx, bu),
                                    dialog_units_to_pixels_y(t->cy, bu));
        // -1 clears any default size, so the window takes its size from the request above.
        gtk_window_set_default_size(GTK_WINDOW(dialog->toplevel), -1, -1);
    }
    gtk_box_pack_start(GTK_BOX(dialog->client), dialog->fixed, TRUE, TRUE, 0);
    gtk_widget_show(dialog->fixed);
    for (std::size_t i = 0; i < t->item_count; ++i)
        make_control(dialog, t->items[i], bu);
}

// WS_TABSTOP alone is not enough: a static may carry the style while its widget cannot take the
// focus. If no control qualifies, the focus stays where it is.
void focus_first_tabstop(window* dialog)
{
    for (window* c : dialog->children)
        if ((c->style & WS_TABSTOP) && gtk_widget_get_can_focus(c->client)) {
            gtk_widget_grab_focus(c->client);
            return;
        }
}

// Deletes the font only through the window that owns it, since controls share their dialog's. The
// pointer is cleared either way, so no stale font is left behind.
void release_window_parts(window* w)
{
    release_menu(w->system_menu);
    w->system_menu = nullptr;
    if (w->owns_font && w->font)
        DeleteObject(w->font);
    w->font = nullptr;
}

// Answers what a window's own handler left over. True means handled, with the answer in result;
// false means the message is unknown here and result is 0 unless the hot-key code changed it.
bool default_control_message(window* w, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    *result = 0;
    switch (msg) {
    case WM_GETFONT:
        *result = reinterpret_cast<LRESULT>(w->font);
        return true;
    case WM_SETFONT:
        w->font = reinterpret_cast<HFONT>(wParam);
        // A nonzero lParam asks for an immediate redraw; otherwise the new font shows at the next
        // one.
        if (lParam && w->client)
            gtk_widget_queue_draw(w->client);
        return true;
    case WM_CTLCOLOR:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
        return true; // no brush: the default colours
    default:
        break;
    }
    // What follows is for controls; a dialog itself has no parent and stops here.
    if (!w->parent)
        return false;
    // The hot-key control goes first so that it can override the general answers below.
    if (is_hot_key_control(w) && hot_key_control_message(w, msg, wParam, lParam, result))
        return true;
    switch (msg) {
    // This is what makes hit_client refuse a plain static, letting clicks through to the dialog,
    // while SS_NOTIFY makes the control claim them.
    case WM_NCHITTEST:
        *result = is_static(w) && !(w->style & SS_NOTIFY) ? HTTRANSPARENT : HTCLIENT;
        return true;
    case WM_GETDLGCODE:
        if (is_static(w))
            *result = DLGC_STATIC;
        else
            *result = DLGC_BUTTON | ((w->style & 0x0F) == BS_DEFPUSHBUTTON ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
        return true;
    case WM_SETCURSOR:
        // The class cursor: the ordinary arrow.
        if (GdkWindow* gdk = gtk_widget_get_window(w->client))
            gdk_window_set_cursor(gdk, nullptr);
        return true;
    default:
        return false;
    }
}

} // namespace ui

using ui::from_handle;
using ui::to_handle;

// Searches direct children in template order, so the first of several controls with one id is
// returned. Ids are stored unsigned and compared as int, so -1 matches 0xFFFFFFFF.
HWND WINAPI GetDlgItem(HWND hDlg, int nIDDlgItem)
{
    if (ui::window* w = from_handle(hDlg))
        for (ui::window* c : w->children)
            if (static_cast<int>(c->id) == nIDDlgItem || (nIDDlgItem < 0 && c->id == static_cast<UINT>(nIDDlgItem)))
                return to_handle(c);
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
}

int WINAPI GetDlgCtrlID(HWND hWnd)
{
    ui::window* w = from_handle(hWnd);
    return w && w->parent ? static_cast<int>(w->id) : 0;
}

HWND WINAPI GetParent(HWND hWnd)
{
    ui::window* w = from_handle(hWnd);
    return w && w->parent ? to_handle(w->parent) : nullptr;
}

// Copies at most nMaxCount - 1 characters and always ends them with a zero once the buffer is
// accepted: "Cancel" with room for 4 gives "Can" and returns 3. The buffer is checked first
// because a dead window still gets an empty string written.
int WINAPI GetWindowTextW(HWND hWnd, LPWSTR lpString, int nMaxCount)
{
    ui::window* w = from_handle(hWnd);
    if (!lpString || nMaxCount <= 0)
        return 0;
    if (!w) {
        lpString[0] = L'\0';
        return 0;
    }
    const int n = std::min<int>(static_cast<int>(w->text.size()), nMaxCount - 1);
    std::copy_n(w->text.data(), n, lpString);
    lpString[n] = L'\0';
    return n;
}

// Leaves out the ending zero, so a buffer for GetWindowTextW needs one more.
int WINAPI GetWindowTextLengthW(HWND hWnd)
{
    ui::window* w = from_handle(hWnd);
    return w ? static_cast<int>(w->text.size()) : 0;
}

// A result of 0 may also be a real style or id, so it does not prove failure.
LONG WINAPI GetWindowLongW(HWND hWnd, int nIndex)
{
    ui::window* w = from_handle(hWnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    switch (nIndex) {
    case GWL_STYLE:
        return static_cast<LONG>(w->style);
    case GWL_ID:
        return static_cast<LONG>(w->id);
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
}

// Finds the control whose widget has the keyboard now. GTK reports no focus inside an inactive
// window, so the result is null while another program is in front; dialogs themselves are left out
// by the parent test.
HWND WINAPI GetFocus(void)
{
    for (ui::window* c : ui::live_windows())
        if (c->parent && c->client && gtk_widget_has_focus(c->client))
            return to_handle(c);
    return nullptr;
}

// Reads the old focus before moving it. Null means either a bad handle or that no control had the
// focus. For a top-level window it brings the window forward and leaves the choice of control to
// GTK.
HWND WINAPI SetFocus(HWND hWnd)
{
    const HWND previous = GetFocus();
    ui::window* w = from_handle(hWnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    if (w->parent)
        gtk_widget_grab_focus(w->client);
    else if (w->toplevel)
        gtk_window_present(GTK_WINDOW(w->toplevel));
    return previous;
}
