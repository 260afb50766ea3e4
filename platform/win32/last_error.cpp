#include <windows.h>

#include "platform/win32/system_errors.h"

namespace {
// Each thread sees only the failures of its own calls.
thread_local DWORD t_last_error = ERROR_SUCCESS;
// The system's words for that failure, where its code has no text that
// says what happened (system_errors.h).
thread_local std::wstring t_last_error_text;
} // namespace

DWORD WINAPI GetLastError(void)
{
    return t_last_error;
}

void WINAPI SetLastError(DWORD dwErrCode)
{
    t_last_error = dwErrCode;
    t_last_error_text.clear();
}

void win32::set_last_error(const system_error& error)
{
    SetLastError(error.code);
    try {
        t_last_error_text = error.text;
    } catch (...) {
        // Out of memory: the code's own text will have to do.
    }
}

std::wstring win32::last_error_text(DWORD code)
{
    if (t_last_error_text.empty() || t_last_error == ERROR_SUCCESS)
        return {};
    // An HRESULT made from a Win32 code stands for that code.
    if (code != t_last_error && code != (0x80070000u | (t_last_error & 0xFFFFu)))
        return {};
    return t_last_error_text;
}
