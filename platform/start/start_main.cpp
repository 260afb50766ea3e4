// zembra-start: the quick way in, and what the installed zembra command is.
// A person who pressed the key bound to Zembra types at once, so before
// anything else this program takes the keyboard (an X grab, which needs
// nothing but XCB and so is there within a few milliseconds). A child keeps
// holding it while zembra-ask, beside this program, loads GIO and asks a
// running Zembra for its dialog; the child then hands what was typed to that
// dialog once it has the keyboard.
#include "held_keys.h"
#include "keyboard_hold.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Longest the keyboard is held at all, and held for a dialog that does not
// get the keyboard (no window manager, or one that refuses it the focus):
// then the keys go over all the same, and what follows goes wherever the
// focus is.
constexpr int hold_bound_ms = 2000;
constexpr int focus_bound_ms = 500;

// The holder: lets go when zembra-ask says which window showed and that
// window has the keyboard, or when the line ends (nothing showed, or
// zembra-ask became the full program).
[[noreturn]] void hold(keyboard_hold& keys, int line)
{
    std::uint32_t window = 0;
    if (held_keys::read_window(line, &window, hold_bound_ms)) {
        keys.wait_for_focus(window, focus_bound_ms);
        held_keys::write_keys(line, keys.release());
    }
    _exit(0); // the connection's end lets the keyboard go in any case
}

std::string beside_this_program(const char* name)
{
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string folder = n > 0 ? std::string(self, static_cast<size_t>(n)) : std::string("./zembra-start");
    folder.erase(folder.find_last_of('/') + 1);
    return folder + name;
}

// Starts the holder (a grandchild, so that nobody waits on it) and gives
// zembra-ask's end of the line, or -1.
int start_holder(keyboard_hold& keys)
{
    int line[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, line) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        if (fork() != 0)
            _exit(0);
        close(line[0]);
        hold(keys, line[1]);
    }
    close(line[1]);
    if (child < 0) {
        close(line[0]);
        return -1;
    }
    waitpid(child, nullptr, 0);
    // zembra-ask keeps its end; the X connection is the holder's alone (it
    // must not be closed from here, which would end it for both).
    fcntl(line[0], F_SETFD, 0);
    return line[0];
}

} // namespace

int main(int argc, char** argv)
{
    // Options are the full program's (--help, --background, ...): nothing is
    // asked of a running Zembra then, so nothing is typed ahead.
    bool options = false;
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i)
        options = options || argv[i][0] == '-';

    if (!options) {
        keyboard_hold keys;
        if (keys.held()) {
            if (const int x = keys.descriptor(); x >= 0)
                fcntl(x, F_SETFD, FD_CLOEXEC);
            if (const int line = start_holder(keys); line >= 0)
                setenv(held_keys::environment_name, std::to_string(line).c_str(), 1);
        }
        if (keys.held())
            keys.forget();
    }

    const std::string ask = beside_this_program("zembra-ask");
    argv[0] = const_cast<char*>(ask.c_str());
    execv(ask.c_str(), argv);
    std::fprintf(stderr, "zembra: %s: %s\n", ask.c_str(), std::strerror(errno));
    return 127;
}
