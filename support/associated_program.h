// The program that the file-type associations register for a file's type and
// a shell verb.
#pragma once

#include <string>

namespace zeph {

// The registered program's path without quotes or arguments; a copy of path
// when the command starts the file itself ("%1"); empty when the extension,
// type, verb or command is not registered. A null verb means the type's
// default verb. Throws com::com_error when a registered value is not text.
std::wstring find_associated_program(const wchar_t* path, const wchar_t* verb = nullptr);

} // namespace zeph
