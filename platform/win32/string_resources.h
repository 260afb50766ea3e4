// The program's string table. On Windows the strings live in the executable's
// resources; here the program hands its table over once at start-up and
// LoadStringW reads from it.
#pragma once

#include <windows.h>

#include <cstddef>

namespace win32 {

struct string_resource {
    UINT id;
    const wchar_t* text;
};

// Adds the entries to the table. The texts are copied, so the table may be a
// temporary. An id registered again gets the new text; pointers handed out
// earlier for it stay valid (they keep the old text). Entries with a null
// text are ignored.
void register_string_table(const string_resource* table, size_t count);

} // namespace win32
