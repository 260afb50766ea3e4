// Why making, reading or writing something in the user's folders failed, as
// a Win32 code. Apart from user_folders.h, which the profile includes without
// the Win32 names.
#pragma once

#include <windows.h>

namespace win32 {

// The Win32 code for an errno value.
DWORD error_from_folder_errno(int e);

} // namespace win32
