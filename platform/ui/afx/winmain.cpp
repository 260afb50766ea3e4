// The program's start: AfxWinMain, which chooses between asking a running
// resident host for its dialog, showing a dialog of its own and being the
// host, and reads the command line for it. main() itself is in app_main.cpp.
#include "afx/host_change.h"
#include "gtk/display_backend.h"
#include "desktop/start/bounds.h"
#include "desktop/instance/instance_link.h"
#include "desktop/start/held_keys.h"
#include "win/handed_keys.h"
#include "win/resident_host.h"
#include "platform/win32/glib_ptr.h"
#include "platform/win32/launch_environment.h"
#include "platform/win32/translation.h"
#include "platform/win32/wide_text.h"

#include <afxwinapp.h>
#include <shellapi.h>

#include <gtk/gtk.h>
#include <glib-unix.h>

#include <malloc.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>

namespace {

using ui::g_host_change;
using ui::host_change;

// What the command line asks for.
struct command_line {
    bool background = false; // be the resident host
    bool quit = false; // end the resident host
    bool alone = false; // ask no running instance (zembra-start found it silent)
    bool edit = false; // open the user's page in an editor
    std::string phrase; // the words after the options, joined by spaces
};

// The command line: --help, --version, --background, --quit, GTK's own
// options. Gives the exit status when the program should end here, or -1.
int parse_command_line(int& argc, char**& argv, command_line& wanted)
{
    gboolean version = FALSE, background = FALSE, quit = FALSE, alone = FALSE, edit = FALSE;
    const GOptionEntry entries[] = {
        {"background", 0, 0, G_OPTION_ARG_NONE, &background,
         N_("Stay running without a window and keep the next dialog ready, so that 'zembra' shows it at once"),
         nullptr},
        {"quit", 0, 0, G_OPTION_ARG_NONE, &quit,
         N_("End the Zembra running in the background (exits 0 also when none runs, and 1 when it does not "
            "answer)"),
         nullptr},
        {"edit", 0, 0, G_OPTION_ARG_NONE, &edit,
         N_("Open your own page of engines in the desktop's editor for it, first copying the default page there "
            "if you have none; the next dialog shows it"),
         nullptr},
        {"version", 0, 0, G_OPTION_ARG_NONE, &version, N_("Show the program's version and exit"), nullptr},
        {"alone", 0, G_OPTION_FLAG_HIDDEN, G_OPTION_ARG_NONE, &alone, "Show a dialog of its own", nullptr},
        {nullptr, 0, 0, G_OPTION_ARG_NONE, nullptr, nullptr, nullptr},
    };
    // The context's texts (the parameter, the summary, the options) are
    // looked up in the program's catalogue, GLib's and GTK's in theirs, so
    // that the whole help is in the user's language.
    // TRANSLATORS: the words to search for; the summary below names them.
    GOptionContext* context = g_option_context_new(N_("[PHRASE…]"));
    g_option_context_set_translation_domain(context, "zembra");
    g_option_context_set_summary(context,
                                 N_("Opens the search dialog, with the words of PHRASE joined by spaces in its phrase "
                                    "box (put -- before a phrase that starts with '-'). A second start brings the open "
                                    "dialog to the front. With a Zembra running in the background (--background), the "
                                    "dialog it keeps ready shows."));
    g_option_context_add_main_entries(context, entries, "zembra");
    // GTK's options are taken, but the display is not opened yet: --help
    // and --version need none.
    g_option_context_add_group(context, gtk_get_option_group(FALSE));
    GError* error = nullptr;
    const bool parsed = g_option_context_parse(context, &argc, &argv, &error);
    g_option_context_free(context);
    if (!parsed || background + quit + edit > 1) {
        std::fprintf(stderr, win32::translate(N_("%s: %s\nTry '%s --help' for more information.\n")), g_get_prgname(),
                     error ? error->message : win32::translate(N_("--background, --quit and --edit exclude each other")),
                     g_get_prgname());
        g_clear_error(&error);
        return 2;
    }
    if (version) {
        std::printf("%s %s\n", g_get_prgname(), ZEMBRA_VERSION);
        return 0;
    }
    wanted.background = background;
    wanted.quit = quit;
    wanted.alone = alone;
    wanted.edit = edit;
    // The parser leaves the "--" that ends the options; it is not a word.
    // A phrase too long for the dialog is refused before it is made valid,
    // joined or sent anywhere; the exact count is of the phrase made.
    const std::size_t words_bytes = handover::phrase_bytes(argv + 1, argv + argc);
    if (words_bytes <= handover::longest_phrase_bytes)
        wanted.phrase = handover::phrase_from_words(argv + 1, argv + argc);
    if (words_bytes > handover::longest_phrase_bytes || wanted.phrase.size() > handover::longest_phrase_bytes) {
        std::fprintf(stderr, "%s: %s\n", g_get_prgname(),
                     handover::phrase_too_long_text(std::max(words_bytes, wanted.phrase.size())).c_str());
        return 2;
    }
    return -1;
}

// Another start asked for the dialog: the host's prepared one shows, an open
// one comes to the front with the keyboard.
void on_show(const handover::show_request& request, handover::show_reply reply)
{
    auto answer = std::make_shared<handover::show_reply>(std::move(reply));
    const bool shown = ui::request_showing(
        request.startup_id, win32::utf8_to_wide(request.phrase), request.keys_follow,
        [answer](std::uint32_t window) { (*answer)(true, window); }, request.reply_by);
    // With keys to follow, the window is told once known, maybe later;
    // otherwise the answer has been given already and is not given again.
    if (!shown || !request.keys_follow)
        (*answer)(shown, 0);
}

// The library's own activation (the desktop's).
void on_activate(GApplication*, gpointer) { ui::request_showing("", L""); }

void on_quit(GSimpleAction*, GVariant*, gpointer) { ui::end_resident_host(); }

gboolean on_end_signal(gpointer)
{
    ui::end_resident_host();
    return G_SOURCE_CONTINUE;
}

void on_bus_closed(GDBusConnection*, gboolean, GError*, gpointer)
{
    // The session has ended.
    ui::end_resident_host();
}

void add_action(GtkApplication* app, const char* name, const GVariantType* parameter,
                void (*handler)(GSimpleAction*, GVariant*, gpointer))
{
    GSimpleAction* action = g_simple_action_new(name, parameter);
    g_signal_connect(action, "activate", G_CALLBACK(handler), nullptr);
    g_action_map_add_action(G_ACTION_MAP(app), G_ACTION(action));
    g_object_unref(action);
}

// Whether the running host's name is free on the bus, asked until it is or
// the time (in microseconds) has passed.
bool gone_within(GDBusConnection* bus, gint64 us)
{
    const gint64 until = g_get_monotonic_time() + us;
    for (;;) {
        if (!handover::instance_running(bus, ZEMBRA_APP_ID))
            return true;
        if (g_get_monotonic_time() >= until)
            return false;
        g_usleep(20 * 1000);
    }
}

// Asks a running host to end and waits, a little, until it has.
int quit_host(GDBusConnection* bus)
{
    std::string reason;
    const handover::instance_answer answer =
        bus ? handover::ask_running_instance(bus, ZEMBRA_APP_ID, "quit", nullptr, "", handover::quit_ms, &reason)
            : handover::instance_answer::none;
    if (answer == handover::instance_answer::none) {
        std::fprintf(stderr, win32::translate(N_("%s: no Zembra is running in the background\n")), g_get_prgname());
        return 0;
    }
    if (answer == handover::instance_answer::silent) {
        // A host that ended as asked, but whose answer was lost as it went,
        // has done what was asked.
        if (gone_within(bus, G_USEC_PER_SEC))
            return 0;
        std::fprintf(stderr, win32::translate(N_("%s: the Zembra running in the background did not answer\n")),
                     g_get_prgname());
        if (!reason.empty())
            std::fprintf(stderr, "  (%s)\n", reason.c_str());
        return 1;
    }
    // So that a start right after this one finds the name free.
    gone_within(bus, 5 * G_USEC_PER_SEC);
    return 0;
}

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

// The application on the session bus, owning the application id, with the
// actions other starts ask for; null when it could not be registered or
// another start owns the id.
GtkApplication* register_primary(GDBusConnection* bus, bool host)
{
    // Ready before the name is taken, so that no request finds it missing.
    if (!handover::serve_show_requests(bus, ZEMBRA_APP_ID, on_show,
                                        {ui::claim_handed_keys, ui::settle_handed_keys}))
        return nullptr;
    GtkApplication* unique = gtk_application_new(ZEMBRA_APP_ID, G_APPLICATION_DEFAULT_FLAGS);
    if (host)
        add_action(unique, "quit", nullptr, on_quit);
    g_signal_connect(unique, "activate", G_CALLBACK(on_activate), nullptr);
    GError* error = nullptr;
    if (!g_application_register(G_APPLICATION(unique), nullptr, &error)) {
        g_debug("the application could not be registered on the session bus: %s", error ? error->message : "");
        g_clear_error(&error);
        g_clear_object(&unique);
    } else if (g_application_get_is_remote(G_APPLICATION(unique))) {
        g_clear_object(&unique);
    }
    return unique;
}

// The session bus, when it answers within the quick start's bound; null
// without one. A bus that accepts and never answers is kept off for the
// rest of the run: the libraries that would use it (launching, the
// accessibility bridge) find none at once instead of waiting on it, and the
// programs this one starts get the address as it was.
GDBusConnection* session_bus()
{
    bool hung = false;
    GDBusConnection* probe = handover::connect_session_bus(handover::bus_connect_ms, &hung);
    if (!probe) {
        if (hung) {
            std::fprintf(stderr, win32::translate(N_("%s: the session bus does not answer; this one runs without it\n")),
                         g_get_prgname());
            win32::keep_off_the_session_bus();
        }
        return nullptr;
    }
    // It answers: the process's shared connection (the application's, and
    // the one requests come in on) is made the usual way.
    g_dbus_connection_close_sync(probe, nullptr, nullptr);
    g_object_unref(probe);
    return g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
}

// Ends what the host listens to: signals and the end of the session.
void listen_for_the_end(GDBusConnection* bus)
{
    ui::set_resident_host(true);
    g_unix_signal_add(SIGTERM, on_end_signal, nullptr);
    g_unix_signal_add(SIGINT, on_end_signal, nullptr);
    g_dbus_connection_set_exit_on_close(bus, FALSE);
    g_signal_connect(bus, "closed", G_CALLBACK(on_bus_closed), nullptr);
}

// A dialog of its own asked for the host to be started or ended once it had
// closed. The name on the bus is this process's until it ends: it is given
// up first, so that the host started here can take it.
void change_host_after_dialog(GDBusConnection* bus)
{
    const host_change change = std::exchange(g_host_change, host_change::none);
    if (change == host_change::end) {
        if (handover::instance_running(bus, ZEMBRA_APP_ID))
            quit_host(bus);
        return;
    }
    if (change != host_change::start)
        return;
    GVariant* released = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                     "org.freedesktop.DBus", "ReleaseName",
                                                     g_variant_new("(s)", ZEMBRA_APP_ID), nullptr,
                                                     G_DBUS_CALL_FLAGS_NONE, 1000, nullptr, nullptr);
    if (released)
        g_variant_unref(released);
    std::wstring program(32768, L'\0');
    const DWORD n = GetModuleFileNameW(nullptr, program.data(), static_cast<DWORD>(program.size()));
    program.resize(n < program.size() ? n : 0);
    if (program.empty() ||
        reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, nullptr, program.c_str(), L"--background", nullptr,
                                                SW_SHOWNORMAL)) <= 32)
        std::fprintf(stderr, "%s: the background Zembra could not be started; it starts with the next session\n",
                     g_get_prgname());
}

} // namespace

int AfxWinMain(int argc, char** argv)
{
    // Large blocks (a long request's copies on the bus, a long phrase's on
    // its way into the page) get mappings of their own, given back when
    // freed. glibc would otherwise raise this bound to the largest block
    // freed so far and serve the next ones from its arenas, whose tops in
    // other threads than this one are never trimmed: a program that runs
    // for months would keep the largest request it ever met.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    // GDK's start-up makes the window class from this name ("Zembra"),
    // replacing any class set before it.
    g_set_prgname("zembra");
    // The user's language for every text, --help's first.
    win32::init_translations();
    // Kept before anything can take it from the environment: a second start
    // hands it to the first.
    const char* startup = g_getenv("DESKTOP_STARTUP_ID");
    const std::string startup_id = startup ? startup : "";
    command_line wanted;
    if (const int status = parse_command_line(argc, argv, wanted); status >= 0)
        return status;

    // zembra-start may still hold the keyboard for this start's window.
    const int start_line = handover::held_keys::take_from_environment();

    if (wanted.edit) {
        // A command of its own, whatever runs: the page is a file, and the
        // dialogs that run look at it again before they next show.
        ui::prefer_x11_display();
        gtk_init_check(&argc, &argv); // without a display, failures go to stderr only
        CWinApp* app = AfxGetApp();
        if (!app)
            return 1;
        app->LoadAppName();
        g_set_application_name(win32::wide_to_utf8(app->m_pszAppName).c_str());
        app->m_bEditPage = TRUE;
        return app->InitInstance() ? app->Run() : app->ExitInstance();
    }
    // Before the application registers: its start-up opens the display.
    ui::prefer_x11_display();

    // Asked for at once, also by a start that is to ask no running Zembra:
    // a bus that does not answer is kept off before the toolkit reaches for
    // it.
    const win32::g_object_ptr<GDBusConnection> bus(session_bus());
    if (wanted.quit)
        return quit_host(bus.get());

    GtkApplication* unique = nullptr;
    if (wanted.background) {
        // The host is the one that owns the application id: without a bus it
        // could not be asked for anything.
        if (!bus) {
            std::fprintf(stderr, win32::translate(N_("%s: there is no session bus to run on in the background\n")),
                         g_get_prgname());
            return 1;
        }
        listen_for_the_end(bus.get());
        if (handover::instance_running(bus.get(), ZEMBRA_APP_ID) || !(unique = register_primary(bus.get(), true))) {
            std::fprintf(stderr, win32::translate(N_("%s: Zembra is running in this session already\n")),
                         g_get_prgname());
            return 1;
        }
    } else if (bus && !wanted.alone) {
        // One instance per session: the first start owns the application id
        // on the session bus; later ones ask it to show its dialog and end. A
        // start that gets no answer in time is on its own, as is one without
        // a bus. The keys zembra-start holds go to the dialog that shows.
        std::uint32_t window = 0;
        const bool keys_follow = start_line >= 0;
        handover::instance_answer answer =
            handover::ask_to_show(bus.get(), ZEMBRA_APP_ID, wanted.phrase, startup_id, keys_follow, &window);
        if (answer == handover::instance_answer::none && !(unique = register_primary(bus.get(), false)))
            // Another start took the id meanwhile, or there is none to take.
            answer = handover::ask_to_show(bus.get(), ZEMBRA_APP_ID, wanted.phrase, startup_id, keys_follow, &window);
        if (answer == handover::instance_answer::done) {
            if (keys_follow)
                handover::hand_over_held_keys(bus.get(), ZEMBRA_APP_ID, start_line, window);
            return 0;
        }
        if (answer == handover::instance_answer::silent)
            std::fprintf(stderr,
                         win32::translate(N_("%s: the running Zembra did not answer; this one shows its own dialog\n")),
                         g_get_prgname());
    }
    ui::adopt_start_keys(start_line);

    gtk_init(&argc, &argv);
    int status = 1;
    if (CWinApp* app = AfxGetApp()) {
        app->LoadAppName();
        app->SetCommandLine(win32::utf8_to_wide(wanted.phrase));
        g_set_application_name(win32::wide_to_utf8(app->m_pszAppName).c_str());
        if (wanted.background)
            status = run_host(app);
        else
            status = app->InitInstance() ? app->Run() : app->ExitInstance();
    }
    if (unique) {
        g_object_unref(unique);
        // Answers still on their way (the one to the --quit that ended the
        // host) go out before the process ends; without this, its asker
        // could hear the connection close instead and report no answer.
        g_dbus_connection_flush_sync(bus.get(), nullptr, nullptr);
    }
    if (!wanted.background && bus)
        change_host_after_dialog(bus.get());
    return status;
}
