// The program's start as the class library has it: AfxWinMain hands the
// command line to the start (desktop/app/main.cpp) and gives it the
// application object and the dialogs to run. main() itself is in
// app_main.cpp.
#include "afx/host_change.h"
#include "gtk/display_backend.h"
#include "win/handed_keys.h"
#include "win/resident_host.h"
#include "desktop/app/application.h"
#include "desktop/app/main.h"
#include "platform/win32/launch_environment.h"
#include "platform/win32/translation.h"
#include "platform/win32/wide_text.h"

#include <afxwinapp.h>
#include <shellapi.h>

#include <gtk/gtk.h>

#include <cstdio>
#include <string>
#include <utility>

namespace {

using ui::g_host_change;
using ui::host_change;

// The resident host: runs the application's dialog again each time one has
// ended, each prepared hidden until another start asks for it, until the
// host is asked to end.
int run_host(CWinApp* app)
{
    while (!ui::resident_host_ending()) {
        const unsigned long shown = ui::dialogs_shown();
        const unsigned failures = ui::dialog_failures();
        if (app->InitInstance())
            app->Run();
        if (std::exchange(g_host_change, host_change::none) == host_change::end) {
            // The user no longer wants it kept ready: it ends with the
            // dialog that said so.
            ui::end_resident_host();
            break;
        }
        if (ui::host_broken()) {
            // Its dialogs cannot be made to work: a start that asked this
            // host would get nothing, while one without a host shows its own.
            std::fprintf(stderr,
                         win32::translate(N_("%s: the background Zembra cannot prepare a working dialog any more and "
                                             "ends; the next start shows a dialog of its own\n")),
                         g_get_prgname());
            ui::end_resident_host();
            break;
        }
        if (ui::dialogs_shown() != shown) {
            // A phrase was for the dialog that showed; the next one is
            // prepared without.
            app->SetCommandLine(L"");
        } else if (ui::dialog_failures() == failures) {
            // A dialog that ended unseen (made again with a phrase) waits for
            // the request to be made again. One that failed is tried again at
            // once, so that a host that cannot make one finds out unasked.
            while (!ui::resident_host_ending() && !ui::showing_requested())
                g_main_context_iteration(nullptr, TRUE);
        }
    }
    return app->ExitInstance();
}


// What the start asks of the application object and its dialogs.
class face final : public desktop::application {
public:
    void prefer_x11_display() override { ui::prefer_x11_display(); }

    void keep_off_the_session_bus() override { win32::keep_off_the_session_bus(); }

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

    bool show(const std::string& startup_id, const std::string& phrase, bool keys_follow,
              std::function<void(std::uint32_t)> window_known, std::int64_t reply_by) override
    {
        return ui::request_showing(startup_id, win32::utf8_to_wide(phrase), keys_follow, std::move(window_known),
                                   reply_by);
    }

    handover::keys_handler handed_keys() override { return {ui::claim_handed_keys, ui::settle_handed_keys}; }

    void adopt_start_keys(int line) override { ui::adopt_start_keys(line); }

    void become_host() override { ui::set_resident_host(true); }

    void end_host() override { ui::end_resident_host(); }

    int run(int& argc, char**& argv, const std::string& phrase, bool host) override
    {
        gtk_init(&argc, &argv);
        CWinApp* app = AfxGetApp();
        if (!app)
            return 1;
        app->LoadAppName();
        app->SetCommandLine(win32::utf8_to_wide(phrase));
        g_set_application_name(win32::wide_to_utf8(app->m_pszAppName).c_str());
        if (host)
            return run_host(app);
        return app->InitInstance() ? app->Run() : app->ExitInstance();
    }

    desktop::host_change take_host_change() override
    {
        switch (std::exchange(g_host_change, host_change::none)) {
        case host_change::start:
            return desktop::host_change::start;
        case host_change::end:
            return desktop::host_change::end;
        case host_change::none:
            break;
        }
        return desktop::host_change::none;
    }

    bool start_host() override
    {
        std::wstring program(32768, L'\0');
        const DWORD n = GetModuleFileNameW(nullptr, program.data(), static_cast<DWORD>(program.size()));
        program.resize(n < program.size() ? n : 0);
        return !program.empty() && reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, nullptr, program.c_str(),
                                                                            L"--background", nullptr,
                                                                            SW_SHOWNORMAL)) > 32;
    }
};

} // namespace

int AfxWinMain(int argc, char** argv)
{
    // The user's language for every text, --help's first.
    win32::init_translations();
    face app;
    return desktop::run(argc, argv, app);
}
