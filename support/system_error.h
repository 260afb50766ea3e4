// Error codes: HRESULTs made from Win32 codes, and the system's texts for them.
#pragma once

#include <windows.h>

#include <string>

namespace zeph {

// The system's message text for a Win32 code or HRESULT, trimmed;
// "Unknown error" when the system has none.
std::wstring system_error_text(DWORD code);

// The code itself when zero or negative, else (code & 0xFFFF) | 0x80070000.
HRESULT hresult_from_win32(LONG code);

} // namespace zeph
