// The program of a desktop entry's Exec line, apart from the rest of the
// line. Pure text work: no GLib, so that it can be tested on its own.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace win32 {

struct exec_program {
    std::string program; // the first word, unquoted
    std::size_t rest;    // where the rest of the line starts, as written
};

// Blanks (spaces and tabs) before the first word are passed over. A word in
// double quotes ends at the closing quote, and inside it a backslash takes
// the next character as it is; an unquoted word ends at the next blank and
// keeps backslashes and quotes. Nothing for an empty program or a quote that
// is never closed (a broken entry). The rest (field codes and all) is left
// exactly as written.
std::optional<exec_program> split_exec_program(std::string_view exec);

} // namespace win32
