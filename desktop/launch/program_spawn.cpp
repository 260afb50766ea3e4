// Starting a program of its own: found on PATH, given an argument vector
// (never a shell), detached from this process, with the environment the
// program is to get and no descriptor of ours.
// Not g_spawn_async, which would do all of that: a file the kernel refuses
// to run (ENOEXEC: executable, but neither a binary nor a "#!" script) it
// runs again through /bin/sh, as execvp does, and no flag turns that off.
#include "desktop/glib_ptr.h"
#include "desktop/launch/launch.h"
#include "desktop/launch/launch_environment.h"
#include "desktop/launch/launch_testing.h"

#include <glib.h>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace desktop::launch {

namespace {

failure fail(int e, const char* step)
{
    failure result;
    result.why = failure::kind::os;
    result.os_error = e;
    result.step = step;
    return result;
}

// The environment of a program started directly: this process's, with the
// same changes as a launch through GIO gets (gio_launch.cpp). The strings
// live in storage.
std::vector<char*> launch_environment(std::vector<std::string>& storage)
{
    const std::vector<launched_variable> variables = launched_environment();
    std::vector<char*> env;
    for (char** e = environ; *e; ++e) {
        const std::string_view entry(*e);
        const std::string_view name = entry.substr(0, entry.find('='));
        bool changed = false;
        for (const launched_variable& v : variables)
            changed = changed || v.name == name;
        if (!changed)
            env.push_back(*e);
    }
    storage.reserve(variables.size());
    for (const launched_variable& v : variables)
        if (v.set)
            env.push_back(storage.emplace_back(v.name + "=" + v.value).data());
    env.push_back(nullptr);
    return env;
}

bool close_range_avoided = false; // tests only: see launch_testing.h

void mark_close_on_exec(int fd)
{
    const int flags = fcntl(fd, F_GETFD);
    if (flags >= 0 && (flags & FD_CLOEXEC) == 0)
        fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
}

// Marks every descriptor from 3 up close-on-exec, so that none the program
// opened without the flag leaks into a long-lived browser. Runs in the child
// between fork and exec, so it makes system calls only (no allocation, no
// stdio, no readdir). close_range does it at once where the kernel has it
// with its CLOEXEC flag (5.11 on); elsewhere the descriptors /proc lists are
// marked one by one, and without /proc every number below the soft limit,
// which the caller read before the fork.
void close_descriptors_on_exec(rlim_t limit)
{
#ifdef SYS_close_range
    if (!close_range_avoided && syscall(SYS_close_range, 3U, ~0U, 4U /* CLOSE_RANGE_CLOEXEC */) == 0)
        return;
#endif
    const int dir = open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        alignas(dirent64) char buffer[4096];
        long got;
        while ((got = syscall(SYS_getdents64, dir, buffer, sizeof buffer)) > 0) {
            for (long at = 0; at < got;) {
                const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
                at += entry->d_reclen;
                int fd = 0;
                const char* c = entry->d_name;
                if (*c < '0' || *c > '9')
                    continue; // "." and ".."
                for (; *c >= '0' && *c <= '9'; ++c)
                    fd = fd * 10 + (*c - '0');
                if (fd >= 3 && fd != dir)
                    mark_close_on_exec(fd);
            }
        }
        close(dir);
        if (got == 0)
            return;
    }
    for (rlim_t fd = 3; fd < limit; ++fd)
        mark_close_on_exec(static_cast<int>(fd));
}

// The highest descriptor number the fallback of close_descriptors_on_exec
// tries when it cannot list them: the soft limit, within reason.
rlim_t descriptor_limit()
{
    constexpr rlim_t most = rlim_t{1} << 20;
    struct rlimit limit {};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > most)
        return most;
    return limit.rlim_cur;
}

} // namespace

// Starts program detached: a child that leaves the session and forks again,
// so the program is adopted by init (no zombie here, and it outlives us),
// with the standard streams on /dev/null. A close-on-exec pipe brings back
// the errno of a failed exec, so a failure is reported instead of passing as
// success.
failure start_program(const std::string& program, const std::vector<std::string>& args, const char* directory)
{
    std::string path;
    if (program.find('/') == std::string::npos) {
        desktop::gchar_ptr found(g_find_program_in_path(program.c_str()));
        if (!found) {
            failure missing;
            missing.why = failure::kind::not_found;
            missing.step = "program not found on PATH";
            return missing;
        }
        path = found.get();
    } else {
        path = program;
    }

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    std::vector<std::string> changed_variables;
    const std::vector<char*> envp = launch_environment(changed_variables);

    const int devnull = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (devnull < 0)
        return fail(errno, "cannot open /dev/null");
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        const int e = errno;
        close(devnull);
        return fail(e, "cannot make a pipe");
    }

    const rlim_t limit = descriptor_limit();
    const pid_t child = fork();
    if (child < 0) {
        const int e = errno;
        close(devnull);
        close(report[0]);
        close(report[1]);
        return fail(e, "cannot fork");
    }
    if (child == 0) {
        // Only async-signal-safe calls from here on.
        auto report_and_exit = [&](int e) {
            ssize_t ignored = write(report[1], &e, sizeof e);
            (void)ignored;
            _exit(127);
        };
        if (setsid() < 0)
            report_and_exit(errno);
        const pid_t grandchild = fork();
        if (grandchild < 0)
            report_and_exit(errno);
        if (grandchild > 0)
            _exit(0);
        if (dup2(devnull, STDIN_FILENO) < 0 || dup2(devnull, STDOUT_FILENO) < 0 || dup2(devnull, STDERR_FILENO) < 0)
            report_and_exit(errno);
        close_descriptors_on_exec(limit);
        if (directory && chdir(directory) != 0)
            report_and_exit(errno);
        execve(path.c_str(), argv.data(), envp.data());
        report_and_exit(errno);
    }

    close(report[1]);
    close(devnull);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int exec_errno = 0;
    ssize_t got;
    do {
        got = read(report[0], &exec_errno, sizeof exec_errno);
    } while (got < 0 && errno == EINTR);
    // A pipe that broke off gives the system's reason; half a number, EIO's.
    const int read_errno = got < 0 ? errno : EIO;
    close(report[0]);
    if (got == static_cast<ssize_t>(sizeof exec_errno))
        return fail(exec_errno, "the program could not be started");
    if (got != 0)
        return fail(read_errno, "no word from the started program's launcher");
    return {};
}

} // namespace desktop::launch

void desktop::launch::testing::avoid_close_range(bool on)
{
    desktop::launch::close_range_avoided = on;
}
