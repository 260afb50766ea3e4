// CWinApp, the application object, its profile and the class library's
// global calls.
#include "gtk/app_profile.h"
#include "gtk/hot_key_text.h"
#include "win/host_hot_key.h"
#include "win/hot_keys.h"
#include "win/window_object.h"
#include "desktop/host/autostart_entry.h"
#include "desktop/selection/selection_text.h"
#include "platform/win32/system_errors.h"
#include "platform/win32/user_folders.h"
#include "platform/win32/wide_text.h"

#include <afxwinapp.h>

#include <charconv>
#include <memory>
#include <string>

namespace {

// Set by the constructor and cleared by the destructor; AfxGetApp, AfxGetMainWnd and
// application_title depend on it and allow for null.
CWinApp* g_app = nullptr;

} // namespace

struct CWinApp::profile_state {
    ui::app_profile profile;
};

CWinApp::CWinApp(LPCWSTR lpszAppName) : m_profile(std::make_unique<profile_state>())
{
    m_lpCmdLine = m_cmdLine.data();
    // Like the class library's single application object: constructing it
    // makes it the application.
    g_app = this;
    if (lpszAppName) {
        m_appName = lpszAppName;
        m_pszAppName = m_appName.c_str();
    }
}

CWinApp::~CWinApp()
{
    // If a later object has taken over as the application, destroying this one leaves that
    // registration alone.
    if (g_app == this)
        g_app = nullptr;
}

void CWinApp::LoadAppName()
{
    // A name given to the constructor, or loaded earlier, wins. If the resource is missing, the
    // name becomes an empty string rather than null, so callers can convert it without a test.
    if (m_pszAppName)
        return;
    const wchar_t* text = nullptr;
    const int length = LoadStringW(nullptr, AFX_IDS_APP_TITLE, reinterpret_cast<LPWSTR>(&text), 0);
    if (length > 0 && text)
        m_appName.assign(text, static_cast<std::size_t>(length));
    m_pszAppName = m_appName.c_str();
}

void CWinApp::SetCommandLine(const std::wstring& text)
{
    // A copy of its own size: assigning would keep the storage of a long
    // phrase once the next, empty one is set.
    std::wstring(text).swap(m_cmdLine);
    m_lpCmdLine = m_cmdLine.data();
}

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::ExitInstance() { return 0; }

int CWinApp::Run()
{
    // Serve the main window until it is gone.
    while (m_pMainWnd && IsWindow(m_pMainWnd->m_hWnd))
        g_main_context_iteration(nullptr, TRUE);
    return ExitInstance();
}

HICON CWinApp::LoadIcon(UINT nIDResource) const
{
    return LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCEW(nIDResource));
}

// The profile gets the application name as it is now, so without a constructor name LoadAppName
// has to run first.
void CWinApp::SetRegistryKey(LPCWSTR lpszRegistryKey)
{
    m_registryKey = lpszRegistryKey ? lpszRegistryKey : L"";
    m_pszRegistryKey = m_registryKey.c_str();
    m_pszProfileName = m_pszAppName;
    m_profile->profile.set_registry_key(m_registryKey, m_appName);
}

void CWinApp::SetRegistryKey(UINT nIDRegistryKey)
{
    CString key;
    // If the load fails, key stays empty and the profile is set up with an empty registry key.
    key.LoadString(nIDRegistryKey);
    SetRegistryKey(key.GetString());
}

CString CWinApp::GetProfileString(LPCWSTR lpszSection, LPCWSTR lpszEntry, LPCWSTR lpszDefault)
{
    if (!lpszSection || !lpszEntry)
        return CString(lpszDefault);
    return CString(m_profile->profile.get_string(lpszSection, lpszEntry, lpszDefault ? lpszDefault : L""));
}

BOOL CWinApp::WriteProfileString(LPCWSTR lpszSection, LPCWSTR lpszEntry, LPCWSTR lpszValue)
{
    if (!lpszSection || !lpszEntry || !lpszValue)
        return FALSE; // removing entries or sections is not offered
    return m_profile->profile.write_string(lpszSection, lpszEntry, lpszValue) ? TRUE : FALSE;
}

UINT CWinApp::GetProfileInt(LPCWSTR lpszSection, LPCWSTR lpszEntry, int nDefault)
{
    // A null default makes a missing entry come back as empty text, which then selects nDefault
    // below.
    const CString text = GetProfileString(lpszSection, lpszEntry, nullptr);
    const std::string digits = win32::wide_to_utf8(text.GetString());
    int value = 0;
    const char* end = digits.data() + digits.size();
    const auto [stop, error] = std::from_chars(digits.data(), end, value);
    // The whole text has to be one int: "12" gives 12, while "12px", "" and "99999999999" give
    // nDefault. A stored "-5" is returned as 4294967291, which a caller can cast back to int.
    if (digits.empty() || error != std::errc() || stop != end)
        return static_cast<UINT>(nDefault);
    return static_cast<UINT>(value);
}

BOOL CWinApp::WriteProfileInt(LPCWSTR lpszSection, LPCWSTR lpszEntry, int nValue)
{
    return WriteProfileString(lpszSection, lpszEntry, std::to_wstring(nValue).c_str());
}

BOOL CWinApp::GetHostAutostart() const
{
    return desktop::host::autostart_entry(win32::user_config_dir()).exists() ? TRUE : FALSE;
}

BOOL CWinApp::SetHostAutostart(BOOL bAutostart)
{
    std::string program;
    if (bAutostart) {
        // The real program, not a link to it: the entry keeps working
        // wherever PATH points.
        std::wstring path(32768, L'\0');
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0 || n >= path.size())
            return FALSE;
        path.resize(n);
        program = win32::wide_to_utf8(path);
    }
    desktop::host::autostart_failure why;
    if (desktop::host::keep_ready(bAutostart != FALSE, win32::user_config_dir(), program, why))
        return TRUE;
    win32::set_last_error(why.error ? win32::error_from_gerror(why.error.get(), win32::failed_call::folder)
                                    : win32::error_from_errno(why.error_number, win32::failed_call::folder));
    return FALSE;
}

BOOL CWinApp::GetHostHotKey(UINT& nVirtKey, WORD& wModifiers, BOOL bWithSelection)
{
    const ui::hot_key key =
        ui::stored_host_hot_key(bWithSelection ? ui::host_key::with_selection : ui::host_key::plain);
    nVirtKey = key.keysym;
    wModifiers = ui::hotkeyf_from_modifiers(key.modifiers);
    if (!ui::hot_keys_supported()) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    return TRUE;
}

BOOL CWinApp::SetHostHotKey(UINT nVirtKey, WORD wModifiers, BOOL bWithSelection)
{
    return ui::change_host_hot_key(ui::hot_key{nVirtKey, nVirtKey ? ui::modifiers_from_hotkeyf(wModifiers) : 0},
                                   bWithSelection ? ui::host_key::with_selection : ui::host_key::plain)
               ? TRUE
               : FALSE;
}

BOOL CWinApp::ReadSelectedText(CString& strPhrase, std::size_t& nCutFrom)
{
    namespace selection = desktop::selection;
    const std::string text = selection::selection_needs_window() ? selection::read_selected_text_in_window()
                                                                 : selection::read_selected_text();
    const selection::phrase made = selection::phrase_from_selection(text);
    strPhrase = CString(win32::utf8_to_wide(made.text).c_str());
    nCutFrom = made.cut ? made.characters : 0;
    return made.text.empty() ? FALSE : TRUE;
}

CString CWinApp::GetHotKeyText(UINT nVirtKey, WORD wModifiers)
{
    return CString(ui::hot_key_text(ui::hot_key{nVirtKey, ui::modifiers_from_hotkeyf(wModifiers)}).c_str());
}

CWinApp* AfxGetApp() { return g_app; }

CWnd* AfxGetMainWnd() { return g_app ? g_app->m_pMainWnd : nullptr; }

HINSTANCE AfxGetInstanceHandle() { return nullptr; }

HINSTANCE AfxGetResourceHandle() { return nullptr; }

void AfxEnableControlContainer() {}

std::wstring ui::application_title()
{
    // Both pointers are tested because a std::wstring cannot be built from null; before the name
    // is known the title is empty.
    return g_app && g_app->m_pszAppName ? g_app->m_pszAppName : L"";
}
