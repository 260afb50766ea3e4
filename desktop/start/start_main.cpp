// zembra-start: the quick way in, and what the installed zembra command is.
// A person who pressed the key bound to Zembra types at once, so before
// anything else this program takes the keyboard (an X grab, which needs
// nothing but XCB and so is there within a few milliseconds). Its child,
// zembra-ask, loads GIO and asks a running Zembra for its dialog meanwhile;
// once that dialog has the keyboard, this program lets it go and passes what
// was typed to zembra-ask, which hands it to the dialog. When nothing takes
// the request, this program becomes the full program (zembra, beside it),
// and a child of it holds the keyboard until the full program's window has
// it, and hands the keys to that window the same way. The bounds of every
// wait are in bounds.h; keys nobody took are typed back where the focus is.
// On a Wayland session an X grab reaches X clients only, so a small surface
// of this program's own (wayland_hold.h) holds the keyboard instead, and
// gives a token that lets the dialog take the focus from it (the dialog's
// start-up id, which the compositor holds for one with the token).
#include "desktop/start/bounds.h"
#include "desktop/start/command_words.h"
#include "desktop/start/monotonic.h"
#include "desktop/start/held_keys.h"
#include "desktop/start/keyboard_hold.h"
#include "desktop/start/wayland_hold.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace handover;

std::string beside_this_program(const char* name)
{
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string folder = n > 0 ? std::string(self, static_cast<size_t>(n)) : std::string("./zembra-start");
    folder.erase(folder.find_last_of('/') + 1);
    return folder + name;
}

[[noreturn]] void become(const char* name, int argc, char** argv, const char* extra = nullptr)
{
    const std::string program = beside_this_program(name);
    std::vector<char*> args{const_cast<char*>(program.c_str())};
    if (extra)
        args.push_back(const_cast<char*>(extra));
    args.insert(args.end(), argv + 1, argv + argc);
    args.push_back(nullptr);
    execv(program.c_str(), args.data());
    std::fprintf(stderr, "zembra: %s: %s\n", program.c_str(), std::strerror(errno));
    _exit(127);
}

// zembra-ask as a child on one end of a line; the other end is returned, or
// -1 when it could not be started.
int start_asking(int argc, char** argv, pid_t* child)
{
    int line[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, line) != 0)
        return -1;
    *child = fork();
    if (*child == 0) {
        // The X connection is close-on-exec: the keyboard stays this
        // program's to let go.
        fcntl(line[1], F_SETFD, 0);
        setenv(held_keys::environment_name, std::to_string(line[1]).c_str(), 1);
        become("zembra-ask", argc, argv);
    }
    close(line[1]);
    if (*child < 0) {
        close(line[0]);
        return -1;
    }
    return line[0];
}

// Waits until the answer is on the line or the deadline has passed, asking
// for a keyboard another client holds again meanwhile.
void wait_holding(keyboard_hold& keys, wayland_hold& surface, int line, long long deadline)
{
    if (surface.shown()) {
        for (long long left; (left = deadline - monotonic_ms()) > 0;)
            if (surface.wait_with(line, static_cast<int>(left)))
                return;
        return;
    }
    for (long long left; (left = deadline - monotonic_ms()) > 0;) {
        if (!keys.held())
            keys.grab();
        if (held_keys::answer_waiting(line, keys.held() ? static_cast<int>(left)
                                                        : std::min<int>(grab_retry_ms, static_cast<int>(left))))
            return;
    }
}

// Keys that stay this program's go back to where the focus is. With the X
// grab that is XTEST's; keys taken on a Wayland surface can be typed back
// only into an X client of XWayland (a native Wayland window takes no
// keys from another client), so they are when one has the focus.
void type_back(keyboard_hold& keys, std::vector<typed_key> typed, bool from_surface)
{
    // What the surface had down as it got the keyboard was never typed.
    std::erase_if(typed, [](const typed_key& k) { return k.entry; });
    if (!from_surface || typed.empty() || keys.client_focused())
        keys.type_back(typed);
    else
        std::fprintf(stderr, "zembra: %zu keys typed while Zembra started could not be given back\n",
                     static_cast<std::size_t>(std::count_if(typed.begin(), typed.end(),
                                                            [](const typed_key& k) { return k.press; })));
}

// The dialog in window showed: once it has the keyboard, the keyboard goes
// and the keys typed meanwhile are offered along the line. Those that stay
// this program's (no dialog claimed them in time, the other end stopped, or
// the dialog went before it typed them) are typed back, into the dialog
// when it has the keyboard by then. True when the keys were committed to
// the other end, which may still be passing that on.
bool hand_over(keyboard_hold& keys, wayland_hold& surface, int line, std::uint32_t window)
{
    if (surface.shown()) {
        // The dialog has the keyboard once the compositor took it from the
        // surface, and gave it to the dialog's X window (when the dialog is
        // an X client of XWayland).
        const long long until = monotonic_ms() + focus_ms;
        surface.wait_for_leave(focus_ms);
        if (keys.connected() && window)
            keys.wait_for_focus(window, static_cast<int>(std::max(until - monotonic_ms(), 0LL)));
    } else {
        keys.wait_for_focus(window, focus_ms);
    }
    const bool from_surface = surface.shown();
    const std::vector<typed_key> typed = from_surface ? surface.release() : keys.release();
    if (held_keys::pass_keys(line, typed, claim_ms, delivery_ms))
        return true;
    type_back(keys, typed, from_surface);
    return false;
}

// No dialog will take the keys: they go back to where the focus is.
void give_back(keyboard_hold& keys, wayland_hold& surface)
{
    const bool from_surface = surface.shown();
    type_back(keys, from_surface ? surface.release() : keys.release(), from_surface);
}

// A full program slower than its bound on a Wayland session, where the keys
// cannot be typed back into a native Wayland window: the keyboard goes back
// to the window the person was in, and the keys typed so far wait for the
// program's window a while longer, which takes them as typed ahead.
void hold_keys_for_a_late_window(keyboard_hold& keys, wayland_hold& surface, int line)
{
    const std::vector<typed_key> typed = surface.release();
    std::uint32_t window = 0;
    const bool none = std::none_of(typed.begin(), typed.end(), [](const typed_key& k) { return !k.entry; });
    if (none || (held_keys::read_answer(line, &window, late_window_ms) == held_keys::answer::shown &&
                          held_keys::pass_keys(line, typed, claim_ms, delivery_ms)))
        return;
    type_back(keys, typed, true);
}

// The child is waited for a moment (patience_ms), and ended when it does not
// end by itself (stopped, or stuck on the bus): nothing waits on it longer.
void end_child(pid_t child, int patience_ms)
{
    const long long until = monotonic_ms() + patience_ms;
    for (;;) {
        const pid_t ended = waitpid(child, nullptr, WNOHANG);
        if (ended == child || (ended < 0 && errno != EINTR))
            return;
        if (monotonic_ms() >= until)
            break;
        usleep(2000);
    }
    kill(child, SIGKILL);
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
}

// A child that keeps (or goes on asking for) the keyboard until the full
// program says which window showed; the X connection stays open in it when
// this process's copy closes at exec. The full program finds its end of the
// line in the environment.
void hold_for_the_program(keyboard_hold& keys, wayland_hold& surface)
{
    int line[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, line) != 0) {
        give_back(keys, surface);
        return;
    }
    const pid_t holder = fork();
    if (holder == 0) {
        // A grandchild, so that nobody has to wait for it, and with nothing
        // of the caller's: a script reading zembra's output gets its end
        // when the full program ends.
        if (fork() != 0)
            _exit(0);
        close(line[0]);
        const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
        if (null >= 0) {
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
        }
        wait_holding(keys, surface, line[1], monotonic_ms() + cold_start_ms);
        std::uint32_t window = 0;
        const held_keys::answer answer = held_keys::read_answer(line[1], &window, 0);
        if (answer == held_keys::answer::shown)
            hand_over(keys, surface, line[1], window);
        else if (answer == held_keys::answer::lost && surface.shown() && !keys.client_focused())
            hold_keys_for_a_late_window(keys, surface, line[1]); // too slow, or ended
        else
            give_back(keys, surface); // the program ended, or was too slow
        _exit(0);
    }
    close(line[1]);
    if (holder < 0) {
        close(line[0]);
        give_back(keys, surface);
        return;
    }
    while (waitpid(holder, nullptr, 0) < 0 && errno == EINTR) {
    }
    fcntl(line[0], F_SETFD, 0);
    setenv(held_keys::environment_name, std::to_string(line[0]).c_str(), 1);
}

} // namespace

int main(int argc, char** argv)
{
    // Options are the full program's (--help, --background, ...): nothing is
    // asked of a running Zembra then, so nothing is typed ahead.
    // Nor for a phrase too long to search for, which the full program
    // refuses in its own words.
    if (has_options(argv + 1, argv + argc) || phrase_bytes(argv + 1, argv + argc) > longest_phrase_bytes)
        become("zembra-ask", argc, argv);

    // A compositor named: its surface, and XWayland (when there is one) to
    // see where the focus goes; the X grab elsewhere.
    wayland_hold surface;
    keyboard_hold keys = surface.shown() ? keyboard_hold(keyboard_hold::watch_only) : keyboard_hold();
    if (!keys.connected() && !surface.shown())
        become("zembra-ask", argc, argv);
    // The surface will have had the keyboard when the dialog comes, and
    // keys typed into it since: mutter gives a window the focus then only
    // with a token from the surface (as its start-up id). One from the
    // desktop was the surface's, and is used up.
    if (surface.shown()) {
        const std::string token = surface.activation_token(focus_ms);
        if (!token.empty())
            setenv("DESKTOP_STARTUP_ID", token.c_str(), 1);
    }
    pid_t child = -1;
    const int line = start_asking(argc, argv, &child);
    if (line < 0) {
        give_back(keys, surface);
        become("zembra-ask", argc, argv);
    }

    // A keyboard another client held at first (the desktop, until the key
    // that started this program is released) is asked for again meanwhile.
    wait_holding(keys, surface, line, monotonic_ms() + answer_ms);
    std::uint32_t window = 0;
    const held_keys::answer answer = held_keys::read_answer(line, &window, 0);
    if (answer == held_keys::answer::shown) {
        const bool committed = hand_over(keys, surface, line, window);
        close(line);
        // zembra-ask, told to commit, is given the time to pass it on: ended
        // before that, it would lose the keys.
        end_child(child, committed ? hand_over_ms + 200 * slowness : 200);
        return 0;
    }
    // Nothing took the request, or zembra-ask did not say in time: it is
    // not waited for, and this process becomes the full program, which
    // asks again within its own bounds; a child of it goes on holding the
    // keyboard for the full program's window.
    close(line);
    // One that said nothing in time is ended at once.
    end_child(child, answer == held_keys::answer::lost ? 0 : 200);
    hold_for_the_program(keys, surface);
    if (answer == held_keys::answer::silent) {
        std::fprintf(stderr, "zembra: the running Zembra or the session bus did not answer; this one shows its "
                             "own dialog\n");
        become("zembra", argc, argv, "--alone");
    }
    become("zembra", argc, argv);
}
