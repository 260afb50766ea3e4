#include "page_files.h"

#include "resource.h"

#include <afxwin.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>

#include "platform/win32/user_folders.h"
#include "platform/win32/wide_text.h"
#include "support/path.h"
#include "support/system_error.h"

#include <vector>

namespace {

// The folder the user's page is kept in, as the profile is.
constexpr const wchar_t* user_folder = L"Varnholt Software";

// On this platform '/' separates folders; a backslash would be part of a
// file name.
constexpr wchar_t separator = L'/';

// Tells the user what failed: our words, the file, the system's reason.
void report(UINT nIDText, const std::wstring& file, DWORD code)
{
    CString strText;
    strText.LoadString(nIDText);
    std::wstring text = strText.GetString();
    text += file;
    text += L"\n\n";
    text += zeph::system_error_text(code);
    AfxMessageBox(text.c_str(), MB_OK | MB_ICONEXCLAMATION);
}

} // namespace

std::wstring page_files::default_page()
{
    return zeph::path_combine(zeph::module_directory().c_str(), L"Zembra.xml", separator);
}

std::wstring page_files::user_page()
{
    std::vector<wchar_t> folder(MAX_PATH, L'\0');
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder.data())))
        return std::wstring();
    const std::wstring ours = zeph::path_combine(folder.data(), user_folder, separator);
    return zeph::path_combine(ours.c_str(), L"Zembra.xml", separator);
}

std::wstring page_files::site_page()
{
    // The first folder that has one, as the base-directory rules search.
    for (const std::string& dir : win32::system_config_dirs()) {
        const std::wstring ours = zeph::path_combine(win32::utf8_to_wide(dir).c_str(), user_folder, separator);
        const std::wstring page = zeph::path_combine(ours.c_str(), L"Zembra.xml", separator);
        if (PathFileExistsW(page.c_str()))
            return page;
    }
    return std::wstring();
}

std::wstring page_files::shared_page()
{
    const std::wstring site = site_page();
    return site.empty() ? default_page() : site;
}

std::wstring page_files::current_page()
{
    const std::wstring own = user_page();
    return !own.empty() && PathFileExistsW(own.c_str()) ? own : shared_page();
}

bool page_files::edit()
{
    const std::wstring own = user_page();
    if (own.empty()) {
        report(IDS_NO_PAGE_COPY, L"", ERROR_PATH_NOT_FOUND);
        return false;
    }
    if (!PathFileExistsW(own.c_str())) {
        const std::wstring folder = own.substr(0, own.rfind(separator));
        const int made = SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
        if (made != ERROR_SUCCESS && made != ERROR_ALREADY_EXISTS) {
            report(IDS_NO_PAGE_COPY, folder, static_cast<DWORD>(made));
            return false;
        }
        // A page that appeared meanwhile is the user's: it stays as it is.
        if (!CopyFileW(shared_page().c_str(), own.c_str(), TRUE) && GetLastError() != ERROR_FILE_EXISTS) {
            report(IDS_NO_PAGE_COPY, own, GetLastError());
            return false;
        }
    }
    if (reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"edit", own.c_str(), nullptr, nullptr, SW_SHOWNORMAL)) <=
        32) {
        report(IDS_NO_EDITOR, own, GetLastError());
        return false;
    }
    return true;
}
