// Conversions between wchar_t text (one code point per unit here) and the
// encodings the platform speaks: UTF-8 for file names and GTK, UTF-16 for
// registry data and page scripts. A NUL is a character like any other.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace win32 {

// Invalid or truncated sequences become U+FFFD, one per offending byte.
std::wstring utf8_to_wide(std::string_view bytes);

// Characters outside Unicode and surrogate code points become U+FFFD.
std::string wide_to_utf8(std::wstring_view text);

// Code points above U+FFFF become surrogate pairs; what is no Unicode scalar
// value becomes U+FFFD.
std::u16string wide_to_utf16(std::wstring_view text);

// As wide_to_utf16, in bytes; with terminator, a NUL unit (two zero bytes)
// ends the data.
std::vector<BYTE> wide_to_utf16le(std::wstring_view text, bool terminator = true);

// A surrogate pair is one character; a surrogate without its partner
// becomes U+FFFD.
std::wstring utf16_to_wide(std::u16string_view units);

// As utf16_to_wide, from units little-endian bytes.
std::wstring utf16le_to_wide(const BYTE* bytes, std::size_t units);

// Wide text that may still hold the surrogate pairs of text that came
// through UTF-16: each pair joined into its character, a surrogate without
// its partner U+FFFD, every unit above U+FFFF left as it is.
std::wstring join_surrogate_pairs(std::wstring_view text);

// The length in UTF-16 code units: two for a unit above U+FFFF, one for
// any other.
std::size_t utf16_length(std::wstring_view text);

} // namespace win32
