// The shell's folder calls on the XDG base directories.
#include <shlobj.h>

#include "platform/win32/glib_ptr.h"
#include "platform/win32/system_errors.h"
#include "platform/win32/user_folders.h"
#include "platform/win32/wide_text.h"

#include <gio/gio.h>
#include <glib/gstdio.h>

#include <cerrno>
#include <string>

namespace {

// Makes path and the folders above it; the system's errno on failure.
int make_folders(const std::string& path)
{
    // Tested first because g_mkdir_with_parents also returns 0 for a folder that is already there;
    // without this, callers could not tell a new folder from an existing one.
    if (g_file_test(path.c_str(), G_FILE_TEST_IS_DIR))
        return EEXIST;
    // The base-directory rules ask for folders only the user can open.
    return g_mkdir_with_parents(path.c_str(), 0700) == 0 ? 0 : errno;
}

} // namespace

std::string win32::user_config_dir()
{
    const gchar* dir = g_get_user_config_dir();
    // A relative path is passed over, as the base-directory rules require, and ~/.config is used
    // instead.
    if (dir && g_path_is_absolute(dir))
        return dir;
    const gchar_ptr fallback(g_build_filename(g_get_home_dir(), ".config", nullptr));
    return fallback.get();
}

std::vector<std::string> win32::system_config_dirs()
{
    std::vector<std::string> dirs;
    // The list ends with a null pointer; its order, which is the order of precedence, is kept.
    for (const gchar* const* dir = g_get_system_config_dirs(); dir && *dir; ++dir)
        if (g_path_is_absolute(*dir))
            dirs.emplace_back(*dir);
    return dirs;
}

HRESULT WINAPI SHGetFolderPathW(HWND, int csidl, HANDLE, DWORD, LPWSTR pszPath)
{
    // The create flag is masked out before comparing, so any other flag bit fails here.
    if (!pszPath || (csidl & ~CSIDL_FLAG_CREATE) != CSIDL_APPDATA)
        return E_INVALIDARG;
    const std::string dir = win32::user_config_dir();
    std::wstring path;
    try {
        path = win32::utf8_to_wide(dir);
    } catch (...) {
        return E_OUTOFMEMORY;
    }
    // pszPath is taken to hold MAX_PATH characters, so the longest path that fits with its
    // terminator is MAX_PATH - 1.
    if (path.size() >= MAX_PATH)
        return E_FAIL;
    path.copy(pszPath, path.size());
    pszPath[path.size()] = L'\0';
    if (csidl & CSIDL_FLAG_CREATE) {
        const int e = make_folders(dir);
        // An existing folder is success here, unlike in SHCreateDirectoryExW, where EEXIST comes
        // back as ERROR_ALREADY_EXISTS.
        if (e != 0 && e != EEXIST) {
            const win32::system_error error = win32::error_from_errno(e, win32::failed_call::folder);
            win32::set_last_error(error);
            // For example, EACCES maps to ERROR_ACCESS_DENIED (5) and returns 0x80070005.
            return HRESULT_FROM_WIN32(error.code);
        }
        return S_OK;
    }
    // S_FALSE means the folder is missing; pszPath is filled in either way.
    return g_file_test(dir.c_str(), G_FILE_TEST_IS_DIR) ? S_OK : S_FALSE;
}

int WINAPI SHCreateDirectoryExW(HWND, LPCWSTR pszPath, const void*)
{
    if (!pszPath || !*pszPath)
        return ERROR_PATH_NOT_FOUND;
    const int e = make_folders(win32::wide_to_utf8(pszPath));
    if (e == 0)
        return ERROR_SUCCESS;
    // The code is also the last error, which keeps the system's words.
    const win32::system_error error = win32::error_from_errno(e, win32::failed_call::folder);
    win32::set_last_error(error);
    return static_cast<int>(error.code);
}
