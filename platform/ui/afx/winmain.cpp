// The program's entry point as the class library has it: AfxWinMain hands
// the command line to the start (desktop/app/main.cpp) and gives it the
// application object and its dialogs. main() itself is in app_main.cpp.
#include "gtk/display_backend.h"
#include "win/resident_host.h"
#include "desktop/app/application.h"
#include "desktop/app/main.h"
#include "desktop/launch/launch.h"
#include "desktop/launch/launch_environment.h"
#include "desktop/selection/selection_text.h"
#include "desktop/translate.h"
#include "platform/win32/translation.h"
#include "platform/win32/wide_text.h"

#include <afxwinapp.h>

#include <gtk/gtk.h>

#include <cstdio>
#include <string>
#include <utility>

namespace {

// The application object and its dialogs, as the start asks for them.
class application_object final : public desktop::application {
public:
    void prefer_x11_display() override { ui::prefer_x11_display(); }

    void keep_off_the_session_bus() override { desktop::launch::keep_off_the_session_bus(); }

    int edit_page(int& argc, char**& argv) override
    {
        gtk_init_check(&argc, &argv); // without a display, failures go to stderr only
        CWinApp* app = AfxGetApp();
        if (!app)
            return 1;
        app->LoadAppName();
        g_set_application_name(win32::wide_to_utf8(app->m_pszAppName).c_str());
        app->m_bEditPage = TRUE;
        return app->InitInstance() ? app->Run() : app->ExitInstance();
    }

    bool show(const std::string& startup_id, const std::string& phrase, bool selected, std::size_t cut_from,
              bool keys_follow, std::function<void(std::uint32_t)> window_known, std::int64_t reply_by) override
    {
        return ui::request_showing(startup_id, {phrase, selected, cut_from}, keys_follow, std::move(window_known),
                                   reply_by);
    }

    void end_host() override { ui::end_resident_host(); }

    bool start(int& argc, char**& argv) override
    {
        if (!gtk_init_check(&argc, &argv)) {
            // GTK would say only "cannot open display:".
            const char* name = gdk_get_display_arg_name();
            if (!name || !*name)
                name = g_getenv("DISPLAY");
            if (!name || !*name)
                name = g_getenv("WAYLAND_DISPLAY");
            if (name && *name)
                std::fprintf(stderr,
                             desktop::translate(N_("%s: the display %s cannot be opened, so there is nowhere to "
                                                   "show the dialog\n")),
                             g_get_prgname(), name);
            else
                std::fprintf(stderr,
                             desktop::translate(N_("%s: there is no display to show the dialog on (neither DISPLAY "
                                                   "nor WAYLAND_DISPLAY is set); run it in a desktop session\n")),
                             g_get_prgname());
            return false;
        }
        if (!(m_app = AfxGetApp()))
            return false;
        m_app->LoadAppName();
        g_set_application_name(win32::wide_to_utf8(m_app->m_pszAppName).c_str());
        return true;
    }

    // The application reads the phrase as its command line, m_lpCmdLine.
    bool prepare_dialog(const std::string& phrase, bool select_phrase, std::size_t cut_from) override
    {
        m_app->SetCommandLine(win32::utf8_to_wide(phrase));
        m_app->m_bSelectCmdLine = select_phrase;
        m_app->m_nCmdLineCutFrom = cut_from;
        // A native Wayland window: the selection is the dialog's to read
        // once it has the keyboard.
        m_app->m_bSelectionInWindow = select_phrase && phrase.empty() && desktop::selection::selection_needs_window();
        return m_app->InitInstance() != FALSE;
    }

    int serve_dialog() override { return m_app->Run(); }

    int exit_status() override { return m_app->ExitInstance(); }

    bool start_host() override
    {
        std::wstring program(32768, L'\0');
        const DWORD n = GetModuleFileNameW(nullptr, program.data(), static_cast<DWORD>(program.size()));
        program.resize(n < program.size() ? n : 0);
        if (program.empty())
            return false;
        const desktop::launch::failure failure =
            desktop::launch::start_program(win32::wide_to_utf8(program), {"--background"}, nullptr);
        if (failure.failed())
            g_debug("the resident host could not be started: %s", failure.step);
        return !failure.failed();
    }

    bool dialog_on_screen() override { return ui::dialog_on_screen(); }

    bool keeps_ready() override
    {
        CWinApp* app = AfxGetApp();
        return app && app->GetHostAutostart();
    }

private:
    CWinApp* m_app = nullptr;
};

} // namespace

int AfxWinMain(int argc, char** argv)
{
    // The user's language for every text, --help's first.
    win32::init_translations();
    application_object app;
    return desktop::run(argc, argv, app);
}
