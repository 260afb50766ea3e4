// The readable form of a key for the whole desktop, as the profile keeps
// it: the modifiers among Ctrl, Alt, Shift and Super, in that order, each
// followed by "+", then the key's X11 keysym name ("Ctrl+Alt+space",
// "Super+F12"). Names and letter cases need no display.
#pragma once

#include <optional>
#include <string>

namespace ui {

struct hot_key {
    unsigned keysym = 0; // 0: no key
    unsigned modifiers = 0; // MOD_ALT, MOD_CONTROL, MOD_SHIFT, MOD_WIN

    bool operator==(const hot_key&) const = default;
};

// A letter is the same key in either case: its lower-case keysym stands for
// it, so that a key reads back as it was written.
hot_key normal_hot_key(hot_key key);
// Empty for no key, or one without a keysym name.
std::wstring hot_key_text(const hot_key& key);
// Case is ignored, and blanks around the parts. Nothing for a text that
// names no key, an unknown name or modifier, a modifier twice, or a
// modifier key as the key.
std::optional<hot_key> parse_hot_key_text(const std::wstring& text);
// Shift, Ctrl, Alt, Super and the other keys that only modify others.
bool is_modifier_keysym(unsigned keysym);
// The vendor keys (media, brightness, XF86...).
bool is_vendor_keysym(unsigned keysym);
// Whether the key may be held for the whole desktop: one with Ctrl, Alt or
// Super, or a key nobody types in text (F1 to F35, Pause, Print, a vendor
// key), with any modifiers. A letter, space or Return alone, or with Shift
// only, would be taken from everybody's typing. The Keyboard Shortcut dialog
// and the profile's reader both keep to this.
bool stands_as_hot_key(const hot_key& key);
// The hot-key control's modifiers (HOTKEYF_SHIFT, ...) are not
// RegisterHotKey's (MOD_SHIFT, ...); other bits are left out.
unsigned modifiers_from_hotkeyf(unsigned hotkeyf);
unsigned short hotkeyf_from_modifiers(unsigned modifiers);

} // namespace ui
