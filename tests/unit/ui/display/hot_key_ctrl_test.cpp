// The hot-key control on a real display: keys typed with xdotool into a
// dialog built from a template, what the control takes of them and what it
// leaves to the dialog (default button, cancel, next control, the window
// menu's keys, mnemonics), its messages, and how a screen reader meets it.
#include "platform/win32/wide_text.h"
#include "tests/common/main_loop.h"
#include "tests/common/stepping_dialog.h"
#include "win/window_object.h"

#include <afxcmn.h>
#include <ui_resources.h>

#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

constexpr UINT hot_key_dialog_id = 902;
constexpr UINT id_hot_key = 1101, id_none = 1102;

const ui::dialog_item_template items[] = {
    {L"Static", L"&Shortcut:", static_cast<UINT>(-1), WS_CHILD | WS_VISIBLE | SS_LEFT, 0, 7, 9, 40, 8},
    {HOTKEY_CLASS, L"", id_hot_key, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP, 0, 50, 7, 100, 14},
    {L"Button", L"&None", id_none, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 156, 7, 50, 14},
    {L"Button", L"OK", IDOK, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 100, 40, 50, 14},
    {L"Button", L"Cancel", IDCANCEL, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 156, 40, 50, 14},
};
const ui::dialog_template templates[] = {{
    hot_key_dialog_id, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_FIXEDSYS, 0, 0, 0, 214,
    62, L"Keys", L"MS Shell Dlg", 8, 0, false, 1, items, std::size(items),
}};

const bool registered = (ui::register_dialog_templates(templates, std::size(templates)), true);

using zembra_test::pump_until;

GtkWidget* widget_of(HWND h) { return ui::from_handle(h)->client; }

// Counts what the dialog was asked to do instead of doing it, so that one
// dialog meets every key.
class KeyDialog : public zembra_test::stepping_dialog<CDialog> {
public:
    KeyDialog() : stepping_dialog(hot_key_dialog_id)
    {
        steps = {[this] { return gtk_widget_get_mapped(widget_of(control.m_hWnd)) != FALSE; },
                 [this] {
                     body(*this);
                     return true;
                 }};
    }
    std::function<void(KeyDialog&)> body;
    CHotKeyCtrl control;
    int ok = 0, cancel = 0, none_clicks = 0;
    int releases = 0; // key releases the dialog's window has seen
    bool ending = false;

    GtkWindow* toplevel() const { return GTK_WINDOW(ui::from_handle(m_hWnd)->toplevel); }

    // Types keys as a person would (xdotool's key syntax) and waits until
    // the window has seen all of them released; count is the number of
    // keys in the chord.
    void type(const std::string& keys, int count)
    {
        const int until = releases + count;
        gchar* argv[] = {const_cast<gchar*>("xdotool"), const_cast<gchar*>("key"), const_cast<gchar*>(keys.c_str()),
                         nullptr};
        gint status = -1;
        GError* error = nullptr;
        ASSERT_TRUE(g_spawn_sync(nullptr, argv, nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr, nullptr,
                                 &status, &error))
            << (error ? error->message : "");
        ASSERT_TRUE(g_spawn_check_wait_status(status, nullptr)) << "xdotool key " << keys;
        ASSERT_TRUE(pump_until([&] { return releases >= until; })) << "the keys " << keys << " did not arrive";
    }

protected:
    BOOL OnInitDialog() override
    {
        stepping_dialog::OnInitDialog();
        EXPECT_TRUE(control.SubclassDlgItem(id_hot_key, this));
        g_signal_connect(toplevel(), "key-release-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer self) {
                             ++static_cast<KeyDialog*>(self)->releases;
                             return FALSE;
                         }),
                         this);
        return TRUE;
    }
    void OnOK() override
    {
        if (ending)
            stepping_dialog::OnOK();
        else
            ++ok;
    }
    void OnCancel() override
    {
        if (ending)
            stepping_dialog::OnCancel();
        else
            ++cancel;
    }
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override
    {
        if (message == WM_COMMAND && LOWORD(wParam) == id_none)
            ++none_clicks;
        return stepping_dialog::OnWndMsg(message, wParam, lParam, pResult);
    }
};

void run(std::function<void(KeyDialog&)> body)
{
    KeyDialog dlg;
    dlg.body = [&](KeyDialog& d) {
        gtk_window_present(d.toplevel());
        ASSERT_TRUE(pump_until([&] { return gtk_window_is_active(d.toplevel()) != FALSE; }))
            << "the dialog never had the keyboard";
        body(d);
        d.ending = true;
    };
    ASSERT_EQ(dlg.DoModal(), IDOK);
}

std::string shown(const KeyDialog& d) { return gtk_entry_get_text(GTK_ENTRY(widget_of(d.control.m_hWnd))); }

constexpr DWORD ctrl_alt_space = MAKELONG(GDK_KEY_space, HOTKEYF_CONTROL | HOTKEYF_ALT);

enum class then { stays, ok, cancel, next_control };

struct typed_case {
    const char* keys; // as xdotool names them
    int count; // keys in the chord
    DWORD before; // the control's combination before (HKM_SETHOTKEY)
    DWORD after; // HKM_GETHOTKEY after; equal to before when refused
    const wchar_t* name; // GetHotKeyName() after
    then dialog;
};

const typed_case typed_cases[] = {
    // Taken with Ctrl, Alt or Super, with or without Shift; a letter as its
    // lower-case key.
    {"ctrl+alt+space", 3, 0, ctrl_alt_space, L"Ctrl+Alt+space", then::stays},
    {"ctrl+shift+a", 3, 0, MAKELONG(GDK_KEY_a, HOTKEYF_CONTROL | HOTKEYF_SHIFT), L"Ctrl+Shift+a", then::stays},
    {"super+F12", 2, 0, MAKELONG(GDK_KEY_F12, HOTKEYF_WIN), L"Super+F12", then::stays},
    {"super+shift+z", 3, ctrl_alt_space, MAKELONG(GDK_KEY_z, HOTKEYF_WIN | HOTKEYF_SHIFT), L"Shift+Super+z",
     then::stays},
    {"ctrl+Return", 2, 0, MAKELONG(GDK_KEY_Return, HOTKEYF_CONTROL), L"Ctrl+Return", then::stays},
    // The window menu's keys, the close key and a button's mnemonic are
    // combinations here, not the dialog's.
    {"alt+space", 2, 0, MAKELONG(GDK_KEY_space, HOTKEYF_ALT), L"Alt+space", then::stays},
    {"alt+n", 2, 0, MAKELONG(GDK_KEY_n, HOTKEYF_ALT), L"Alt+n", then::stays},
    {"alt+F4", 2, 0, MAKELONG(GDK_KEY_F4, HOTKEYF_ALT), L"Alt+F4", then::stays},
    {"shift+F10", 2, 0, MAKELONG(GDK_KEY_F10, HOTKEYF_SHIFT), L"Shift+F10", then::stays},
    // Keys that stand alone.
    {"F5", 1, ctrl_alt_space, MAKELONG(GDK_KEY_F5, 0), L"F5", then::stays},
    {"Pause", 1, 0, MAKELONG(GDK_KEY_Pause, 0), L"Pause", then::stays},
    {"Print", 1, 0, MAKELONG(GDK_KEY_Print, 0), L"Print", then::stays},
    // A vendor key.
    {"XF86AudioPlay", 1, 0, MAKELONG(GDK_KEY_AudioPlay & 0xFFFF, HOTKEYF_XF86), L"XF86AudioPlay", then::stays},
    // Refused: what is typed into text, and modifiers alone.
    {"a", 1, ctrl_alt_space, ctrl_alt_space, L"Ctrl+Alt+space", then::stays},
    {"shift+a", 2, ctrl_alt_space, ctrl_alt_space, L"Ctrl+Alt+space", then::stays},
    {"1", 1, ctrl_alt_space, ctrl_alt_space, L"Ctrl+Alt+space", then::stays},
    {"Left", 1, ctrl_alt_space, ctrl_alt_space, L"Ctrl+Alt+space", then::stays},
    {"Control_L", 1, ctrl_alt_space, ctrl_alt_space, L"Ctrl+Alt+space", then::stays},
    {"Super_L", 1, ctrl_alt_space, ctrl_alt_space, L"Ctrl+Alt+space", then::stays},
    {"ctrl+shift", 2, ctrl_alt_space, ctrl_alt_space, L"Ctrl+Alt+space", then::stays},
    // Cleared.
    {"BackSpace", 1, ctrl_alt_space, 0, L"", then::stays},
    {"Delete", 1, MAKELONG(GDK_KEY_F5, 0), 0, L"", then::stays},
    // The dialog's own keys pass through.
    {"Return", 1, ctrl_alt_space, ctrl_alt_space, L"Ctrl+Alt+space", then::ok},
    {"KP_Enter", 1, ctrl_alt_space, ctrl_alt_space, L"Ctrl+Alt+space", then::ok},
    {"Escape", 1, ctrl_alt_space, ctrl_alt_space, L"Ctrl+Alt+space", then::cancel},
    {"Tab", 1, ctrl_alt_space, ctrl_alt_space, L"Ctrl+Alt+space", then::next_control},
    {"shift+Tab", 2, ctrl_alt_space, ctrl_alt_space, L"Ctrl+Alt+space", then::next_control},
};

TEST(HotKeyCtrl, TakesCombinationsAsTypedAndLeavesTheDialogItsKeys)
{
    run([](KeyDialog& d) {
        GtkWidget* entry = widget_of(d.control.m_hWnd);
        for (const typed_case& c : typed_cases) {
            SCOPED_TRACE(c.keys);
            d.control.SendMessage(HKM_SETHOTKEY, c.before, 0);
            ASSERT_EQ(d.control.GetHotKey(), c.before);
            gtk_widget_grab_focus(entry);
            ASSERT_TRUE(gtk_widget_has_focus(entry));
            const int ok = d.ok, cancel = d.cancel, none_clicks = d.none_clicks;

            d.type(c.keys, c.count);
            // The default button clicks itself once it has shown it is
            // pressed, as GTK's buttons do.
            if (c.dialog == then::ok) {
                EXPECT_TRUE(pump_until([&] { return d.ok > ok; }));
            }

            EXPECT_EQ(static_cast<DWORD>(d.control.SendMessage(HKM_GETHOTKEY)), c.after);
            EXPECT_EQ(d.control.GetHotKeyName(), CString(c.name));
            EXPECT_EQ(shown(d), *c.name ? win32::wide_to_utf8(c.name) : "None");
            EXPECT_EQ(d.ok - ok, c.dialog == then::ok ? 1 : 0);
            EXPECT_EQ(d.cancel - cancel, c.dialog == then::cancel ? 1 : 0);
            EXPECT_EQ(d.none_clicks, none_clicks);
            // No window menu took the keyboard.
            EXPECT_EQ(gtk_grab_get_current(), nullptr);
            EXPECT_EQ(gtk_widget_has_focus(entry) != FALSE, c.dialog != then::next_control);
        }
    });
}


struct set_case {
    UINT key;
    WORD modifiers;
    DWORD packed; // what HKM_GETHOTKEY gives back
    UINT key_back; // and GetHotKey(UINT&, WORD&)
    WORD modifiers_back;
    const char* text; // what the control shows
};

const set_case set_cases[] = {
    {GDK_KEY_space, HOTKEYF_CONTROL | HOTKEYF_ALT, ctrl_alt_space, GDK_KEY_space, HOTKEYF_CONTROL | HOTKEYF_ALT,
     "Ctrl+Alt+space"},
    // A letter in either case is the same key.
    {GDK_KEY_A, HOTKEYF_CONTROL | HOTKEYF_SHIFT, MAKELONG(GDK_KEY_a, HOTKEYF_CONTROL | HOTKEYF_SHIFT), GDK_KEY_a,
     HOTKEYF_CONTROL | HOTKEYF_SHIFT, "Ctrl+Shift+a"},
    {GDK_KEY_F12, HOTKEYF_WIN, MAKELONG(GDK_KEY_F12, HOTKEYF_WIN), GDK_KEY_F12, HOTKEYF_WIN, "Super+F12"},
    // Windows' extended-key flag means nothing for a keysym.
    {GDK_KEY_Home, HOTKEYF_ALT | HOTKEYF_EXT, MAKELONG(GDK_KEY_Home, HOTKEYF_ALT), GDK_KEY_Home, HOTKEYF_ALT,
     "Alt+Home"},
    // A vendor key is carried with its flag and comes back whole.
    {GDK_KEY_AudioMute, HOTKEYF_SHIFT, MAKELONG(GDK_KEY_AudioMute & 0xFFFF, HOTKEYF_SHIFT | HOTKEYF_XF86),
     GDK_KEY_AudioMute, HOTKEYF_SHIFT, "Shift+XF86AudioMute"},
    // What the control cannot keep is none.
    {0, HOTKEYF_CONTROL, 0, 0, 0, "None"},
    {GDK_KEY_Control_L, HOTKEYF_CONTROL, 0, 0, 0, "None"},
    {0x01000259, HOTKEYF_CONTROL, 0, 0, 0, "None"}, // a Unicode keysym (schwa): no packed form
};

TEST(HotKeyCtrl, SetAndGetRoundTripAndShowTheReadableForm)
{
    run([](KeyDialog& d) {
        AtkObject* accessible = gtk_widget_get_accessible(widget_of(d.control.m_hWnd));
        for (const set_case& c : set_cases) {
            SCOPED_TRACE(c.text);
            // A known combination first, so that "none" is seen to replace it.
            d.control.SetHotKey(GDK_KEY_F5, HOTKEYF_ALT);
            d.control.SetHotKey(c.key, c.modifiers);
            EXPECT_EQ(d.control.GetHotKey(), c.packed);
            EXPECT_EQ(static_cast<DWORD>(d.control.SendMessage(HKM_GETHOTKEY)), c.packed);
            UINT key = 1;
            WORD modifiers = 1;
            d.control.GetHotKey(key, modifiers);
            EXPECT_EQ(key, c.key_back);
            EXPECT_EQ(modifiers, c.modifiers_back);
            EXPECT_EQ(shown(d), c.text);
            // What a screen reader reads as its value.
            gchar* text = atk_text_get_text(ATK_TEXT(accessible), 0, -1);
            EXPECT_STREQ(text, c.text);
            g_free(text);

            // The packed form sets it the same way.
            d.control.SendMessage(HKM_SETHOTKEY, 0, 0);
            d.control.SendMessage(HKM_SETHOTKEY, c.packed, 0);
            EXPECT_EQ(d.control.GetHotKey(), c.packed);
            EXPECT_EQ(shown(d), c.text);
        }
        EXPECT_EQ(d.control.SendMessage(WM_GETDLGCODE) & (DLGC_WANTCHARS | DLGC_BUTTON), DLGC_WANTCHARS);
    });
}

TEST(HotKeyCtrl, IsNamedByTheLabelBeforeItWhoseMnemonicFocusesIt)
{
    run([](KeyDialog& d) {
        GtkWidget* entry = widget_of(d.control.m_hWnd);
        AtkObject* accessible = gtk_widget_get_accessible(entry);
        EXPECT_STREQ(atk_object_get_name(accessible), "Shortcut:");
        EXPECT_EQ(atk_object_get_role(accessible), ATK_ROLE_TEXT);
        GtkWidget* label = ui::from_handle(d.m_hWnd)->children.front()->client;
        AtkRelationSet* relations = atk_object_ref_relation_set(accessible);
        AtkRelation* labelled = atk_relation_set_get_relation_by_type(relations, ATK_RELATION_LABELLED_BY);
        ASSERT_NE(labelled, nullptr);
        GPtrArray* targets = atk_relation_get_target(labelled);
        ASSERT_EQ(targets->len, 1u);
        EXPECT_EQ(g_ptr_array_index(targets, 0), gtk_widget_get_accessible(label));
        g_object_unref(relations);
        relations = atk_object_ref_relation_set(gtk_widget_get_accessible(label));
        EXPECT_TRUE(atk_relation_set_contains_target(relations, ATK_RELATION_LABEL_FOR, accessible));
        g_object_unref(relations);

        // Alt+S elsewhere is the label's: it moves the focus to the control,
        // which takes nothing of it.
        d.control.SetHotKey(GDK_KEY_F5, 0);
        gtk_widget_grab_focus(widget_of(::GetDlgItem(d.m_hWnd, IDOK)));
        d.type("alt+s", 2);
        EXPECT_TRUE(gtk_widget_has_focus(entry));
        EXPECT_EQ(d.control.GetHotKey(), MAKELONG(GDK_KEY_F5, 0));
        // There, Alt+S is a combination.
        d.type("alt+s", 2);
        EXPECT_EQ(d.control.GetHotKey(), MAKELONG(GDK_KEY_s, HOTKEYF_ALT));
        EXPECT_EQ(d.ok + d.cancel + d.none_clicks, 0);
    });
}

} // namespace
