// OpenWithAssociatedProgramW: the face of desktop/launch's start of a file
// type's program with a URL.
#include <shellapi.h>

#include "desktop/launch/launch.h"
#include "platform/win32/file_types.h"
#include "platform/win32/shell_launch.h"
#include "platform/win32/wide_text.h"

#include <glib.h>

#include <string>

namespace {

// The failure of OpenWithAssociatedProgramW: as ShellExecuteW's, for a BOOL
// call.
BOOL refuse(const win32::system_error& error, const char* what)
{
    g_debug("OpenWithAssociatedProgramW: %s (error %lu)", what, static_cast<unsigned long>(error.code));
    win32::set_last_error(error);
    return FALSE;
}

BOOL refuse(DWORD code, const char* what)
{
    return refuse(win32::system_error{code, {}}, what);
}

} // namespace

BOOL WINAPI OpenWithAssociatedProgramW(LPCWSTR pszExtension, LPCWSTR pszUrl, DWORD dwFlags)
{
    if (!pszExtension || !pszUrl || !*pszUrl || (dwFlags & ~static_cast<DWORD>(OAP_NEW_WINDOW)) != 0)
        return refuse(ERROR_INVALID_PARAMETER, "invalid arguments");
    const auto type = win32::mime_type_for_extension(win32::wide_to_utf8(pszExtension));
    if (!type)
        return refuse(ERROR_NO_ASSOCIATION, "the extension has no file type");
    const desktop::launch::failure failure =
        desktop::launch::open_with_type_program(*type, win32::wide_to_utf8(pszUrl), (dwFlags & OAP_NEW_WINDOW) != 0);
    if (failure.failed())
        return refuse(win32::shell::error_of(failure), failure.step);
    return TRUE;
}
