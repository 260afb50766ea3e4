// Text between the program (wide strings) and page scripts (UTF-16
// strings), with no GTK: values go into scripts as JSON string literals and
// come back as hex-encoded UTF-16 code units.
#pragma once

#include <optional>
#include <string>

namespace ui {

// A double-quoted JavaScript/JSON string literal of text; everything but
// printable ASCII is written as \uXXXX escapes of UTF-16 code units, so the
// literal is plain ASCII and can close nothing around it. Characters that
// are no Unicode scalar value become U+FFFD.
std::string js_string_literal(const std::wstring& text);

// Decodes four hex digits per UTF-16 code unit (as hexUtf16 of
// html/js/script_helpers.js writes them); surrogate pairs combine, unpaired
// surrogates become U+FFFD. Nothing when the text is not such a sequence.
std::optional<std::wstring> decode_utf16_hex(const std::string& hex);

} // namespace ui
