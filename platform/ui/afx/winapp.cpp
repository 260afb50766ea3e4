// CWinApp, the application object, its profile and the layer's entry point.
#include "gtk/app_profile.h"
#include "win/window_object.h"
#include "platform/win32/wide_text.h"

#include <afxwinapp.h>

#include <clocale>

namespace {

CWinApp* g_app = nullptr;

} // namespace

struct CWinApp::profile_state {
    ui::app_profile profile;
};

CWinApp::CWinApp(LPCWSTR lpszAppName) : m_profile(std::make_unique<profile_state>())
{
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
    if (g_app == this)
        g_app = nullptr;
}

void CWinApp::LoadAppName()
{
    if (m_pszAppName)
        return;
    const wchar_t* text = nullptr;
    const int length = LoadStringW(nullptr, AFX_IDS_APP_TITLE, reinterpret_cast<LPWSTR>(&text), 0);
    if (length > 0 && text)
        m_appName.assign(text, static_cast<std::size_t>(length));
    m_pszAppName = m_appName.c_str();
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

CWinApp* AfxGetApp() { return g_app; }

CWnd* AfxGetMainWnd() { return g_app ? g_app->m_pMainWnd : nullptr; }

HINSTANCE AfxGetInstanceHandle() { return nullptr; }

HINSTANCE AfxGetResourceHandle() { return nullptr; }

void AfxEnableControlContainer() {}

std::wstring ui::application_title()
{
    return g_app && g_app->m_pszAppName ? g_app->m_pszAppName : L"";
}

int AfxWinMain(int argc, char** argv)
{
    g_set_prgname("zembra");
    gdk_set_program_class("Zembra");
    gtk_init(&argc, &argv);
    CWinApp* app = AfxGetApp();
    if (!app)
        return 1;
    app->LoadAppName();
    g_set_application_name(win32::wide_to_utf8(app->m_pszAppName).c_str());
    if (!app->InitInstance())
        return app->ExitInstance();
    return app->Run();
}
