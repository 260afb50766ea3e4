// The key of the whole desktop as the profile keeps it, read and written.
#include "gtk/hot_key_text.h"

#include <commctrl.h>
#include <winuser.h>

#include <gtest/gtest.h>

namespace {

// X11 keysyms.
constexpr unsigned keysym_space = 0x20, keysym_plus = 0x2b, keysym_A = 0x41, keysym_a = 0x61;
constexpr unsigned keysym_Return = 0xff0d, keysym_Page_Up = 0xff55, keysym_Page_Down = 0xff56;
constexpr unsigned keysym_F9 = 0xffc6, keysym_F12 = 0xffc9, keysym_AudioPlay = 0x1008ff14;

TEST(HotKeyText, ReadsWhatAPersonWrites)
{
    struct row {
        std::wstring text;
        bool readable;
        ui::hot_key key;
    };
    const row rows[] = {
        {L"Ctrl+Alt+space", true, {keysym_space, MOD_CONTROL | MOD_ALT}},
        {L"Super+F12", true, {keysym_F12, MOD_WIN}},
        {L"F9", true, {keysym_F9, 0}},
        // Case is ignored, in modifiers and in key names alike.
        {L"ctrl+ALT+SPACE", true, {keysym_space, MOD_CONTROL | MOD_ALT}},
        {L"super+f12", true, {keysym_F12, MOD_WIN}},
        {L"Ctrl+page_up", true, {keysym_Page_Up, MOD_CONTROL}},
        {L"alt+xf86audioplay", true, {keysym_AudioPlay, MOD_ALT}},
        // A letter is one key in either case.
        {L"Ctrl+Shift+A", true, {keysym_a, MOD_CONTROL | MOD_SHIFT}},
        {L"Ctrl+a", true, {keysym_a, MOD_CONTROL}},
        // The order of the modifiers is free; blanks around the parts are not
        // part of them.
        {L"Shift + Super + Ctrl + Alt + Return", true,
         {keysym_Return, MOD_SHIFT | MOD_WIN | MOD_CONTROL | MOD_ALT}},
        {L"Ctrl+plus", true, {keysym_plus, MOD_CONTROL}},
        // What names no key.
        {L"", false, {}},
        {L"   ", false, {}},
        {L"Ctrl+", false, {}},
        {L"Ctrl+Alt", false, {}}, // a modifier as the key
        {L"Ctrl+Control_L", false, {}},
        {L"Ctrl+Ctrl+space", false, {}},
        {L"Hyper+space", false, {}},
        {L"Ctrl+NoSuchKey", false, {}},
        {L"Ctrl++", false, {}},
        {L"+space", false, {}},
    };
    for (const row& r : rows) {
        const auto key = ui::parse_hot_key_text(r.text);
        ASSERT_EQ(key.has_value(), r.readable) << ::testing::PrintToString(r.text);
        if (key) {
            EXPECT_EQ(key->keysym, r.key.keysym) << ::testing::PrintToString(r.text);
            EXPECT_EQ(key->modifiers, r.key.modifiers) << ::testing::PrintToString(r.text);
        }
    }
}

TEST(HotKeyText, WritesModifiersInOneOrderAndReadsBackTheSameKey)
{
    struct row {
        ui::hot_key key;
        std::wstring text;
    };
    const row rows[] = {
        {{keysym_space, MOD_ALT | MOD_CONTROL}, L"Ctrl+Alt+space"},
        {{keysym_F12, MOD_WIN}, L"Super+F12"},
        {{keysym_A, MOD_SHIFT | MOD_WIN | MOD_ALT | MOD_CONTROL}, L"Ctrl+Alt+Shift+Super+a"},
        {{keysym_Page_Down, MOD_CONTROL | MOD_NOREPEAT}, L"Ctrl+Page_Down"},
        {{0, MOD_CONTROL}, L""}, // no key
    };
    for (const row& r : rows) {
        EXPECT_EQ(ui::hot_key_text(r.key), r.text);
        if (r.text.empty())
            continue;
        const auto back = ui::parse_hot_key_text(r.text);
        ASSERT_TRUE(back.has_value()) << ::testing::PrintToString(r.text);
        EXPECT_EQ(*back, ui::normal_hot_key(r.key));
    }
}

// The hot-key control and RegisterHotKey number the same modifiers apart
// (Shift is 1 for one and 4 for the other).
TEST(HotKeyText, ControlModifiersAreRegisterHotKeysAndBack)
{
    const struct {
        unsigned hotkeyf;
        unsigned modifiers;
    } cases[] = {
        {HOTKEYF_SHIFT, MOD_SHIFT},
        {HOTKEYF_CONTROL, MOD_CONTROL},
        {HOTKEYF_ALT, MOD_ALT},
        {HOTKEYF_WIN, MOD_WIN},
        {HOTKEYF_SHIFT | HOTKEYF_CONTROL | HOTKEYF_ALT | HOTKEYF_WIN, MOD_SHIFT | MOD_CONTROL | MOD_ALT | MOD_WIN},
        {0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ui::modifiers_from_hotkeyf(c.hotkeyf), c.modifiers) << c.hotkeyf;
        EXPECT_EQ(ui::hotkeyf_from_modifiers(c.modifiers), c.hotkeyf) << c.modifiers;
    }
    // The key's own bits are no modifiers.
    EXPECT_EQ(ui::modifiers_from_hotkeyf(HOTKEYF_EXT | HOTKEYF_XF86 | HOTKEYF_ALT), unsigned{MOD_ALT});
}

} // namespace

// The one rule of the Keyboard Shortcut dialog and of the profile's reader:
// what is held for the whole desktop must not be taken from typing.
TEST(HotKeyText, StandsForTheDesktopOnlyWithCtrlAltOrSuperOrAsAKeyNobodyTypes)
{
    struct row {
        const wchar_t* text;
        bool stands;
    };
    const row rows[] = {
        // Keys typed in text, alone or with Shift only.
        {L"a", false},
        {L"A", false},
        {L"space", false},
        {L"Return", false},
        {L"KP_Enter", false},
        {L"Tab", false},
        {L"Escape", false},
        {L"BackSpace", false},
        {L"Delete", false},
        {L"Menu", false},
        {L"Page_Up", false},
        {L"1", false},
        {L"Shift+a", false},
        {L"Shift+space", false},
        {L"Shift+Return", false},
        // With Ctrl, Alt or Super, any key.
        {L"Ctrl+a", true},
        {L"Alt+space", true},
        {L"Super+Return", true},
        {L"Ctrl+Shift+a", true},
        {L"Shift+Super+Page_Up", true},
        // The keys nobody types in text, with any modifiers or none.
        {L"F1", true},
        {L"F12", true},
        {L"F35", true},
        {L"Shift+F5", true},
        {L"Pause", true},
        {L"Print", true},
        {L"XF86AudioPlay", true},
        {L"Shift+XF86MonBrightnessUp", true},
    };
    for (const row& r : rows) {
        const auto key = ui::parse_hot_key_text(r.text);
        ASSERT_TRUE(key) << ::testing::PrintToString(std::wstring(r.text));
        EXPECT_EQ(ui::stands_as_hot_key(*key), r.stands) << ::testing::PrintToString(std::wstring(r.text));
    }
    // No key, or a modifier as the key, stands for nothing.
    EXPECT_FALSE(ui::stands_as_hot_key({}));
    EXPECT_FALSE(ui::stands_as_hot_key({0, MOD_CONTROL | MOD_ALT}));
    EXPECT_FALSE(ui::stands_as_hot_key({0xffe3 /* Control_L */, MOD_ALT}));
}
