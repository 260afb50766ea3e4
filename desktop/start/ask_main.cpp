// zembra-ask: the second step of the quick start. Loading GTK and WebKit
// takes a start of the full program a good part of a second before it can
// ask anything; this program links GIO only, asks a running Zembra (a
// resident host or an open dialog) to show its dialog, and ends. Started by
// zembra-start, which holds the keyboard meanwhile, it answers it on their
// line, hands the keys typed to the dialog and says whether they arrived;
// zembra-start then becomes the full program when nothing took the request.
// Started alone, it becomes the full program (zembra, beside it) itself,
// with the same arguments.
#include "desktop/start/bounds.h"
#include "desktop/start/command_words.h"
#include "desktop/instance/instance_link.h"
#include "desktop/start/held_keys.h"

#include "desktop/glib_ptr.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using namespace handover;

// The full program, in the folder this one was started from.
std::string full_program()
{
    const desktop::gchar_ptr self(g_file_read_link("/proc/self/exe", nullptr));
    const desktop::gchar_ptr folder(self ? g_path_get_dirname(self.get()) : g_strdup("."));
    return std::string(folder.get()) + "/zembra";
}

} // namespace

int main(int argc, char** argv)
{
    // Options are the full program's to answer (--help, --background, ...);
    // plain words are a phrase, joined as the full program joins them.
    bool for_the_full_program = has_options(argv + 1, argv + argc);
    // A phrase too long to search for is the full program's to refuse.
    for_the_full_program = for_the_full_program || phrase_bytes(argv + 1, argv + argc) > longest_phrase_bytes;
    const std::string phrase = for_the_full_program ? std::string() : phrase_from_words(argv + 1, argv + argc);
    for_the_full_program = for_the_full_program || phrase.size() > longest_phrase_bytes;

    // The line to zembra-start, which holds the keyboard, if it could.
    const int held = held_keys::take_from_environment();
    held_keys::answer answer = held_keys::answer::none;
    if (!for_the_full_program) {
        bool hung = false;
        if (GDBusConnection* bus = connect_session_bus(bus_connect_ms, &hung)) {
            // Left in the environment for the full program, should it run.
            const char* x11 = g_getenv("DESKTOP_STARTUP_ID");
            const char* token = g_getenv("XDG_ACTIVATION_TOKEN");
            const std::string startup = x11 && *x11 ? x11 : token ? token : "";
            std::uint32_t window = 0;
            const instance_answer asked = ask_to_show(bus, ZEMBRA_APP_ID, phrase, startup, held >= 0, &window);
            if (asked == instance_answer::done) {
                if (held >= 0)
                    hand_over_held_keys(bus, ZEMBRA_APP_ID, held, window);
                g_dbus_connection_flush_sync(bus, nullptr, nullptr);
                g_object_unref(bus);
                return 0;
            }
            g_object_unref(bus);
            // One that holds the id but did not answer is not asked again.
            if (asked == instance_answer::silent)
                answer = held_keys::answer::silent;
        } else if (hung) {
            // Nor is a bus that does not answer: the full program keeps off it.
            answer = held_keys::answer::silent;
        }
    }
    if (held >= 0) {
        // zembra-start becomes the full program, holding the keyboard for it.
        held_keys::report_not_shown(held, answer);
        return 0;
    }
    const bool alone = answer == held_keys::answer::silent;
    if (alone)
        std::fprintf(stderr, "zembra: the running Zembra or the session bus did not answer; this one shows its own dialog\n");
    const std::string program = full_program();
    std::vector<char*> args;
    args.push_back(const_cast<char*>(program.c_str()));
    if (alone)
        args.push_back(const_cast<char*>("--alone"));
    for (int i = 1; i < argc; ++i)
        args.push_back(argv[i]);
    args.push_back(nullptr);
    execv(program.c_str(), args.data());
    std::fprintf(stderr, "zembra: %s: %s\n", program.c_str(), std::strerror(errno));
    return 127;
}
