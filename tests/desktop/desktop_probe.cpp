// Runs one desktop-facing call in a process of its own, so that GIO reads the
// environment the test prepared, and prints what came back.
// A failure prints "fail ..." and then "text <what the user would read>".
//   open <file> [verb]         ShellExecuteW without parameters
//   run <program> <params> [<file> [no-close-range]]
//                              ShellExecuteW with parameters; with a file, that
//                              file is open (without close-on-exec) at fd 3 up
//                              and at fd 200 meanwhile, and close_range is
//                              avoided when asked
//   hold <url>                 ShellExecuteW without parameters while GIO never
//                              answers, then the late answer
//   key <subkey>               the classes-root view, all query shapes
//   assoc <path>               find_associated_program(path, no verb)
//   newwin <ext> <url> [n]     OpenWithAssociatedProgramW(ext, url, OAP_NEW_WINDOW),
//                              the url followed by n letters "a" when n is given
//                              (an argument too long to pass to this probe)
//   beep [display]             MessageBeep(0), after opening $DISPLAY with GDK if asked
#include <shellapi.h>
#include <windows.h>

#include "desktop/launch/launch_testing.h"
#include "platform/win32/registry_store.h"
#include "platform/win32/wide_text.h"
#include "support/associated_program.h"
#include "support/system_error.h"

#include <gdk/gdk.h>

#include <cerrno>
#include <fcntl.h>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

std::wstring wide(const char* s)
{
    return win32::utf8_to_wide(s);
}

// The text a user would read for the last error, as the dialog asks for it.
void print_error_text()
{
    const DWORD code = GetLastError();
    std::printf("text %s\n",
                win32::wide_to_utf8(zeph::system_error_text(static_cast<DWORD>(zeph::hresult_from_win32(
                                        static_cast<LONG>(code)))))
                    .c_str());
}

void print_result(HINSTANCE h)
{
    const auto value = reinterpret_cast<INT_PTR>(h);
    if (value > 32) {
        std::printf("ok\n");
    } else {
        std::printf("fail %ld %lu\n", static_cast<long>(value), static_cast<unsigned long>(GetLastError()));
        print_error_text();
    }
}

std::wstring from_utf16le(const std::vector<BYTE>& bytes, DWORD size)
{
    std::wstring text;
    for (DWORD i = 0; i + 1 < size; i += 2) {
        char32_t unit = bytes[i] | (bytes[i + 1] << 8);
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < size) {
            const char32_t low = bytes[i + 2] | (bytes[i + 3] << 8);
            unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
            i += 2;
        }
        text.push_back(static_cast<wchar_t>(unit));
    }
    return text;
}

int key(const char* subkey)
{
    auto store = win32::make_classes_root_store();
    void* k = nullptr;
    const LSTATUS opened = store->open_key(nullptr, wide(subkey), &k);
    std::printf("open %ld\n", static_cast<long>(opened));
    if (opened != ERROR_SUCCESS)
        return 0;
    std::printf("exists %ld\n", static_cast<long>(store->query_value(k, L"", nullptr, nullptr, nullptr)));
    DWORD type = 0;
    DWORD size = 0;
    const LSTATUS info = store->query_value(k, L"", &type, nullptr, &size);
    std::printf("info %ld %lu %lu\n", static_cast<long>(info), static_cast<unsigned long>(type),
                static_cast<unsigned long>(size));
    if (info == ERROR_SUCCESS) {
        std::vector<BYTE> data(size + 8, 0xAB);
        DWORD got = size;
        const LSTATUS read = store->query_value(k, L"", nullptr, data.data(), &got);
        // The terminator must be part of the data and the bytes beyond untouched.
        const bool terminated = got >= 2 && data[got - 2] == 0 && data[got - 1] == 0;
        const bool beyond_untouched = data[got] == 0xAB;
        std::printf("data %ld %lu %s %s %s\n", static_cast<long>(read), static_cast<unsigned long>(got),
                    terminated ? "terminated" : "unterminated", beyond_untouched ? "clean" : "overrun",
                    win32::wide_to_utf8(from_utf16le(data, got >= 2 ? got - 2 : 0)).c_str());
        std::vector<BYTE> small(size, 0xAB);
        DWORD small_size = size - 1;
        const LSTATUS more = store->query_value(k, L"", nullptr, small.data(), &small_size);
        std::printf("small %ld %lu\n", static_cast<long>(more), static_cast<unsigned long>(small_size));
    }
    std::printf("named %ld\n", static_cast<long>(store->query_value(k, L"Content Type", nullptr, nullptr, nullptr)));
    store->close_key(k);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    const std::string command = argv[1];
    if (command == "open" && (argc == 3 || argc == 4)) {
        const std::wstring file = wide(argv[2]);
        const std::wstring verb = argc == 4 ? wide(argv[3]) : std::wstring();
        print_result(ShellExecuteW(nullptr, argc == 4 ? verb.c_str() : nullptr, file.c_str(), nullptr, nullptr,
                                   SW_SHOWNORMAL));
        return 0;
    }
    if (command == "run" && argc >= 4 && argc <= 6) {
        if (argc >= 5) {
            // Opened as careless code would: inherited by default.
            const int fd = open(argv[4], O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (fd < 0 || fcntl(fd, F_DUPFD, 200) < 200)
                return 5;
        }
        if (argc == 6 && std::string(argv[5]) == "no-close-range")
            desktop::launch::testing::avoid_close_range(true);
        else if (argc == 6)
            return 2;
        const std::wstring program = wide(argv[2]);
        const std::wstring params = wide(argv[3]);
        // Our stdin is a pipe, so a started program that inherited it would
        // show; it must get /dev/null instead.
        int in[2];
        if (pipe(in) != 0 || dup2(in[0], STDIN_FILENO) < 0)
            return 4;
        print_result(ShellExecuteW(nullptr, nullptr, program.c_str(), params.c_str(), nullptr, SW_SHOWNORMAL));
        // The started program must not be our child, nor leave one behind.
        const pid_t waited = waitpid(-1, nullptr, WNOHANG);
        std::printf("children %s\n", waited == -1 && errno == ECHILD ? "none" : "some");
        std::printf("session %ld\n", static_cast<long>(getsid(0)));
        return 0;
    }
    if (command == "hold" && argc == 3) {
        desktop::launch::testing::hold_launches(true);
        print_result(ShellExecuteW(nullptr, nullptr, wide(argv[2]).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
        std::fflush(stdout);
        // GIO's answer comes after all, when the wait has long given up.
        std::printf("answered %u\n", desktop::launch::testing::answer_held_launches());
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        return 0;
    }
    if (command == "key" && argc == 3)
        return key(argv[2]);
    if (command == "assoc" && argc == 3) {
        std::printf("program [%s]\n", win32::wide_to_utf8(zeph::find_associated_program(wide(argv[2]).c_str())).c_str());
        return 0;
    }
    if (command == "newwin" && (argc == 4 || argc == 5)) {
        std::wstring url = wide(argv[3]);
        if (argc == 5)
            url.append(std::stoul(argv[4]), L'a');
        if (OpenWithAssociatedProgramW(wide(argv[2]).c_str(), url.c_str(), OAP_NEW_WINDOW)) {
            std::printf("ok\n");
        } else {
            std::printf("fail %lu\n", static_cast<unsigned long>(GetLastError()));
            print_error_text();
        }
        return 0;
    }
    if (command == "beep" && (argc == 2 || argc == 3)) {
        // With "display", GDK opens the display named by DISPLAY first, as
        // the program's user interface does before anything can beep.
        if (argc == 3) {
            gdk_set_allowed_backends("x11");
            if (!gdk_init_check(nullptr, nullptr))
                return 3;
        }
        std::printf("beep %s\n", MessageBeep(0) ? "TRUE" : "FALSE");
        return 0;
    }
    return 2;
}
