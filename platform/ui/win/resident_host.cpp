// The resident host's dialogs: made hidden, shown on request, all closed when
// the host ends.
#include "win/resident_host.h"
#include "win/host_hot_key.h"
#include "win/window_object.h"
#include "win/attached.h"
#include "gtk/focus_when_mapped.h"
#include "desktop/host/resident_host.h"
#include "desktop/keys/typed_ahead.h"
#include "desktop/selection/selection_text.h"

#include "desktop/instance/instance_link.h"

#include <gdk/gdkwayland.h>
#include <gdk/gdkx.h>

#include <afxdlg.h>
#include <afxwinapp.h>

#include <utility>
#include <vector>

#include <malloc.h>

namespace ui {
namespace {

namespace host = desktop::host;

// Long enough for a prepared page to have loaded.
constexpr guint idle_trim_after_s = 2;

// What a dialog made hidden keeps until it is asked for.
struct held_window {
    bool hidden = false;
    std::function<void()> before_showing; // on_held_showing()
};
constexpr char held_name[] = "zembra-held-window";

held_window* held_of(const window* w) { return attached_if_any<held_window>(w->toplevel, held_name); }

// The window to bring forward for a request to an instance whose dialog is
// already on the screen: the innermost modal one, or the main window.
GtkWindow* shown_dialog()
{
    if (GtkWindow* top = active_owner(); top && gtk_widget_get_visible(GTK_WIDGET(top)))
        return top;
    CWnd* main = AfxGetMainWnd();
    window* w = main ? from_handle(main->m_hWnd) : nullptr;
    return w && w->toplevel && gtk_widget_get_visible(w->toplevel) ? GTK_WINDOW(w->toplevel) : nullptr;
}

// Gives a window about to show the request's start-up id: the X11 window
// manager reads its time as the time of the person's request, and a
// Wayland compositor takes an activation token only with the focus
// request that follows.
void carry_startup_id(GtkWindow* top, const std::string& startup_id)
{
    if (startup_id.empty())
        return;
    gtk_window_set_startup_id(top, startup_id.c_str());
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(top));
    if (GDK_IS_WAYLAND_DISPLAY(display))
        gdk_wayland_display_set_startup_notification_id(display, startup_id.c_str());
}

} // namespace

bool resident_host()
{
    return host::resident();
}

bool hold_until_asked(window* w)
{
    CWnd* main = AfxGetMainWnd();
    if (!host::resident() || !main || !w->wnd || w->wnd != main || w->parent)
        return false;
    if (host::dialog_asked_for()) {
        // Asked for before this dialog was made: it shows as it is made.
        carry_startup_id(GTK_WINDOW(w->toplevel), host::answer_request());
        return false;
    }
    attached<held_window>(w->toplevel, held_name).hidden = true;
    // The profile is the application's by now; a key written into it by
    // hand since the last dialog is taken up.
    register_host_hot_key();
    // Once the prepared page has loaded, what the process freed making it
    // goes back to the system: a host sits idle far longer than it works.
    g_timeout_add_seconds(idle_trim_after_s, +[](gpointer) {
        // The desktop's handler for web links is looked up once while idle:
        // GIO then keeps its desktop entries (and a watch on their folders)
        // for the host's life, and the first search does not pay for them.
        static bool launcher_known = false;
        if (!launcher_known) {
            launcher_known = true;
            if (GAppInfo* app = g_app_info_get_default_for_type("x-scheme-handler/https", FALSE))
                g_object_unref(app);
        }
        malloc_trim(0);
        return G_SOURCE_REMOVE;
    }, nullptr);
    return true;
}

namespace {

void realize_tree(GtkWidget* widget, gpointer)
{
    if (!gtk_widget_get_visible(widget))
        return;
    gtk_widget_realize(widget);
    if (GTK_IS_CONTAINER(widget))
        gtk_container_forall(GTK_CONTAINER(widget), realize_tree, nullptr);
}

} // namespace

void realize_held_window(window* w)
{
    if (!held_hidden(w) || gtk_widget_get_realized(w->toplevel))
        return;
    // Realizing the top level gives the tree its size; the rest realizes
    // each widget under it.
    gtk_widget_realize(w->toplevel);
    gtk_container_forall(GTK_CONTAINER(w->toplevel), realize_tree, nullptr);
}

bool held_hidden(const window* w)
{
    const held_window* held = held_of(w);
    return held && held->hidden;
}

void on_held_showing(window* w, std::function<void()> before)
{
    if (held_window* held = held_of(w))
        held->before_showing = std::move(before);
}

namespace {

// Brings a window to the front with the keyboard, as of the user's request:
// at the time its start-up id names, or else now. (The display's last user
// time would be older than whatever took the keyboard since, and the server
// refuses focus changes older than the last.) The toolkit itself raises a
// shown window for an id that is nothing but a time; one from a launcher
// it only marks as started, so the request to be raised is made here.
void present(GtkWindow* top, const std::string& startup_id)
{
    carry_startup_id(top, startup_id);
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(top));
    if (gdk && GDK_IS_X11_WINDOW(gdk)) {
        const std::uint32_t asked_at = handover::startup_id_time(startup_id);
        const std::uint32_t time = asked_at ? asked_at : gdk_x11_get_server_time(gdk);
        if (!focus_when_mapped(top, time))
            gtk_window_present_with_time(top, time);
    } else {
        gtk_window_present(top);
    }
}

} // namespace

bool request_showing(const std::string& startup_id, const host::asked_phrase& asked, bool keys_follow,
                     std::function<void(std::uint32_t)> window_known, std::int64_t reply_by)
{
    // Selected text that could not be read before the dialog shows is read
    // by a dialog made for it.
    host::asked_phrase phrase = asked;
    phrase.in_window = phrase.selected && phrase.text.empty() && desktop::selection::selection_needs_window();
    // Told to the asker once known; without keys to follow it needs none.
    auto known = [&](std::uint32_t window) {
        if (window_known)
            std::exchange(window_known, nullptr)(window);
    };
    // No window yet (a dialog is being made): the asker goes on holding the
    // keyboard for the next one to show.
    auto known_when_shown = [&] {
        if (keys_follow && window_known)
            desktop::keys::await_typed_ahead_in_next_window(std::exchange(window_known, nullptr), reply_by);
    };
    for (window* w : live_windows()) {
        if (!held_hidden(w))
            continue;
        const HWND h = to_handle(w);
        if ((!phrase.text.empty() || phrase.in_window) && AfxGetApp() && dynamic_cast<CDialog*>(w->wnd)) {
            // The prepared dialog holds no phrase: it goes unseen, and the
            // application makes the next one, with the phrase, at once.
            host::ask_for_dialog(startup_id, phrase);
            known_when_shown();
            static_cast<CDialog*>(w->wnd)->EndDialog(IDCANCEL);
            known(0);
            return true;
        }
        held_window* held = held_of(w);
        held->hidden = false;
        host::note_shown();
        if (auto before = std::exchange(held->before_showing, nullptr))
            before();
        // The first showing: the window hears WM_SHOWWINDOW as a dialog shown
        // by DoModal does, and takes the keyboard.
        if ((w = from_handle(h)))
            carry_startup_id(GTK_WINDOW(w->toplevel), startup_id);
        if (from_handle(h))
            ShowWindow(h, SW_SHOWNORMAL);
        if ((w = from_handle(h))) {
            present(GTK_WINDOW(w->toplevel), startup_id);
            if (keys_follow)
                known(desktop::keys::await_typed_ahead(w->toplevel));
        }
        known(0);
        return true;
    }
    if (GtkWindow* top = shown_dialog()) {
        present(top, startup_id);
        if (keys_follow)
            known(desktop::keys::await_typed_ahead(GTK_WIDGET(top)));
        known(0);
        return true;
    }
    if (!host::resident() || host::ending())
        return false;
    host::ask_for_dialog(startup_id, AfxGetApp() ? phrase : host::asked_phrase());
    // The host is between two dialogs.
    known_when_shown();
    known(0);
    return true;
}

void end_resident_host()
{
    host::end();
    // Message boxes run their own loops; answering them ends those first.
    GList* tops = gtk_window_list_toplevels();
    for (GList* l = tops; l; l = l->next)
        g_object_ref(l->data);
    for (GList* l = tops; l; l = l->next)
        if (GTK_IS_DIALOG(l->data) && gtk_widget_get_visible(GTK_WIDGET(l->data)))
            gtk_dialog_response(GTK_DIALOG(l->data), GTK_RESPONSE_DELETE_EVENT);
    g_list_free_full(tops, g_object_unref);

    std::vector<HWND> dialogs;
    for (window* w : live_windows())
        if (w->toplevel && dynamic_cast<CDialog*>(w->wnd))
            dialogs.push_back(to_handle(w));
    for (HWND h : dialogs)
        if (window* w = from_handle(h); w && w->wnd)
            static_cast<CDialog*>(w->wnd)->EndDialog(IDCANCEL);
}

bool dialog_on_screen()
{
    GList* tops = gtk_window_list_toplevels();
    bool shown = false;
    for (GList* l = tops; l && !shown; l = l->next)
        shown = gtk_window_get_window_type(GTK_WINDOW(l->data)) == GTK_WINDOW_TOPLEVEL &&
                gtk_widget_get_visible(GTK_WIDGET(l->data));
    g_list_free(tops);
    return shown;
}

bool resident_host_ending()
{
    return host::ending();
}

void note_dialog_failed()
{
    host::note_dialog_failed();
}

void note_dialog_loaded()
{
    host::note_dialog_loaded();
}

} // namespace ui
