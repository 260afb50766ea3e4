// Conversions between wchar_t text (one code point per unit here) and the
// encodings the platform speaks: UTF-8 for file names and GTK, UTF-16LE for
// registry data.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

namespace win32 {

// Invalid or truncated sequences become U+FFFD, one per offending byte.
std::wstring utf8_to_wide(std::string_view bytes);

// Characters outside Unicode and surrogate code points become U+FFFD.
std::string wide_to_utf8(std::wstring_view text);

// Code points above U+FFFF become surrogate pairs; with terminator, a NUL
// unit (two zero bytes) ends the data.
std::vector<BYTE> wide_to_utf16le(std::wstring_view text, bool terminator = true);

} // namespace win32
