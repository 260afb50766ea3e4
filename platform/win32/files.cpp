// File calls: copying without ever replacing what the user has, and testing
// for a path.
#include <shlwapi.h>
#include <windows.h>

#include "platform/win32/glib_ptr.h"
#include "platform/win32/system_errors.h"
#include "platform/win32/wide_text.h"

#include <gio/gio.h>
#include <glib/gstdio.h>

BOOL WINAPI CopyFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, BOOL bFailIfExists)
{
    if (!lpExistingFileName || !lpNewFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const win32::g_object_ptr<GFile> from(g_file_new_for_path(win32::wide_to_utf8(lpExistingFileName).c_str()));
    const win32::g_object_ptr<GFile> to(g_file_new_for_path(win32::wide_to_utf8(lpNewFileName).c_str()));
    // Without overwrite GIO creates the new file exclusively: a file that
    // appeared meanwhile is never replaced.
    const auto flags = static_cast<GFileCopyFlags>(G_FILE_COPY_TARGET_DEFAULT_PERMS |
                                                   (bFailIfExists ? G_FILE_COPY_NONE : G_FILE_COPY_OVERWRITE));
    GError* error = nullptr;
    if (!g_file_copy(from.get(), to.get(), flags, nullptr, nullptr, nullptr, &error)) {
        g_debug("CopyFileW: %s", error ? error->message : "");
        win32::set_last_error(win32::error_from_gerror(error, win32::failed_call::file));
        g_clear_error(&error);
        return FALSE;
    }
    return TRUE;
}

BOOL WINAPI PathFileExistsW(LPCWSTR pszPath)
{
    // Null must be caught before the conversion; an empty path names nothing.
    if (!pszPath || !*pszPath)
        return FALSE;
    // Symbolic links are followed, so one whose target is gone counts as missing.
    return g_file_test(win32::wide_to_utf8(pszPath).c_str(), G_FILE_TEST_EXISTS) ? TRUE : FALSE;
}
