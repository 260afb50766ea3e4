// zembra-start: the quick way in, and what the installed zembra command is.
// A person who pressed the key bound to Zembra types at once, so before
// anything else this program takes the keyboard (an X grab, which needs
// nothing but XCB and so is there within a few milliseconds). Its child,
// zembra-ask, loads GIO and asks a running Zembra for its dialog meanwhile;
// once that dialog has the keyboard, this program lets it go and passes what
// was typed to zembra-ask, which hands it to the dialog. When nothing takes
// the request, this program becomes the full program (zembra, beside it),
// and a child of it holds the keyboard until the full program's window has
// it, and hands the keys to that window the same way.
#include "gtk/held_keys.h"
#include "keyboard_hold.h"

#include <cerrno>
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

// Longest the keyboard is held for zembra-ask's answer (it waits at most
// 600 ms for the running Zembra's), and for a dialog that does not get the
// keyboard (no window manager, or one that refuses it the focus): then the
// keys go over all the same, and what follows goes wherever the focus is.
constexpr int answer_bound_ms = 2000;
constexpr int focus_bound_ms = 500;
constexpr int grab_retry_ms = 5;
// The full program's first window shows within a second on a quiet machine.
constexpr int program_bound_ms = 3000;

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

// Waits for window to have the keyboard, lets it go, and writes the keys
// typed meanwhile to the line.
void hand_over(keyboard_hold& keys, int line, std::uint32_t window)
{
    keys.wait_for_focus(window, focus_bound_ms);
    held_keys::write_keys(line, keys.release());
}

// A child that keeps the keyboard (the X connection stays open in it when
// this process's copy closes at exec) until the full program says which
// window showed; the full program finds its end of the line in the
// environment. Without a child, the keyboard goes at exec.
void hold_for_the_program(keyboard_hold& keys)
{
    int line[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, line) != 0)
        return;
    const pid_t holder = fork();
    if (holder == 0) {
        // A grandchild, so that nobody has to wait for it.
        if (fork() != 0)
            _exit(0);
        close(line[0]);
        std::uint32_t window = 0;
        if (held_keys::read_answer(line[1], &window, program_bound_ms) == held_keys::answer::shown)
            hand_over(keys, line[1], window);
        _exit(0);
    }
    close(line[1]);
    if (holder < 0) {
        close(line[0]);
        return;
    }
    while (waitpid(holder, nullptr, 0) < 0 && errno == EINTR) {
    }
    fcntl(line[0], F_SETFD, 0);
    setenv(held_keys::environment_name, std::to_string(line[0]).c_str(), 1);
}

int exit_status(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

} // namespace

int main(int argc, char** argv)
{
    // Options are the full program's (--help, --background, ...): nothing is
    // asked of a running Zembra then, so nothing is typed ahead.
    bool options = false;
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i)
        options = options || argv[i][0] == '-';
    if (options)
        become("zembra-ask", argc, argv);

    keyboard_hold keys;
    if (!keys.connected())
        become("zembra-ask", argc, argv);
    pid_t child = -1;
    const int line = start_asking(argc, argv, &child);
    if (line < 0) {
        keys.release();
        become("zembra-ask", argc, argv);
    }

    // A keyboard another client held at first (the desktop, until the key
    // that started this program is released) is asked for again meanwhile.
    while (!keys.held() && !held_keys::answer_waiting(line, grab_retry_ms))
        keys.grab();
    std::uint32_t window = 0;
    const held_keys::answer answer = held_keys::read_answer(line, &window, answer_bound_ms);
    if (answer == held_keys::answer::shown)
        hand_over(keys, line, window);
    close(line);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (answer != held_keys::answer::none && answer != held_keys::answer::silent) {
        keys.release();
        return exit_status(status);
    }
    // Nothing took the request: this process becomes the full program, and
    // a child of it goes on holding the keyboard for the full program's
    // window.
    if (keys.held())
        hold_for_the_program(keys);
    if (answer == held_keys::answer::silent) {
        std::fprintf(stderr, "zembra: the running Zembra did not answer; this one shows its own dialog\n");
        become("zembra", argc, argv, "--alone");
    }
    become("zembra", argc, argv);
}
