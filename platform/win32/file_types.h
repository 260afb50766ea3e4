// The desktop's file types, as both the HKEY_CLASSES_ROOT view and the launch
// with a type's program see them. No GLib in here.
#pragma once

#include <optional>
#include <string>

namespace win32 {

// The MIME type the desktop gives files with the extension ext (dot
// included, UTF-8); nothing for an extension it does not know.
std::optional<std::string> mime_type_for_extension(const std::string& ext);

} // namespace win32
