// How a failed launch reads on Windows: ShellExecuteW's small result codes,
// with the reason in the last error.
#include "platform/win32/shell_launch.h"

#include <glib.h>

namespace win32::shell {

win32::system_error error_of(const desktop::launch::failure& failure)
{
    using kind = desktop::launch::failure::kind;
    switch (failure.why) {
    case kind::none:
        break;
    case kind::not_found:
        return {ERROR_FILE_NOT_FOUND, {}};
    case kind::no_program:
        return {ERROR_NO_ASSOCIATION, {}};
    case kind::no_entry:
        return {ERROR_FILE_NOT_FOUND, {}};
    case kind::no_private_window:
        return {ERROR_NOT_SUPPORTED, {}};
    case kind::timed_out:
        return {ERROR_TIMEOUT, {}};
    case kind::given_up:
        return {ERROR_CANCELLED, {}};
    case kind::gerror:
        return win32::error_from_gerror(failure.error.get(), win32::failed_call::launch);
    case kind::os:
        return win32::error_from_errno(failure.os_error, win32::failed_call::launch);
    }
    return {};
}

// ShellExecute's own result for a failure is one of the small codes (<= 32)
// the original call used; the detail goes to the last error. what says
// which step failed, for the debug log; it never holds the file or its
// arguments, which carry what the user typed.
HINSTANCE fail(const win32::system_error& error, const char* what)
{
    const DWORD code = error.code;
    g_debug("ShellExecuteW: %s (error %lu)", what, static_cast<unsigned long>(code));
    win32::set_last_error(error);
    INT_PTR result = 31; // no association, the catch-all
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND || code == ERROR_ACCESS_DENIED ||
        code == ERROR_NOT_ENOUGH_MEMORY)
        result = static_cast<INT_PTR>(code);
    else if (code == ERROR_BAD_EXE_FORMAT)
        result = 11;
    return reinterpret_cast<HINSTANCE>(result);
}

HINSTANCE fail(DWORD code, const char* what)
{
    return fail(win32::system_error{code, {}}, what);
}

HINSTANCE succeed()
{
    return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(42));
}

HINSTANCE result_of(const desktop::launch::failure& failure)
{
    return failure.failed() ? fail(error_of(failure), failure.step) : succeed();
}

} // namespace win32::shell
