#include "platform/win32/system_errors.h"

#include "platform/win32/translation.h"
#include "platform/win32/wide_text.h"

#include <gio/gio.h>

#include <cerrno>
#include <cstddef>

namespace win32 {

namespace {

// Win32 codes that the headers do not name, and that have no text in our
// table: the system's text goes with them.
constexpr DWORD error_sharing_violation = 32;
constexpr DWORD error_disk_full = 112;
constexpr DWORD error_bad_pathname = 161;

// What is shown when the system gave no words of its own; FormatMessageW
// has the same text for E_FAIL.
constexpr const wchar_t* unspecified = N_(L"The operation failed for an unspecified reason.");

bool has_table_text(DWORD code)
{
    return code != ERROR_GEN_FAILURE && code != error_sharing_violation && code != error_disk_full
           && code != error_bad_pathname;
}

system_error with_text(DWORD code, const std::string& utf8)
{
    system_error error{code, {}};
    if (has_table_text(code))
        return error;
    try {
        error.text = utf8_to_wide(utf8);
    } catch (...) {
        // Text that is not UTF-8: the fallback below says at least that.
    }
    if (error.text.empty())
        error.text = translate(unspecified);
    return error;
}

DWORD code_from_errno(int e, failed_call call)
{
    switch (e) {
    case ENOENT:
        return call == failed_call::folder ? ERROR_PATH_NOT_FOUND : ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
    case ELOOP:
        return ERROR_PATH_NOT_FOUND;
    case EEXIST:
        return call == failed_call::folder ? ERROR_ALREADY_EXISTS : ERROR_FILE_EXISTS;
    case EACCES:
    case EPERM:
    case EISDIR:
        return ERROR_ACCESS_DENIED;
    case ENOMEM:
    case EAGAIN: // fork's answer when the process table or memory is full
        return ERROR_NOT_ENOUGH_MEMORY;
    case ENOEXEC:
    case ELIBBAD:
        return ERROR_BAD_EXE_FORMAT;
    case ENAMETOOLONG:
    case E2BIG: // an argument (the URL) longer than the kernel passes on
        return ERROR_FILENAME_EXCED_RANGE;
    case ETXTBSY:
        return error_sharing_violation;
    case ENOSPC:
        return error_disk_full;
    case EINVAL:
        return ERROR_INVALID_PARAMETER;
    default:
        return ERROR_GEN_FAILURE;
    }
}

// GLib's file and spawn errors are errno values under other names.
struct errno_name {
    gint code;
    int e;
};

const errno_name file_errors[] = {
    {G_FILE_ERROR_EXIST, EEXIST},
    {G_FILE_ERROR_ISDIR, EISDIR},
    {G_FILE_ERROR_ACCES, EACCES},
    {G_FILE_ERROR_NAMETOOLONG, ENAMETOOLONG},
    {G_FILE_ERROR_NOENT, ENOENT},
    {G_FILE_ERROR_NOTDIR, ENOTDIR},
    {G_FILE_ERROR_LOOP, ELOOP},
    {G_FILE_ERROR_NOSPC, ENOSPC},
    {G_FILE_ERROR_NOMEM, ENOMEM},
    {G_FILE_ERROR_AGAIN, EAGAIN},
    {G_FILE_ERROR_INVAL, EINVAL},
    {G_FILE_ERROR_PERM, EPERM},
    {G_FILE_ERROR_TXTBSY, ETXTBSY},
};

// FAILED, FORK, READ, CHDIR, IO, MFILE and NFILE have no closer code.
const errno_name spawn_errors[] = {
    {G_SPAWN_ERROR_ACCES, EACCES},
    {G_SPAWN_ERROR_PERM, EPERM},
    {G_SPAWN_ERROR_TOO_BIG, E2BIG},
    {G_SPAWN_ERROR_NOEXEC, ENOEXEC},
    {G_SPAWN_ERROR_NAMETOOLONG, ENAMETOOLONG},
    {G_SPAWN_ERROR_NOENT, ENOENT},
    {G_SPAWN_ERROR_NOMEM, ENOMEM},
    {G_SPAWN_ERROR_NOTDIR, ENOTDIR},
    {G_SPAWN_ERROR_LOOP, ELOOP},
    {G_SPAWN_ERROR_TXTBUSY, ETXTBSY},
    {G_SPAWN_ERROR_INVAL, EINVAL},
    {G_SPAWN_ERROR_ISDIR, EISDIR},
    {G_SPAWN_ERROR_LIBBAD, ELIBBAD},
};

// The errno value of a code in one of the tables; 0 when it has none.
template <std::size_t N>
int errno_of(const errno_name (&names)[N], gint code)
{
    for (const errno_name& n : names) {
        if (n.code == code)
            return n.e;
    }
    return 0;
}

DWORD code_from_io_error(gint code, failed_call call)
{
    switch (code) {
    case G_IO_ERROR_NOT_FOUND:
        return call == failed_call::folder ? ERROR_PATH_NOT_FOUND : ERROR_FILE_NOT_FOUND;
    case G_IO_ERROR_EXISTS:
        return call == failed_call::folder ? ERROR_ALREADY_EXISTS : ERROR_FILE_EXISTS;
    case G_IO_ERROR_NOT_DIRECTORY:
    case G_IO_ERROR_TOO_MANY_LINKS:
        return ERROR_PATH_NOT_FOUND;
    case G_IO_ERROR_IS_DIRECTORY:
    case G_IO_ERROR_PERMISSION_DENIED:
        return ERROR_ACCESS_DENIED;
    case G_IO_ERROR_FILENAME_TOO_LONG:
        return ERROR_FILENAME_EXCED_RANGE;
    case G_IO_ERROR_NOT_SUPPORTED:
    case G_IO_ERROR_NOT_MOUNTED:
        // GIO's answer when no application handles the URI's scheme or type.
        return call == failed_call::launch ? ERROR_NO_ASSOCIATION : ERROR_NOT_SUPPORTED;
    case G_IO_ERROR_INVALID_FILENAME:
    case G_IO_ERROR_INVALID_ARGUMENT:
        return error_bad_pathname;
    case G_IO_ERROR_NO_SPACE:
        return error_disk_full;
    case G_IO_ERROR_TIMED_OUT:
        return ERROR_TIMEOUT;
    default:
        return ERROR_GEN_FAILURE;
    }
}

DWORD code_from_dbus_error(gint code)
{
    switch (code) {
    case G_DBUS_ERROR_NO_MEMORY:
        return ERROR_NOT_ENOUGH_MEMORY;
    case G_DBUS_ERROR_ACCESS_DENIED:
    case G_DBUS_ERROR_AUTH_FAILED:
        return ERROR_ACCESS_DENIED;
    case G_DBUS_ERROR_NO_REPLY:
    case G_DBUS_ERROR_TIMEOUT:
    case G_DBUS_ERROR_TIMED_OUT:
        // The handler was started over the bus and never answered.
        return ERROR_TIMEOUT;
    case G_DBUS_ERROR_FILE_NOT_FOUND:
        return ERROR_FILE_NOT_FOUND;
    case G_DBUS_ERROR_INVALID_ARGS:
        return ERROR_INVALID_PARAMETER;
    case G_DBUS_ERROR_NOT_SUPPORTED:
        return ERROR_NOT_SUPPORTED;
    default:
        // SERVICE_UNKNOWN, NAME_HAS_NO_OWNER, SPAWN_*, UNKNOWN_METHOD, ...
        return ERROR_GEN_FAILURE;
    }
}

} // namespace

system_error error_from_errno(int e, failed_call call)
{
    return with_text(code_from_errno(e, call), g_strerror(e));
}

system_error error_from_gerror(const GError* error, failed_call call)
{
    if (!error)
        return with_text(ERROR_GEN_FAILURE, {});
    DWORD code = ERROR_GEN_FAILURE;
    if (error->domain == G_IO_ERROR) {
        code = code_from_io_error(error->code, call);
    } else if (error->domain == G_DBUS_ERROR) {
        code = code_from_dbus_error(error->code);
    } else if (error->domain == G_FILE_ERROR) {
        if (const int e = errno_of(file_errors, error->code))
            code = code_from_errno(e, call);
    } else if (error->domain == G_SPAWN_ERROR) {
        if (const int e = errno_of(spawn_errors, error->code))
            code = code_from_errno(e, call);
    }
    if (has_table_text(code))
        return {code, {}};
    // An error that came over the bus reads "GDBus.Error:<name>: <text>";
    // the user gets the text.
    GError* copy = g_error_copy(error);
    g_dbus_error_strip_remote_error(copy);
    system_error result = with_text(code, copy->message ? copy->message : "");
    g_error_free(copy);
    return result;
}

} // namespace win32
