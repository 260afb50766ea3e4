// CWinApp, the application object, its profile and the layer's entry point.
#include "gtk/app_profile.h"
#include "gtk/display_backend.h"
#include "win/window_object.h"
#include "platform/win32/wide_text.h"

#include <afxwinapp.h>

#include <charconv>
#include <clocale>
#include <cstdio>
#include <string>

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

UINT CWinApp::GetProfileInt(LPCWSTR lpszSection, LPCWSTR lpszEntry, int nDefault)
{
    const CString text = GetProfileString(lpszSection, lpszEntry, nullptr);
    const std::string digits = win32::wide_to_utf8(text.GetString());
    int value = 0;
    const char* end = digits.data() + digits.size();
    const auto [stop, error] = std::from_chars(digits.data(), end, value);
    if (digits.empty() || error != std::errc() || stop != end)
        return static_cast<UINT>(nDefault);
    return static_cast<UINT>(value);
}

BOOL CWinApp::WriteProfileInt(LPCWSTR lpszSection, LPCWSTR lpszEntry, int nValue)
{
    return WriteProfileString(lpszSection, lpszEntry, std::to_wstring(nValue).c_str());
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

namespace {

// The command line: --help and --version, GTK's own options, nothing else.
// Gives the exit status when the program should end here, or -1.
int parse_command_line(int& argc, char**& argv)
{
    gboolean version = FALSE;
    const GOptionEntry entries[] = {
        {"version", 0, 0, G_OPTION_ARG_NONE, &version, "Show the program's version and exit", nullptr},
        {nullptr, 0, 0, G_OPTION_ARG_NONE, nullptr, nullptr, nullptr},
    };
    GOptionContext* context = g_option_context_new(nullptr);
    g_option_context_set_summary(context, "Opens the search dialog; a second start brings the open one to the front.");
    g_option_context_add_main_entries(context, entries, nullptr);
    // GTK's options are taken, but the display is not opened yet: --help
    // and --version need none.
    g_option_context_add_group(context, gtk_get_option_group(FALSE));
    GError* error = nullptr;
    const bool parsed = g_option_context_parse(context, &argc, &argv, &error);
    g_option_context_free(context);
    if (!parsed) {
        std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", g_get_prgname(),
                     error ? error->message : "bad command line", g_get_prgname());
        g_clear_error(&error);
        return 2;
    }
    if (version) {
        std::printf("%s %s\n", g_get_prgname(), ZEMBRA_VERSION);
        return 0;
    }
    return -1;
}

// Another start of the program asked for the dialog: bring it to the front
// with the keyboard. The start-up id that start passed is the display's
// already (GtkApplication sets it before this signal), so the window manager
// sees the request as the user's own.
void on_activate(GApplication*, gpointer)
{
    GtkWindow* top = ui::active_owner();
    if (!top) {
        CWnd* main = AfxGetMainWnd();
        ui::window* w = main ? ui::from_handle(main->m_hWnd) : nullptr;
        top = w && w->toplevel ? GTK_WINDOW(w->toplevel) : nullptr;
    }
    if (top)
        gtk_window_present(top);
}

} // namespace

int AfxWinMain(int argc, char** argv)
{
    g_set_prgname("zembra");
    gdk_set_program_class("Zembra");
    // Kept before anything can take it from the environment: a second start
    // hands it to the first.
    const char* startup = g_getenv("DESKTOP_STARTUP_ID");
    const std::string startup_id = startup ? startup : "";
    if (const int status = parse_command_line(argc, argv); status >= 0)
        return status;

    // Before the application registers: its start-up opens the display.
    ui::prefer_x11_display();

    // One instance per session: the first start owns the application id on
    // the session bus; later ones ask it to show its dialog and end. Without
    // a bus every start is on its own.
    GtkApplication* unique = gtk_application_new(ZEMBRA_APP_ID, G_APPLICATION_DEFAULT_FLAGS);
    GError* error = nullptr;
    if (!g_application_register(G_APPLICATION(unique), nullptr, &error)) {
        g_debug("the application could not be registered on the session bus; this start is on its own: %s",
                error ? error->message : "");
        g_clear_error(&error);
    } else if (g_application_get_is_remote(G_APPLICATION(unique))) {
        if (!startup_id.empty() && !g_getenv("DESKTOP_STARTUP_ID"))
            g_setenv("DESKTOP_STARTUP_ID", startup_id.c_str(), TRUE);
        g_application_activate(G_APPLICATION(unique));
        if (GDBusConnection* bus = g_application_get_dbus_connection(G_APPLICATION(unique)))
            g_dbus_connection_flush_sync(bus, nullptr, nullptr);
        g_object_unref(unique);
        return 0;
    }
    g_signal_connect(unique, "activate", G_CALLBACK(on_activate), nullptr);

    gtk_init(&argc, &argv);
    int status = 1;
    if (CWinApp* app = AfxGetApp()) {
        app->LoadAppName();
        g_set_application_name(win32::wide_to_utf8(app->m_pszAppName).c_str());
        status = app->InitInstance() ? app->Run() : app->ExitInstance();
    }
    g_object_unref(unique);
    return status;
}
