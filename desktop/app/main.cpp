// The start: the command line, the session bus, one Zembra a session,
// --quit and --edit; the dialogs themselves are the application's.
#include "desktop/app/main.h"
#include "desktop/app/application.h"
#include "desktop/app/command_line.h"
#include "desktop/engines/import_command.h"
#include "desktop/glib_ptr.h"
#include "desktop/host/program_watch.h"
#include "desktop/host/resident_host.h"
#include "desktop/instance/instance_link.h"
#include "desktop/keys/typed_ahead.h"
#include "desktop/launch/launch.h"
#include "desktop/selection/selection_text.h"
#include "desktop/start/bounds.h"
#include "desktop/start/held_keys.h"
#include "desktop/translate.h"

#include <gtk/gtk.h>
#include <glib-unix.h>

#include <malloc.h>

#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>

namespace desktop {
namespace {

application& of(gpointer data)
{
    return *static_cast<application*>(data);
}

// Another start asked for the dialog: the host's prepared one shows, an open
// one comes to the front with the keyboard.
void on_show(application& app, const handover::show_request& request, handover::show_reply reply)
{
    auto answer = std::make_shared<handover::show_reply>(std::move(reply));
    const bool shown = app.show(
        request.startup_id, request.phrase, request.selected, request.cut_from, request.keys_follow,
        [answer](std::uint32_t window) { (*answer)(true, window); }, request.reply_by);
    // With keys to follow, the window is told once known, maybe later;
    // otherwise the answer has been given already and is not given again.
    if (!shown || !request.keys_follow)
        (*answer)(shown, 0);
}

// The library's own activation (the desktop's).
void on_activate(GApplication*, gpointer data)
{
    of(data).show("", "", false, 0, false, nullptr, 0);
}

void on_quit(GSimpleAction*, GVariant*, gpointer data)
{
    of(data).end_host();
}

gboolean on_end_signal(gpointer data)
{
    of(data).end_host();
    return G_SOURCE_CONTINUE;
}

void on_bus_closed(GDBusConnection*, gboolean, GError*, gpointer data)
{
    // The session has ended.
    of(data).end_host();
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
        std::fprintf(stderr, translate(N_("%s: no Zembra is running in the background\n")), g_get_prgname());
        return 0;
    }
    if (answer == handover::instance_answer::silent) {
        // A host that ended as asked, but whose answer was lost as it went,
        // has done what was asked.
        if (gone_within(bus, G_USEC_PER_SEC))
            return 0;
        std::fprintf(stderr, translate(N_("%s: the Zembra running in the background did not answer\n")),
                     g_get_prgname());
        if (!reason.empty())
            std::fprintf(stderr, "  (%s)\n", reason.c_str());
        return 1;
    }
    // So that a start right after this one finds the name free.
    gone_within(bus, 5 * G_USEC_PER_SEC);
    return 0;
}

// The application on the session bus, owning the application id, with the
// actions other starts ask for; null when it could not be registered or
// another start owns the id.
// A plain GApplication: no window is the application's and nothing is
// inhibited, and GtkApplication's start-up, short of a session manager on
// the bus, makes a proxy for the desktop portal's Inhibit interface, which
// has the bus start the portal and waits for it before the dialog can show:
// most of a second where the portal's backend cannot start, up to the bus's
// 25 s when one hangs.
GApplication* register_primary(GDBusConnection* bus, bool resident, application& app)
{
    // Ready before the name is taken, so that no request finds it missing.
    if (!handover::serve_show_requests(
            bus, ZEMBRA_APP_ID,
            [&app](const handover::show_request& request, handover::show_reply reply) {
                on_show(app, request, std::move(reply));
            },
            {desktop::keys::claim_typed_ahead, desktop::keys::settle_typed_ahead}))
        return nullptr;
    GApplication* unique = g_application_new(ZEMBRA_APP_ID, G_APPLICATION_DEFAULT_FLAGS);
    if (resident) {
        GSimpleAction* quit = g_simple_action_new("quit", nullptr);
        g_signal_connect(quit, "activate", G_CALLBACK(on_quit), &app);
        g_action_map_add_action(G_ACTION_MAP(unique), G_ACTION(quit));
        g_object_unref(quit);
    }
    g_signal_connect(unique, "activate", G_CALLBACK(on_activate), &app);
    GError* error = nullptr;
    if (!g_application_register(unique, nullptr, &error)) {
        g_debug("the application could not be registered on the session bus: %s", error ? error->message : "");
        g_clear_error(&error);
        g_clear_object(&unique);
    } else if (g_application_get_is_remote(unique)) {
        g_clear_object(&unique);
    }
    return unique;
}

// The session bus, when it answers within the quick start's bound; null
// without one. A bus that accepts and never answers is kept off for the
// rest of the run: the libraries that would use it (launching, the
// accessibility bridge) find none at once instead of waiting on it, and the
// programs this one starts get the address as it was.
GDBusConnection* session_bus(application& app)
{
    bool hung = false;
    GDBusConnection* probe = handover::connect_session_bus(handover::bus_connect_ms, &hung);
    if (!probe) {
        if (hung) {
            std::fprintf(stderr, translate(N_("%s: the session bus does not answer; this one runs without it\n")),
                         g_get_prgname());
            app.keep_off_the_session_bus();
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
void listen_for_the_end(GDBusConnection* bus, application& app)
{
    host::become_resident();
    g_unix_signal_add(SIGTERM, on_end_signal, &app);
    g_unix_signal_add(SIGINT, on_end_signal, &app);
    g_dbus_connection_set_exit_on_close(bus, FALSE);
    g_signal_connect(bus, "closed", G_CALLBACK(on_bus_closed), &app);
}

// A dialog of its own asked for the host to be started or ended once it had
// closed. The name on the bus is this process's until it ends: it is given
// up first, so that the host started here can take it.
void change_host_after_dialog(GDBusConnection* bus, application& app)
{
    const host::change change = host::take_change();
    if (change == host::change::end) {
        if (handover::instance_running(bus, ZEMBRA_APP_ID))
            quit_host(bus);
        return;
    }
    if (change != host::change::start)
        return;
    GVariant* released = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ReleaseName",
        g_variant_new("(s)", ZEMBRA_APP_ID), nullptr, G_DBUS_CALL_FLAGS_NONE, 1000, nullptr, nullptr);
    if (released)
        g_variant_unref(released);
    if (!app.start_host())
        std::fprintf(stderr, "%s: the background Zembra could not be started; it starts with the next session\n",
                     g_get_prgname());
}

// The host follows its program's file: once it is removed or replaced, the
// host ends as soon as no dialog of it shows (at once when none does).
std::unique_ptr<host::program_watch> follow_program(application& app)
{
    const std::string program = host::running_program();
    if (program.empty())
        return nullptr;
    return std::make_unique<host::program_watch>(program, [&app](host::program_state state) {
        if (state == host::program_state::same || host::program_gone())
            return;
        host::note_program_gone(state == host::program_state::replaced);
        if (!app.dialog_on_screen())
            app.end_host();
    });
}

// A host whose program was replaced (an upgrade) hands over to the new
// program when the user keeps the dialog ready: the name on the bus is given
// up first, so that the new host can take it.
void hand_over_to_new_program(GDBusConnection* bus, application& app, const host::program_watch& watch)
{
    if (!host::program_replaced() || !app.keeps_ready() ||
        watch.state() != host::program_state::replaced)
        return;
    GVariant* released = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ReleaseName",
        g_variant_new("(s)", ZEMBRA_APP_ID), nullptr, G_DBUS_CALL_FLAGS_NONE, 1000, nullptr, nullptr);
    if (released)
        g_variant_unref(released);
    const launch::failure failure = launch::start_program(watch.path(), {"--background"}, nullptr);
    if (failure.failed())
        g_debug("the new program could not be started in the background: %s", failure.step);
}

} // namespace

int run(int argc, char** argv, application& app)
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
    // Kept before anything can take it from the environment: a second start
    // hands it to the first.
    const std::string startup_id = handover::take_startup_id_from_environment();
    command_line wanted;
    if (const int status = parse_command_line(argc, argv, wanted); status >= 0)
        return status;

    // zembra-start may still hold the keyboard for this start's window.
    const int start_line = handover::held_keys::take_from_environment();

    // Files in, the page out: no display, no bus, whatever runs.
    if (wanted.import_engines)
        return engines::import_command(wanted.import_file, wanted.json, engines::session_page_paths(),
                                       engines::session_places());
    // The selected text, read at once: its owner may change it any moment.
    std::size_t cut_from = 0;
    if (wanted.selection) {
        const selection::phrase selected = selection::phrase_from_selection(selection::read_selected_text());
        wanted.phrase = selected.text;
        cut_from = selected.cut ? selected.characters : 0;
    }

    if (wanted.edit) {
        // A command of its own, whatever runs: the page is a file, and the
        // dialogs that run look at it again before they next show.
        app.prefer_x11_display();
        return app.edit_page(argc, argv);
    }
    // Before the application registers: its start-up opens the display.
    app.prefer_x11_display();

    // Asked for at once, also by a start that is to ask no running Zembra:
    // a bus that does not answer is kept off before the toolkit reaches for
    // it.
    const g_object_ptr<GDBusConnection> bus(session_bus(app));
    if (wanted.quit)
        return quit_host(bus.get());

    GApplication* unique = nullptr;
    if (wanted.background) {
        // The host is the one that owns the application id: without a bus it
        // could not be asked for anything.
        if (!bus) {
            std::fprintf(stderr, translate(N_("%s: there is no session bus to run on in the background\n")),
                         g_get_prgname());
            return 1;
        }
        listen_for_the_end(bus.get(), app);
        if (handover::instance_running(bus.get(), ZEMBRA_APP_ID) ||
            !(unique = register_primary(bus.get(), true, app))) {
            std::fprintf(stderr, translate(N_("%s: Zembra is running in this session already\n")), g_get_prgname());
            return 1;
        }
    } else if (bus && !wanted.alone) {
        // One instance per session: the first start owns the application id
        // on the session bus; later ones ask it to show its dialog and end. A
        // start that gets no answer in time is on its own, as is one without
        // a bus. The keys zembra-start holds go to the dialog that shows.
        std::uint32_t window = 0;
        const bool keys_follow = start_line >= 0;
        auto ask = [&] {
            return handover::ask_to_show(bus.get(), ZEMBRA_APP_ID, wanted.phrase, startup_id, keys_follow, &window,
                                         wanted.selection, cut_from);
        };
        handover::instance_answer answer = ask();
        if (answer == handover::instance_answer::none && !(unique = register_primary(bus.get(), false, app)))
            // Another start took the id meanwhile, or there is none to take.
            answer = ask();
        if (answer == handover::instance_answer::done) {
            if (keys_follow)
                handover::hand_over_held_keys(bus.get(), ZEMBRA_APP_ID, start_line, window);
            return 0;
        }
        if (answer == handover::instance_answer::silent)
            std::fprintf(stderr,
                         translate(N_("%s: the running Zembra did not answer; this one shows its own dialog\n")),
                         g_get_prgname());
    }
    // zembra-start still holds the keyboard for this start's window.
    desktop::keys::adopt_zembra_start_line(start_line);

    int status = 1;
    std::unique_ptr<host::program_watch> watch;
    if (app.start(argc, argv)) {
        if (wanted.background) {
            watch = follow_program(app);
            status = host::run(app, wanted.phrase);
        } else
            status = app.prepare_dialog(wanted.phrase, wanted.selection, cut_from) ? app.serve_dialog()
                                                                                   : app.exit_status();
    }
    if (unique) {
        g_object_unref(unique);
        // Answers still on their way (the one to the --quit that ended the
        // host) go out before the process ends; without this, its asker
        // could hear the connection close instead and report no answer.
        g_dbus_connection_flush_sync(bus.get(), nullptr, nullptr);
    }
    if (watch && bus)
        hand_over_to_new_program(bus.get(), app, *watch);
    if (!wanted.background && bus)
        change_host_after_dialog(bus.get(), app);
    return status;
}

} // namespace desktop
