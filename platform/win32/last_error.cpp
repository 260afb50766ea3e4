#include <windows.h>

namespace {
// Each thread sees only the failures of its own calls.
thread_local DWORD t_last_error = ERROR_SUCCESS;
} // namespace

DWORD WINAPI GetLastError(void)
{
    return t_last_error;
}

void WINAPI SetLastError(DWORD dwErrCode)
{
    t_last_error = dwErrCode;
}
