#include "gtk/hot_key_text.h"

#include "platform/win32/wide_text.h"
#include "support/text.h"

#include <commctrl.h>
#include <winuser.h>

#include <gdk/gdk.h>
#include <X11/Xlib.h>

#include <array>
#include <cwctype>

namespace ui {
namespace {

struct modifier_name {
    unsigned flag;
    unsigned short hotkeyf; // the hot-key control's flag for it
    const wchar_t* name;
};

// In the order they are written.
constexpr std::array<modifier_name, 4> modifier_names{{
    {MOD_CONTROL, HOTKEYF_CONTROL, L"Ctrl"},
    {MOD_ALT, HOTKEYF_ALT, L"Alt"},
    {MOD_SHIFT, HOTKEYF_SHIFT, L"Shift"},
    {MOD_WIN, HOTKEYF_WIN, L"Super"},
}};

bool equal_ignoring_case(const std::wstring& a, const std::wstring& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::towlower(a[i]) != std::towlower(b[i]))
            return false;
    return true;
}

// The X11 names (Xlib's table, which needs no display: GDK's drops the
// "XF86" of the vendor keys). It is case-sensitive ("Return", "F12",
// "Page_Up"); a name written in another case is looked up among every named
// keysym.
unsigned keysym_from_name(const std::wstring& name)
{
    const std::string utf8 = win32::wide_to_utf8(name);
    if (const KeySym keysym = XStringToKeysym(utf8.c_str()); keysym != NoSymbol)
        return static_cast<unsigned>(keysym);
    // The usual spellings of the names each is known by: "page_up" is
    // "Page_Up", "kp_enter" "KP_Enter", but the table knows it as "Prior".
    std::string title = utf8, upper_first = utf8;
    bool start = true, first_part = true;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        title[i] = start ? g_ascii_toupper(c) : g_ascii_tolower(c);
        upper_first[i] = first_part ? g_ascii_toupper(c) : title[i];
        start = c == '_';
        first_part = first_part && c != '_';
    }
    for (const std::string& spelling : {title, upper_first})
        if (const KeySym keysym = XStringToKeysym(spelling.c_str()); keysym != NoSymbol)
            return static_cast<unsigned>(keysym);
    auto matches = [&](guint keysym) {
        const char* named = XKeysymToString(keysym);
        return named && g_ascii_strcasecmp(named, utf8.c_str()) == 0;
    };
    // Latin-1, the special keys, and the vendor keys (media, brightness).
    for (guint keysym = 0x20; keysym <= 0xFFFF; ++keysym)
        if (matches(keysym))
            return keysym;
    for (guint keysym = 0x1008FF00; keysym <= 0x1008FFFF; ++keysym)
        if (matches(keysym))
            return keysym;
    return 0;
}

} // namespace

bool is_modifier_keysym(unsigned keysym)
{
    return (keysym >= GDK_KEY_Shift_L && keysym <= GDK_KEY_Hyper_R) ||
           (keysym >= GDK_KEY_ISO_Lock && keysym <= GDK_KEY_ISO_Last_Group_Lock) || keysym == GDK_KEY_Mode_switch ||
           keysym == GDK_KEY_Num_Lock || keysym == GDK_KEY_Scroll_Lock;
}

bool is_vendor_keysym(unsigned keysym) { return keysym >= 0x1008FF00 && keysym <= 0x1008FFFF; }

bool stands_as_hot_key(const hot_key& key)
{
    const unsigned keysym = gdk_keyval_to_lower(key.keysym);
    if (!keysym || is_modifier_keysym(keysym))
        return false;
    if (key.modifiers & (MOD_CONTROL | MOD_ALT | MOD_WIN))
        return true;
    return (keysym >= GDK_KEY_F1 && keysym <= GDK_KEY_F35) || keysym == GDK_KEY_Pause || keysym == GDK_KEY_Print ||
           is_vendor_keysym(keysym);
}

hot_key normal_hot_key(hot_key key)
{
    key.keysym = gdk_keyval_to_lower(key.keysym);
    key.modifiers &= MOD_ALT | MOD_CONTROL | MOD_SHIFT | MOD_WIN;
    return key;
}

std::wstring hot_key_text(const hot_key& key)
{
    if (!key.keysym)
        return {};
    // GDK's names are the familiar ones ("Page_Up" where X11's table says
    // "Prior"), but for the vendor keys it drops X11's "XF86".
    const unsigned keysym = normal_hot_key(key).keysym;
    const char* name = gdk_keyval_name(keysym);
    if (!name || XStringToKeysym(name) != keysym)
        name = XKeysymToString(keysym);
    if (!name)
        return {};
    std::wstring text;
    for (const modifier_name& m : modifier_names)
        if (key.modifiers & m.flag)
            text += std::wstring(m.name) + L"+";
    return text + win32::utf8_to_wide(name);
}

std::optional<hot_key> parse_hot_key_text(const std::wstring& text)
{
    hot_key key;
    std::size_t begin = 0;
    for (;;) {
        const std::size_t plus = text.find(L'+', begin);
        // The last part is the key; "Ctrl++" would name the plus key, but
        // its keysym name is "plus".
        if (plus == std::wstring::npos)
            break;
        std::wstring part = text.substr(begin, plus - begin);
        zeph::trim(part);
        unsigned flag = 0;
        for (const modifier_name& m : modifier_names)
            if (equal_ignoring_case(part, m.name))
                flag = m.flag;
        if (!flag || (key.modifiers & flag))
            return std::nullopt;
        key.modifiers |= flag;
        begin = plus + 1;
    }
    std::wstring name = text.substr(begin);
    zeph::trim(name);
    if (name.empty())
        return std::nullopt;
    key.keysym = keysym_from_name(name);
    if (!key.keysym || is_modifier_keysym(key.keysym))
        return std::nullopt;
    return normal_hot_key(key);
}

unsigned modifiers_from_hotkeyf(unsigned hotkeyf)
{
    unsigned modifiers = 0;
    for (const modifier_name& m : modifier_names)
        if (hotkeyf & m.hotkeyf)
            modifiers |= m.flag;
    return modifiers;
}

unsigned short hotkeyf_from_modifiers(unsigned modifiers)
{
    unsigned short hotkeyf = 0;
    for (const modifier_name& m : modifier_names)
        if (modifiers & m.flag)
            hotkeyf |= m.hotkeyf;
    return hotkeyf;
}

} // namespace ui
