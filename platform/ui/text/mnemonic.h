// Windows labels mark their mnemonic with "&" ("&&" is a plain "&"). These
// turn such a label into what GTK and Pango want, in UTF-8.
#pragma once

#include <string>

namespace ui {

// As a GTK mnemonic label: "_x" marks the mnemonic, a plain "_" is doubled.
std::string mnemonic_to_gtk(const std::wstring& text);

// The text as drawn: prefixes resolved when prefixes is true (DrawText
// without DT_NOPREFIX), with the UTF-8 byte index of the character to
// underline in *underline_at, or -1. A lone "&" at the end is dropped.
std::string strip_prefixes(const std::wstring& text, bool prefixes, int* underline_at);

} // namespace ui
