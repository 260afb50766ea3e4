#include "win/host_hot_key.h"
#include "win/hot_keys.h"
#include "win/resident_host.h"
#include "win/window_object.h"
#include "desktop/host/portal_shortcut.h"
#include "desktop/host/resident_host.h"
#include "desktop/selection/selection_text.h"
#include "desktop/start/bounds.h"
#include "desktop/translate.h"
#include "platform/win32/wide_text.h"

#include <gdk/gdkx.h>
#include <X11/Xlib.h>

#include <afxdlg.h>
#include <afxwinapp.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

namespace ui {
namespace {

// The host's keys are registered without a window: its dialogs come and go.
constexpr int host_key_id = 1;
constexpr int probe_key_id = 2;
constexpr int selection_key_id = 3;

constexpr host_key both[] = {host_key::plain, host_key::with_selection};

constexpr int index(host_key which) { return which == host_key::with_selection ? 1 : 0; }

constexpr int id_of(host_key which) { return which == host_key::with_selection ? selection_key_id : host_key_id; }

const wchar_t* profile_name(host_key which)
{
    return which == host_key::with_selection ? L"SelectionHotKey" : L"HotKey";
}

host_key other(host_key which)
{
    return which == host_key::with_selection ? host_key::plain : host_key::with_selection;
}

// Who holds the keys for the host: on a Wayland session the desktop portal,
// where it offers global shortcuts (the X grab sees only keys pressed in X11
// windows there); the X grab elsewhere. Found out once a key is stored.
enum class key_route { unknown, asking, portal, x_grab };

struct one_key {
    hot_key registered; // none while none is
    hot_key refused; // the stored key that could not be had, said once
    std::unique_ptr<desktop::host::portal_shortcut> portal; // a session of its own for each key
};

struct host_key_state {
    one_key keys[2]; // by host_key
    bool suspended = false;
    bool listening = false;
    key_route route = key_route::unknown;
    std::unique_ptr<desktop::host::portal_shortcut> probe; // asks whether the portal offers shortcuts

    one_key& operator[](host_key which) { return keys[index(which)]; }
};

host_key_state& the_host_key()
{
    static host_key_state s;
    return s;
}

// The window of this program that has the X input focus, or null. The
// toolkit's own view is no guide: the press's grab takes the keyboard from
// the window as far as it can tell. The focus may be on a window of the
// toolkit's inside the top level.
GtkWindow* focused_window()
{
    GdkDisplay* display = gdk_display_get_default();
    if (!display || !GDK_IS_X11_DISPLAY(display))
        return nullptr;
    GList* tops = gtk_window_list_toplevels();
    GtkWindow* found = nullptr;
    bool any_shown = false;
    for (GList* l = tops; l; l = l->next)
        any_shown = any_shown || gtk_widget_get_visible(GTK_WIDGET(l->data));
    // Nothing on the screen (the prepared dialog waits): no need to ask.
    ::Window at = None;
    if (any_shown) {
        int revert = 0;
        XGetInputFocus(gdk_x11_display_get_xdisplay(display), &at, &revert);
    }
    Display* x = gdk_x11_display_get_xdisplay(display);
    for (int depth = 0; depth < 4 && at != None && at != PointerRoot && !found; ++depth) {
        for (GList* l = tops; l && !found; l = l->next) {
            GtkWidget* top = GTK_WIDGET(l->data);
            GdkWindow* gdk = gtk_widget_get_window(top);
            if (gtk_widget_get_visible(top) && gdk && GDK_IS_X11_WINDOW(gdk) && gdk_x11_window_get_xid(gdk) == at)
                found = GTK_WINDOW(top);
        }
        ::Window root = None, parent = None, *children = nullptr;
        unsigned count = 0;
        gdk_x11_display_error_trap_push(display); // the window may be gone
        const Status listed = XQueryTree(x, at, &root, &parent, &children, &count);
        gdk_x11_display_error_trap_pop_ignored(display);
        if (children)
            XFree(children);
        at = listed && parent != root ? parent : None;
    }
    g_list_free(tops);
    return found;
}

// Escape, for whichever of the program's windows has the keyboard: a
// message box is answered as closed, a dialog of the layer cancelled.
void cancel(GtkWindow* top)
{
    if (GTK_IS_DIALOG(top)) {
        gtk_dialog_response(GTK_DIALOG(top), GTK_RESPONSE_DELETE_EVENT);
        return;
    }
    for (window* w : live_windows())
        if (w->toplevel == GTK_WIDGET(top)) {
            SendMessageW(to_handle(w), WM_COMMAND, IDCANCEL, 0);
            return;
        }
}

// The phrase a press of the key asks for: for the key with the selection,
// the selected text, read as zembra --selection reads it (a bounded wait,
// with the keys typed meanwhile held for the dialog).
desktop::host::asked_phrase phrase_for(host_key which)
{
    if (which != host_key::with_selection)
        return {};
    const desktop::selection::phrase selected =
        desktop::selection::phrase_from_selection(desktop::selection::read_selected_text());
    return {selected.text, true, selected.cut ? selected.characters : 0};
}

void on_host_key(int id)
{
    if (GtkWindow* top = focused_window()) {
        // The keys typed since go back to where the focus goes next.
        take_typed_ahead_since_press()(0);
        cancel(top);
        return;
    }
    auto keys_to = take_typed_ahead_since_press();
    // The press's time lets the window manager give the keyboard to the
    // window it shows, as a start-up id's would.
    const std::string startup_id = "zembra-key_TIME" + std::to_string(press_time());
    const bool shown =
        request_showing(startup_id, phrase_for(id == selection_key_id ? host_key::with_selection : host_key::plain),
                        true, keys_to, g_get_monotonic_time() + 1000LL * handover::show_reply_ms);
    if (!shown)
        keys_to(0);
}

// A press of a key the portal holds: nothing holds the keyboard, so there
// are no keys typed since to hand over; the token, when the portal gave
// one, lets the dialog take the keyboard.
void on_portal_key(host_key which, const std::string& token)
{
    if (GtkWindow* top = focused_window()) {
        cancel(top);
        return;
    }
    request_showing(token, phrase_for(which), false, nullptr,
                    g_get_monotonic_time() + 1000LL * handover::show_reply_ms);
}

std::string portal_trigger(const hot_key& key)
{
    const gchar* name = gdk_keyval_name(gdk_keyval_to_lower(key.keysym));
    return desktop::host::portal_trigger(key.modifiers & MOD_CONTROL, key.modifiers & MOD_ALT, key.modifiers & MOD_SHIFT,
                                         key.modifiers & MOD_WIN, name ? name : "");
}

bool wayland_session()
{
    const char* wayland = g_getenv("WAYLAND_DISPLAY");
    return (wayland && *wayland) || g_strcmp0(g_getenv("XDG_SESSION_TYPE"), "wayland") == 0;
}

GDBusConnection* session_bus()
{
    GApplication* app = g_application_get_default();
    return app ? g_application_get_dbus_connection(app) : nullptr;
}

void say_refused(const hot_key& key, const char* why)
{
    std::fprintf(stderr, "%s: the key %s cannot be had (%s); the desktop's own binding of zembra still works\n",
                 g_get_prgname(), win32::wide_to_utf8(hot_key_text(key)).c_str(), why);
}

// Asks the portal for the stored key, when it is not the one asked for.
void register_with_portal(host_key which, const hot_key& stored)
{
    one_key& k = the_host_key()[which];
    if (stored == k.registered)
        return;
    if (!k.portal) {
        GDBusConnection* bus = session_bus();
        if (!bus)
            return;
        // Each key a session of its own, under names of its own.
        const bool selection = which == host_key::with_selection;
        k.portal = std::make_unique<desktop::host::portal_shortcut>(
            bus, [which](const std::string& token) { on_portal_key(which, token); },
            selection ? "zembra_selection" : "zembra", selection ? "show with the selection " : "show ");
    }
    k.registered = stored;
    const std::string trigger = stored.keysym ? portal_trigger(stored) : std::string();
    const char* description = which == host_key::with_selection
                                  ? N_("Show the Zembra search dialog with the selected text")
                                  : N_("Show the Zembra search dialog");
    k.portal->bind(trigger, desktop::translate(description), [which, stored](bool bound, const std::string& described) {
        one_key& k = the_host_key()[which];
        if (bound) {
            g_debug("the desktop holds the key as %s", described.c_str());
            k.refused = {};
        } else if (stored.keysym && !(stored == k.refused)) {
            k.refused = stored;
            say_refused(stored, "the desktop did not bind it");
        }
    });
}

// Holds the stored key with the X grab, in place of the one held.
void register_with_grab(host_key which, const hot_key& stored)
{
    one_key& k = the_host_key()[which];
    if (stored == k.registered)
        return;
    if (k.registered.keysym)
        UnregisterHotKey(nullptr, id_of(which));
    k.registered = {};
    if (!stored.keysym)
        return;
    if (RegisterHotKey(nullptr, id_of(which), stored.modifiers | MOD_NOREPEAT, stored.keysym)) {
        k.registered = stored;
        k.refused = {};
        return;
    }
    if (stored == k.refused)
        return;
    k.refused = stored;
    const DWORD error = GetLastError();
    say_refused(stored, error == ERROR_HOTKEY_ALREADY_REGISTERED ? "another program holds it" : "no such key here");
}

bool can_register(const hot_key& key, int id)
{
    return RegisterHotKey(nullptr, id, key.modifiers | MOD_NOREPEAT, key.keysym) != FALSE;
}

} // namespace

hot_key stored_host_hot_key(host_key which)
{
    CWinApp* app = AfxGetApp();
    if (!app)
        return {};
    const CString text = app->GetProfileString(L"Settings", profile_name(which), L"");
    const std::optional<hot_key> key = parse_hot_key_text(text.GetString());
    if (!key)
        return {};
    // A key edited into the profile by hand is held only if the Keyboard
    // Shortcut dialog would have taken it: "a" alone would be taken from
    // everybody's typing.
    if (!stands_as_hot_key(*key)) {
        g_debug("the stored key '%s' has no Ctrl, Alt or Super and is not held",
                win32::wide_to_utf8(text.GetString()).c_str());
        return {};
    }
    return *key;
}

void register_host_hot_key()
{
    host_key_state& s = the_host_key();
    if (!resident_host() || !hot_keys_supported() || s.suspended)
        return;
    hot_key stored[2] = {stored_host_hot_key(host_key::plain), stored_host_hot_key(host_key::with_selection)};
    // One key cannot do both (a profile edited by hand): the plain one wins.
    if (stored[1] == stored[0])
        stored[1] = {};
    if (s.route == key_route::unknown && (stored[0].keysym || stored[1].keysym)) {
        GDBusConnection* bus = wayland_session() ? session_bus() : nullptr;
        if (!bus) {
            s.route = key_route::x_grab;
        } else {
            s.route = key_route::asking;
            s.probe = std::make_unique<desktop::host::portal_shortcut>(bus, nullptr);
            s.probe->find_out([](bool offered) {
                host_key_state& s = the_host_key();
                s.route = offered ? key_route::portal : key_route::x_grab;
                s.probe.reset();
                register_host_hot_key();
            });
        }
    }
    if (s.route == key_route::asking)
        return;
    if (s.route == key_route::portal) {
        register_with_portal(host_key::plain, stored[0]);
        register_with_portal(host_key::with_selection, stored[1]);
        return;
    }
    if (!s.listening) {
        s.listening = true;
        on_thread_hot_key(on_host_key);
    }
    // The one let go first, so that keys that trade places can be held.
    for (host_key which : both)
        if (!(stored[index(which)] == s[which].registered) && s[which].registered.keysym) {
            UnregisterHotKey(nullptr, id_of(which));
            s[which].registered = {};
        }
    register_with_grab(host_key::plain, stored[0]);
    register_with_grab(host_key::with_selection, stored[1]);
}

bool change_host_hot_key(const hot_key& wanted, host_key which)
{
    const hot_key key = normal_hot_key(wanted);
    if (!hot_keys_supported()) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return false;
    }
    if (key.keysym && (is_modifier_keysym(key.keysym) || hot_key_text(key).empty())) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    host_key_state& s = the_host_key();
    const bool host = resident_host();
    const bool portal = host && s.route == key_route::portal;
    // The host's other key is the host's own, not another program's.
    const bool others = host && key == s[other(which)].registered;
    if (key.keysym && !portal && !others && !(host && key == s[which].registered)) {
        // A host holds the key from now on; elsewhere it is only tried.
        if (!can_register(key, probe_key_id))
            return false;
        UnregisterHotKey(nullptr, probe_key_id);
    }
    CWinApp* app = AfxGetApp();
    if (!app || !app->WriteProfileString(L"Settings", profile_name(which), hot_key_text(key).c_str())) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    if (host && !s.suspended)
        register_host_hot_key();
    return true;
}

void suspend_host_hot_key(bool suspended)
{
    host_key_state& s = the_host_key();
    if (s.suspended == suspended)
        return;
    s.suspended = suspended;
    if (!suspended) {
        register_host_hot_key();
        return;
    }
    for (host_key which : both) {
        one_key& k = s[which];
        if (s.route == key_route::portal && k.portal) {
            k.portal->bind("", "", nullptr);
            k.registered = {};
        } else if (s.route != key_route::portal && k.registered.keysym) {
            UnregisterHotKey(nullptr, id_of(which));
            k.registered = {};
        }
    }
}

} // namespace ui
