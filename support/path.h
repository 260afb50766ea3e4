// Path helpers. Both '\' and '/' count as separators wherever a path is
// searched, whichever one the caller writes.
#pragma once

#include <windows.h>

#include <string>

namespace zeph {

bool is_path_separator(wchar_t ch);

// Points at the last '.' of the path when no separator follows it. Without an
// extension: null when null_if_none is set, otherwise a shared empty string.
const wchar_t* path_extension(const wchar_t* path, bool null_if_none = false);

// folder + separator (only when folder is non-empty and does not already end
// in a separator) + name. A null folder counts as empty; a null name adds
// nothing.
std::wstring path_combine(const wchar_t* folder, const wchar_t* name, wchar_t separator);

// Full path of the module's file; null stands for the running executable.
// The empty string when the system cannot tell.
std::wstring module_file_name(HMODULE module = nullptr);

// module_file_name cut before its last separator.
std::wstring module_directory(HMODULE module = nullptr);

} // namespace zeph
