// How a failed launch reads on Windows: errno values and GIO's errors as
// Win32 codes, and ShellExecuteW's small result codes.
#include "platform/win32/shell_launch.h"

#include <gio/gio.h>

#include <cerrno>

namespace win32::shell {

namespace {

constexpr DWORD error_sharing_violation = 32;
constexpr DWORD error_bad_pathname = 161;

} // namespace

DWORD win32_error_from_errno(int e)
{
    switch (e) {
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
    case ELOOP:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
        return ERROR_ACCESS_DENIED;
    case ENOMEM:
    case EAGAIN:
        return ERROR_NOT_ENOUGH_MEMORY;
    case ENOEXEC:
    case ELIBBAD:
        return ERROR_BAD_EXE_FORMAT;
    case ENAMETOOLONG:
    case E2BIG: // an argument (the URL) longer than the kernel passes on
        return ERROR_FILENAME_EXCED_RANGE;
    case ETXTBSY:
        return error_sharing_violation;
    case EINVAL:
        return ERROR_INVALID_PARAMETER;
    default:
        return ERROR_GEN_FAILURE;
    }
}

DWORD win32_error_from_gerror(const GError* error)
{
    if (!error)
        return ERROR_GEN_FAILURE;
    if (error->domain == G_IO_ERROR) {
        switch (error->code) {
        case G_IO_ERROR_NOT_FOUND:
            return ERROR_FILE_NOT_FOUND;
        case G_IO_ERROR_NOT_SUPPORTED:
        case G_IO_ERROR_NOT_MOUNTED:
            // GIO's answer when no application handles the URI's scheme or type.
            return ERROR_NO_ASSOCIATION;
        case G_IO_ERROR_PERMISSION_DENIED:
            return ERROR_ACCESS_DENIED;
        case G_IO_ERROR_INVALID_FILENAME:
        case G_IO_ERROR_INVALID_ARGUMENT:
            return error_bad_pathname;
        case G_IO_ERROR_NO_SPACE:
            return ERROR_NOT_ENOUGH_MEMORY;
        case G_IO_ERROR_TIMED_OUT:
            return ERROR_TIMEOUT;
        default:
            return ERROR_GEN_FAILURE;
        }
    }
    if (error->domain == G_SPAWN_ERROR) {
        switch (error->code) {
        case G_SPAWN_ERROR_NOENT:
            return ERROR_FILE_NOT_FOUND;
        case G_SPAWN_ERROR_ACCES:
        case G_SPAWN_ERROR_PERM:
        case G_SPAWN_ERROR_ISDIR:
            return ERROR_ACCESS_DENIED;
        case G_SPAWN_ERROR_NOMEM:
            return ERROR_NOT_ENOUGH_MEMORY;
        case G_SPAWN_ERROR_NOEXEC:
        case G_SPAWN_ERROR_LIBBAD:
            return ERROR_BAD_EXE_FORMAT;
        case G_SPAWN_ERROR_TOO_BIG:
            return ERROR_FILENAME_EXCED_RANGE;
        default:
            return ERROR_GEN_FAILURE;
        }
    }
    return ERROR_GEN_FAILURE;
}

// ShellExecute's own result for a failure is one of the small codes (<= 32)
// the original call used; the detail goes to the last error. what says
// which step failed, for the debug log; it never holds the file or its
// arguments, which carry what the user typed.
HINSTANCE fail(DWORD code, const char* what)
{
    g_debug("ShellExecuteW: %s (error %lu)", what, static_cast<unsigned long>(code));
    SetLastError(code);
    INT_PTR result = 31; // no association, the catch-all
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND || code == ERROR_ACCESS_DENIED ||
        code == ERROR_NOT_ENOUGH_MEMORY)
        result = static_cast<INT_PTR>(code);
    else if (code == ERROR_BAD_EXE_FORMAT)
        result = 11;
    return reinterpret_cast<HINSTANCE>(result);
}

HINSTANCE succeed()
{
    return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(42));
}

} // namespace win32::shell
