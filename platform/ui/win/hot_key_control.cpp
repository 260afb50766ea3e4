// The hot-key control: a read-only entry that shows a key combination and,
// while it has the focus, takes the next one pressed in its place. The
// dialog's own keys wait behind it, so that Alt+Space or Alt+N pressed here
// are combinations, not the window menu or a button's mnemonic.
#include "gtk/hot_key_text.h"
#include "text/mnemonic.h"
#include "win/host_hot_key.h"
#include "win/attached.h"
#include "win/window_object.h"
#include "platform/win32/translation.h"
#include "platform/win32/wide_text.h"

#include <commctrl.h>

#include <string>

namespace ui {
namespace {

constexpr unsigned vendor_first = 0x1008FF00;

// The control's combination (0: none), kept on its entry.
struct combination {
    unsigned keysym = 0; // the key at level 0 (a lower-case letter)
    WORD modifiers = 0; // HOTKEYF_SHIFT, _CONTROL, _ALT, _WIN
};
constexpr char combination_name[] = "zembra-hot-key-combination";

combination& combination_of(window* w) { return attached<combination>(w->client, combination_name); }

void show_combination(window* w)
{
    const combination& c = combination_of(w);
    std::wstring text = combination_text(c.keysym, c.modifiers);
    w->text = text;
    if (text.empty())
        text = win32::translate(N_(L"None"));
    gtk_entry_set_text(GTK_ENTRY(w->client), win32::wide_to_utf8(text).c_str());
}

// Stores a combination as the control keeps it: a letter in lower case, no
// modifiers without a key, nothing the packed form or the readable form
// could not give back.
void set_combination(window* w, unsigned keysym, WORD modifiers)
{
    const hot_key key = normal_hot_key({keysym, modifiers_from_hotkeyf(modifiers)});
    const bool keeps = key.keysym && !is_modifier_keysym(key.keysym) && pack_hot_key(key.keysym, 0) &&
                       !hot_key_text(key).empty();
    combination_of(w) = {keeps ? key.keysym : 0, keeps ? hotkeyf_from_modifiers(key.modifiers) : WORD(0)};
    show_combination(w);
}

// The key's keysym at level 0 of the event's group: "a" for Shift+A, F10
// for Shift+F10, Print for Alt+Print (Sys_Req).
unsigned level_zero_keysym(GdkEventKey* event)
{
    guint keysym = 0;
    GdkKeymap* keymap = gdk_keymap_get_for_display(gdk_window_get_display(event->window));
    if (!gdk_keymap_translate_keyboard_state(keymap, event->hardware_keycode, GdkModifierType(0), event->group,
                                             &keysym, nullptr, nullptr, nullptr) ||
        !keysym)
        keysym = event->keyval;
    return gdk_keyval_to_lower(keysym);
}

WORD event_modifiers(const GdkEventKey* event)
{
    WORD m = 0;
    if (event->state & GDK_CONTROL_MASK)
        m |= HOTKEYF_CONTROL;
    if (event->state & GDK_MOD1_MASK)
        m |= HOTKEYF_ALT;
    if (event->state & GDK_SHIFT_MASK)
        m |= HOTKEYF_SHIFT;
    // X servers put Super on Mod4; GDK adds its virtual Super mask only
    // where it has looked the mapping up.
    if (event->state & (GDK_SUPER_MASK | GDK_MOD4_MASK))
        m |= HOTKEYF_WIN;
    return m;
}

enum class key_use { take, clear, activate, pass, refuse, ignore };

key_use use_of(GdkEventKey* event, unsigned keysym, WORD modifiers)
{
    if (is_modifier_keysym(event->keyval))
        return key_use::ignore; // a combination is not complete before its key
    const bool modified = modifiers & (HOTKEYF_CONTROL | HOTKEYF_ALT | HOTKEYF_WIN);
    if (!modified) {
        switch (event->keyval) {
        case GDK_KEY_Return:
        case GDK_KEY_KP_Enter:
            return key_use::activate; // a read-only entry does not
        case GDK_KEY_Tab:
        case GDK_KEY_ISO_Left_Tab:
        case GDK_KEY_Escape:
        // With Alt+Space and F10 taken here, the Menu key is the one way
        // left to the window menu from the keyboard.
        case GDK_KEY_Menu:
            return key_use::pass; // next control, cancel, the window menu
        default:
            break;
        }
        if (keysym == GDK_KEY_BackSpace || keysym == GDK_KEY_Delete || keysym == GDK_KEY_KP_Delete)
            return key_use::clear;
        if (!stands_as_hot_key({keysym, modifiers_from_hotkeyf(modifiers)}))
            return key_use::refuse; // a plain letter would fire while typing
    }
    return key_use::take;
}

window* focused_hot_key_control(window* dialog)
{
    if (!dialog->toplevel)
        return nullptr;
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(dialog->toplevel));
    for (window* c : dialog->children)
        if (c->client == focus && is_hot_key_control(c))
            return c;
    return nullptr;
}

// The mnemonic a label gave the control, taken back as the control goes
// (by then it has left its window).
struct label_mnemonic {
    guint keyval;
    GtkWindow* window; // weak
};

void on_labelled_destroy(GtkWidget* widget, gpointer data)
{
    auto* m = static_cast<label_mnemonic*>(data);
    if (m->window) {
        gtk_window_remove_mnemonic(m->window, m->keyval, widget);
        g_object_remove_weak_pointer(G_OBJECT(m->window), reinterpret_cast<gpointer*>(&m->window));
    }
    delete m;
}

// The host's own key, held by its grab, would never reach the control: it
// is let go while a control has the keyboard, so that it can be pressed
// again (or kept) like any other.
void hold_host_key_back(GtkWidget* control, bool hold)
{
    static GtkWidget* holder = nullptr;
    if (hold) {
        if (!holder)
            suspend_host_hot_key(true);
        holder = control;
    } else if (holder == control) {
        holder = nullptr;
        suspend_host_hot_key(false);
    }
}

gboolean on_focus_change(GtkWidget* widget, GdkEventFocus* event, gpointer)
{
    hold_host_key_back(widget, event->in != FALSE);
    return FALSE;
}

} // namespace

bool is_hot_key_control(const window* w) { return w->class_name == HOTKEY_CLASS; }

std::wstring combination_text(unsigned keysym, WORD modifiers)
{
    return hot_key_text({keysym, modifiers_from_hotkeyf(modifiers)});
}

DWORD pack_hot_key(unsigned keysym, WORD modifiers)
{
    modifiers &= HOTKEYF_SHIFT | HOTKEYF_CONTROL | HOTKEYF_ALT | HOTKEYF_EXT | HOTKEYF_WIN;
    if (!keysym)
        return 0;
    if (keysym <= 0xFFFF)
        return MAKELONG(keysym, modifiers);
    if (is_vendor_keysym(keysym))
        return MAKELONG(keysym & 0xFFFF, modifiers | HOTKEYF_XF86);
    return 0;
}

void unpack_hot_key(DWORD packed, unsigned& keysym, WORD& modifiers)
{
    keysym = LOWORD(packed);
    modifiers = HIWORD(packed);
    if (modifiers & HOTKEYF_XF86) {
        keysym = keysym >= (vendor_first & 0xFFFF) ? (vendor_first & 0xFFFF0000) | keysym : 0;
        modifiers &= static_cast<WORD>(~HOTKEYF_XF86);
    }
    if (!keysym)
        modifiers = 0;
}

GtkWidget* hot_key_widget_new(window* w)
{
    GtkWidget* entry = gtk_entry_new();
    // Shown, selected and read, never typed into: the keys are taken
    // before the entry sees them.
    gtk_editable_set_editable(GTK_EDITABLE(entry), FALSE);
    gtk_entry_set_width_chars(GTK_ENTRY(entry), 1); // the template gives the width
    gtk_widget_set_can_focus(entry, TRUE);
    g_signal_connect(entry, "focus-in-event", G_CALLBACK(on_focus_change), nullptr);
    g_signal_connect(entry, "focus-out-event", G_CALLBACK(on_focus_change), nullptr);
    g_signal_connect(entry, "destroy",
                     G_CALLBACK(+[](GtkWidget* widget, gpointer) { hold_host_key_back(widget, false); }), nullptr);
    w->client = entry;
    show_combination(w);
    return entry;
}

void label_hot_key_control(window* w, window* label)
{
    if (!is_static(label) || (label->style & SS_TYPEMASK) > SS_RIGHT)
        return;
    int underline_at = -1;
    const std::string name = strip_prefixes(label->text, !(label->style & SS_NOPREFIX), &underline_at);
    AtkObject* control = gtk_widget_get_accessible(w->client);
    AtkObject* text = gtk_widget_get_accessible(label->client);
    atk_object_set_name(control, name.c_str());
    atk_object_add_relationship(control, ATK_RELATION_LABELLED_BY, text);
    atk_object_add_relationship(text, ATK_RELATION_LABEL_FOR, control);
    // The label's "&S" moves the focus here, as the dialog manager does
    // for a static before a control.
    if (underline_at < 0 || !w->parent || !w->parent->toplevel)
        return;
    const guint keyval = gdk_keyval_to_lower(gdk_unicode_to_keyval(g_utf8_get_char(name.c_str() + underline_at)));
    auto* m = new label_mnemonic{keyval, GTK_WINDOW(w->parent->toplevel)};
    gtk_window_add_mnemonic(m->window, keyval, w->client);
    g_object_add_weak_pointer(G_OBJECT(m->window), reinterpret_cast<gpointer*>(&m->window));
    g_signal_connect(w->client, "destroy", G_CALLBACK(on_labelled_destroy), m);
}

bool take_hot_key_control_key(window* dialog, GdkEventKey* event)
{
    if (event->type != GDK_KEY_PRESS)
        return false;
    window* w = focused_hot_key_control(dialog);
    if (!w)
        return false;
    const unsigned keysym = level_zero_keysym(event);
    const WORD modifiers = event_modifiers(event);
    const HWND h = to_handle(w);
    switch (use_of(event, keysym, modifiers)) {
    case key_use::pass:
        return false;
    case key_use::activate:
        gtk_window_activate_default(GTK_WINDOW(dialog->toplevel));
        return true;
    case key_use::ignore:
        return true;
    case key_use::clear:
        set_combination(w, 0, 0);
        return true;
    case key_use::refuse:
        gtk_widget_error_bell(w->client);
        return true;
    case key_use::take:
        // A key the control could not give back (a keysym without a name,
        // or beyond what HKM_GETHOTKEY carries) is refused as a letter is.
        if (const DWORD packed = pack_hot_key(keysym, modifiers); packed && !combination_text(keysym, modifiers).empty())
            SendMessageW(h, HKM_SETHOTKEY, packed, 0);
        else
            gtk_widget_error_bell(w->client);
        return true;
    }
    return false;
}

bool hot_key_control_message(window* w, UINT msg, WPARAM wParam, LPARAM, LRESULT* result)
{
    switch (msg) {
    case HKM_SETHOTKEY: {
        unsigned keysym = 0;
        WORD modifiers = 0;
        unpack_hot_key(static_cast<DWORD>(wParam), keysym, modifiers);
        set_combination(w, keysym, modifiers);
        *result = 0;
        return true;
    }
    case HKM_GETHOTKEY: {
        const combination& c = combination_of(w);
        *result = static_cast<LRESULT>(pack_hot_key(c.keysym, c.modifiers));
        return true;
    }
    case WM_GETDLGCODE:
        *result = DLGC_WANTCHARS | DLGC_WANTARROWS;
        return true;
    default:
        return false;
    }
}

} // namespace ui
