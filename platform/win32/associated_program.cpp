// OpenWithAssociatedProgramW and OpenInBrowserW: the faces of desktop/launch's
// start of a file type's program, or of a browser, with URLs.
#include <shellapi.h>

#include "desktop/launch/launch.h"
#include "platform/win32/file_types.h"
#include "platform/win32/shell_launch.h"
#include "platform/win32/wide_text.h"

#include <glib.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The failure of OpenWithAssociatedProgramW: as ShellExecuteW's, for a BOOL
// call.
BOOL refuse(const win32::system_error& error, const char* what)
{
    g_debug("OpenWithAssociatedProgramW: %s (error %lu)", what, static_cast<unsigned long>(error.code));
    // Set after the log call, so nothing done while logging can replace the code the caller reads
    // with GetLastError.
    win32::set_last_error(error);
    return FALSE;
}

BOOL refuse(DWORD code, const char* what)
{
    return refuse(win32::system_error{code, {}}, what);
}

} // namespace

// An extension that is empty or just "." passes the argument check, but mime_type_for_extension
// rejects names under two characters, so it ends as ERROR_NO_ASSOCIATION.
BOOL WINAPI OpenWithAssociatedProgramW(LPCWSTR pszExtension, LPCWSTR pszUrl, DWORD dwFlags)
{
    // Any flag bit other than OAP_NEW_WINDOW fails the call rather than being ignored.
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

BOOL WINAPI OpenInBrowserW(LPCWSTR pszEntry, const LPCWSTR* rgpszUrls, UINT cUrls, DWORD dwFlags, LPWSTR pszName,
                           DWORD cchName)
{
    // Emptied before the first check, so a refused call still leaves a terminated string; with
    // cchName 0 the buffer is not touched.
    if (pszName && cchName > 0)
        *pszName = L'\0';
    if (!rgpszUrls || cUrls == 0 ||
        (dwFlags & ~static_cast<DWORD>(OIB_NEW_WINDOW | OIB_PRIVATE | OIB_HTML_PROGRAM)) != 0)
        return refuse(ERROR_INVALID_PARAMETER, "OpenInBrowserW: invalid arguments");
    // Every URL is checked and converted before the launch: if the third of three is empty, the
    // first two are not opened either.
    std::vector<std::string> urls;
    for (UINT i = 0; i < cUrls; ++i) {
        if (!rgpszUrls[i] || !*rgpszUrls[i])
            return refuse(ERROR_INVALID_PARAMETER, "OpenInBrowserW: an empty URL");
        urls.push_back(win32::wide_to_utf8(rgpszUrls[i]));
    }
    desktop::launch::browser_choice browser;
    if (pszEntry)
        browser.entry_id = win32::wide_to_utf8(pszEntry);
    browser.html_program = (dwFlags & OIB_HTML_PROGRAM) != 0;
    // OIB_PRIVATE is tested first, so it wins when OIB_NEW_WINDOW is set as well.
    browser.window = (dwFlags & OIB_PRIVATE)      ? desktop::launch::browser_window::private_window
                     : (dwFlags & OIB_NEW_WINDOW) ? desktop::launch::browser_window::new_window
                                                  : desktop::launch::browser_window::any;
    std::string name;
    const desktop::launch::failure failure = desktop::launch::open_in_browser(browser, urls, &name);
    // Runs before the failure test, so a name set by a failed launch reaches the caller too. A
    // long name is cut silently: with cchName 5, "Browser" gives n = min(7, 4) = 4 and the buffer
    // holds "Brow" plus the terminator, which copy does not write. The cchName > 0 test also keeps
    // cchName - 1 from wrapping.
    if (pszName && cchName > 0) {
        const std::wstring wide = win32::utf8_to_wide(name);
        const std::size_t n = std::min<std::size_t>(wide.size(), cchName - 1);
        wide.copy(pszName, n);
        pszName[n] = L'\0';
    }
    if (failure.failed())
        return refuse(win32::shell::error_of(failure), failure.step);
    return TRUE;
}
