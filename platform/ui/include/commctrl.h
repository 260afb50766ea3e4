// The common controls the program uses: the hot-key control, which takes a
// key combination as it is pressed.
#pragma once

#include <winuser.h>

#define HOTKEY_CLASSW L"msctls_hotkey32"
#define HOTKEY_CLASS HOTKEY_CLASSW

// The modifiers of a hot-key control's combination (the high byte of
// HKM_GETHOTKEY's result). HOTKEYF_WIN, the Super key, is this layer's own.
#define HOTKEYF_SHIFT 0x01
#define HOTKEYF_CONTROL 0x02
#define HOTKEYF_ALT 0x04
#define HOTKEYF_EXT 0x08
#define HOTKEYF_WIN 0x10

// wParam: the key in the low word and the HOTKEYF_ modifiers in the high
// word (the Windows control packs both into one word; X11 keysyms need the
// whole low word). HKM_GETHOTKEY gives them packed the same way; 0 is none.
// A keysym above 0xFFFF goes in packed only when it is an XF86 vendor key
// (0x1008FF00 to 0x1008FFFF: media, volume, brightness): its low word, with
// HOTKEYF_XF86 beside the modifiers in the high word.
#define HOTKEYF_XF86 0x0100
#define HKM_SETHOTKEY (WM_USER + 1)
#define HKM_GETHOTKEY (WM_USER + 2)
