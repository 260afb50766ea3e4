// ShellExecuteW on the Linux desktop. A URL or file without parameters goes
// to the desktop's default handler through GIO; a program with parameters is
// started directly with an argument vector split by the Windows rules.
// OpenWithAssociatedProgramW starts a file type's program from its desktop
// entry through GIO. Nothing is ever handed to a shell.
#include <shellapi.h>

#include "platform/win32/command_line.h"
#include "platform/win32/file_types.h"
#include "platform/win32/glib_ptr.h"
#include "platform/win32/launch_environment.h"
#include "platform/win32/launch_testing.h"
#include "platform/win32/launch_wait.h"
#include "platform/win32/wide_text.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr DWORD error_sharing_violation = 32;
constexpr DWORD error_bad_pathname = 161;

DWORD win32_error_from_errno(int e)
{
    switch (e) {
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
    case ELOOP:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
        return ERROR_ACCESS_DENIED;
    case ENOMEM:
    case EAGAIN:
        return ERROR_NOT_ENOUGH_MEMORY;
    case ENOEXEC:
    case ELIBBAD:
        return ERROR_BAD_EXE_FORMAT;
    case ENAMETOOLONG:
    case E2BIG: // an argument (the URL) longer than the kernel passes on
        return ERROR_FILENAME_EXCED_RANGE;
    case ETXTBSY:
        return error_sharing_violation;
    case EINVAL:
        return ERROR_INVALID_PARAMETER;
    default:
        return ERROR_GEN_FAILURE;
    }
}

DWORD win32_error_from_gerror(const GError* error)
{
    if (!error)
        return ERROR_GEN_FAILURE;
    if (error->domain == G_IO_ERROR) {
        switch (error->code) {
        case G_IO_ERROR_NOT_FOUND:
            return ERROR_FILE_NOT_FOUND;
        case G_IO_ERROR_NOT_SUPPORTED:
        case G_IO_ERROR_NOT_MOUNTED:
            // GIO's answer when no application handles the URI's scheme or type.
            return ERROR_NO_ASSOCIATION;
        case G_IO_ERROR_PERMISSION_DENIED:
            return ERROR_ACCESS_DENIED;
        case G_IO_ERROR_INVALID_FILENAME:
        case G_IO_ERROR_INVALID_ARGUMENT:
            return error_bad_pathname;
        case G_IO_ERROR_NO_SPACE:
            return ERROR_NOT_ENOUGH_MEMORY;
        case G_IO_ERROR_TIMED_OUT:
            return ERROR_TIMEOUT;
        default:
            return ERROR_GEN_FAILURE;
        }
    }
    if (error->domain == G_SPAWN_ERROR) {
        switch (error->code) {
        case G_SPAWN_ERROR_NOENT:
            return ERROR_FILE_NOT_FOUND;
        case G_SPAWN_ERROR_ACCES:
        case G_SPAWN_ERROR_PERM:
        case G_SPAWN_ERROR_ISDIR:
            return ERROR_ACCESS_DENIED;
        case G_SPAWN_ERROR_NOMEM:
            return ERROR_NOT_ENOUGH_MEMORY;
        case G_SPAWN_ERROR_NOEXEC:
        case G_SPAWN_ERROR_LIBBAD:
            return ERROR_BAD_EXE_FORMAT;
        case G_SPAWN_ERROR_TOO_BIG:
            return ERROR_FILENAME_EXCED_RANGE;
        default:
            return ERROR_GEN_FAILURE;
        }
    }
    return ERROR_GEN_FAILURE;
}

// ShellExecute's own result for a failure is one of the small codes (<= 32)
// the original call used; the detail goes to the last error. what says
// which step failed, for the debug log; it never holds the file or its
// arguments, which carry what the user typed.
HINSTANCE fail(DWORD code, const char* what)
{
    g_debug("ShellExecuteW: %s (error %lu)", what, static_cast<unsigned long>(code));
    SetLastError(code);
    INT_PTR result = 31; // no association, the catch-all
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND || code == ERROR_ACCESS_DENIED ||
        code == ERROR_NOT_ENOUGH_MEMORY)
        result = static_cast<INT_PTR>(code);
    else if (code == ERROR_BAD_EXE_FORMAT)
        result = 11;
    return reinterpret_cast<HINSTANCE>(result);
}

HINSTANCE succeed()
{
    return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(42));
}

// scheme ":" ... with a scheme of a letter followed by letters, digits, + - .
bool is_absolute_uri(const std::string& s)
{
    const std::size_t colon = s.find(':');
    if (colon == std::string::npos || colon == 0 || !g_ascii_isalpha(s[0]))
        return false;
    for (std::size_t i = 1; i < colon; ++i) {
        const char c = s[i];
        if (!g_ascii_isalnum(c) && c != '+' && c != '-' && c != '.')
            return false;
    }
    return true;
}

// What one launch learns from GIO. Shared by the wait and GIO's callback
// (a reference each): the wait may stop at its own deadline while GIO still
// holds the callback, which then lands here and not in a finished frame.
struct launch_wait {
    gint refs = 1;
    bool done = false;
    gboolean ok = FALSE;
    GError* error = nullptr;
    bool timed_out = false; // no answer within the bound
    bool given_up = false; // the answer was no longer wanted
    bool abandoned = false; // cancelled, and GIO did not report in the grace
};

launch_wait* launch_wait_new()
{
    return new launch_wait;
}

void launch_wait_unref(launch_wait* wait)
{
    if (--wait->refs > 0)
        return;
    g_clear_error(&wait->error);
    delete wait;
}

struct launch_wait_unref_deleter {
    void operator()(launch_wait* wait) const { launch_wait_unref(wait); }
};
using launch_wait_ptr = std::unique_ptr<launch_wait, launch_wait_unref_deleter>;

win32::launch_wait_hooks& hooks()
{
    static win32::launch_wait_hooks installed;
    return installed;
}

// Launches held unanswered for tests (see launch_testing.h), each with the
// reference GIO's callback would have held.
bool holding_launches = false;
std::vector<launch_wait*>& held_launches()
{
    static std::vector<launch_wait*> held;
    return held;
}

// GIO's answer, whenever it comes; drops the callback's reference. An
// answer after the wait was abandoned is only cleaned up.
void answer(launch_wait* wait, gboolean ok, GError* error)
{
    if (wait->abandoned || wait->done) {
        if (error)
            g_error_free(error);
    } else {
        wait->ok = ok;
        wait->error = error;
        wait->done = true;
    }
    launch_wait_unref(wait);
}

void on_launched(GObject*, GAsyncResult* result, gpointer data)
{
    GError* error = nullptr;
    const gboolean ok = g_app_info_launch_default_for_uri_finish(result, &error);
    answer(static_cast<launch_wait*>(data), ok, error);
}

// How long GIO gets to report after the launch was cancelled; a launch that
// has not reported by then is left behind.
constexpr gint64 cancel_grace_us = 2 * G_USEC_PER_SEC;

struct wait_watch {
    launch_wait* wait;
    GCancellable* cancellable;
    gint64 deadline;
    gint64 cancelled_at = 0;
};

// Looks at the wait a few times a second: past the bound, or once the user
// has given up, the launch is cancelled; if GIO does not report soon after,
// the wait ends on its own.
gboolean watch_wait(gpointer data)
{
    auto* watch = static_cast<wait_watch*>(data);
    launch_wait& wait = *watch->wait;
    if (wait.done)
        return G_SOURCE_CONTINUE;
    const gint64 now = g_get_monotonic_time();
    if (watch->cancelled_at != 0) {
        if (now >= watch->cancelled_at + cancel_grace_us)
            wait.abandoned = true;
        return G_SOURCE_CONTINUE;
    }
    if (hooks().given_up && hooks().given_up())
        wait.given_up = true;
    else if (now >= watch->deadline)
        wait.timed_out = true;
    else
        return G_SOURCE_CONTINUE;
    watch->cancelled_at = now;
    g_cancellable_cancel(watch->cancellable);
    return G_SOURCE_CONTINUE;
}

// Starts an asynchronous launch that reports to wait, and waits for the
// report with the program's main context running, so that its windows keep
// repainting; the window layer shows the wait meanwhile. The wait is bounded
// by its own clock: a handler that does not answer is cancelled, and if GIO
// does not report the cancellation either, the wait ends without it. start
// is given the callback's reference to the wait.
template <class Start>
void wait_for_launch(launch_wait& wait, Start start)
{
    GCancellable* cancellable = g_cancellable_new();
    wait_watch watch{&wait, cancellable,
                     g_get_monotonic_time() + static_cast<gint64>(win32::launch_wait_bound_ms) * 1000};
    const win32::launch_wait_hooks shown = hooks();
    if (shown.begin)
        shown.begin();
    const guint watcher = g_timeout_add(100, watch_wait, &watch);
    ++wait.refs;
    if (holding_launches)
        held_launches().push_back(&wait);
    else
        start(cancellable, &wait);
    while (!wait.done && !wait.abandoned)
        g_main_context_iteration(nullptr, TRUE);
    g_source_remove(watcher);
    if (shown.end)
        shown.end();
    g_object_unref(cancellable);
}

// The last error of a launch that did not succeed.
DWORD launch_error(launch_wait& wait)
{
    DWORD code = win32_error_from_gerror(wait.error);
    if (wait.timed_out)
        code = ERROR_TIMEOUT;
    else if (wait.given_up)
        code = ERROR_CANCELLED;
    g_clear_error(&wait.error);
    return code;
}

void on_entry_launched(GObject* app, GAsyncResult* result, gpointer data)
{
    GError* error = nullptr;
    const gboolean ok = g_app_info_launch_uris_finish(G_APP_INFO(app), result, &error);
    answer(static_cast<launch_wait*>(data), ok, error);
}

// The context of a launch through GIO: null (GIO's own) unless this process
// changed variables for itself that the launched program is to get as they
// were (launch_environment.h).
win32::g_object_ptr<GAppLaunchContext> launch_context()
{
    const std::vector<win32::launched_variable> variables = win32::launched_environment();
    if (variables.empty())
        return nullptr;
    win32::g_object_ptr<GAppLaunchContext> context(g_app_launch_context_new());
    for (const win32::launched_variable& v : variables) {
        if (v.set)
            g_app_launch_context_setenv(context.get(), v.name.c_str(), v.value.c_str());
        else
            g_app_launch_context_unsetenv(context.get(), v.name.c_str());
    }
    return context;
}

// The environment of a program started directly: this process's, with the
// same changes as launch_context(). The strings live in storage.
std::vector<char*> launch_environment(std::vector<std::string>& storage)
{
    const std::vector<win32::launched_variable> variables = win32::launched_environment();
    std::vector<char*> env;
    for (char** e = environ; *e; ++e) {
        const std::string_view entry(*e);
        const std::string_view name = entry.substr(0, entry.find('='));
        bool changed = false;
        for (const win32::launched_variable& v : variables)
            changed = changed || v.name == name;
        if (!changed)
            env.push_back(*e);
    }
    storage.reserve(variables.size());
    for (const win32::launched_variable& v : variables)
        if (v.set)
            env.push_back(storage.emplace_back(v.name + "=" + v.value).data());
    env.push_back(nullptr);
    return env;
}

// Opens the URI with the desktop's default handler and waits for GIO to say
// whether that worked; a handler started over D-Bus is therefore fully
// launched before the caller (which may exit at once) regains control.
HINSTANCE open_uri(const std::string& uri)
{
    const launch_wait_ptr wait(launch_wait_new());
    const auto context = launch_context();
    wait_for_launch(*wait, [&](GCancellable* cancellable, launch_wait* data) {
        g_app_info_launch_default_for_uri_async(uri.c_str(), context.get(), cancellable, on_launched, data);
    });

    if (wait->ok && wait->done)
        return succeed();
    return fail(launch_error(*wait), "the default handler did not open the address");
}

HINSTANCE open_path(const std::string& path)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return fail(win32_error_from_errno(errno), "no such file");
    const win32::g_object_ptr<GFile> file(g_file_new_for_path(path.c_str()));
    const win32::gchar_ptr uri(g_file_get_uri(file.get()));
    return open_uri(uri.get());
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

// Starts program detached: a child that leaves the session and forks again,
// so the program is adopted by init (no zombie here, and it outlives us),
// with the standard streams on /dev/null. A close-on-exec pipe brings back
// the errno of a failed exec, so a failure is reported instead of passing as
// success.
HINSTANCE start_program(const std::string& program, const std::vector<std::string>& args, const char* directory)
{
    std::string path;
    if (program.find('/') == std::string::npos) {
        win32::gchar_ptr found(g_find_program_in_path(program.c_str()));
        if (!found)
            return fail(ERROR_FILE_NOT_FOUND, "program not found on PATH");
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
        return fail(win32_error_from_errno(errno), "cannot open /dev/null");
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        const int e = errno;
        close(devnull);
        return fail(win32_error_from_errno(e), "cannot make a pipe");
    }

    const rlim_t limit = descriptor_limit();
    const pid_t child = fork();
    if (child < 0) {
        const int e = errno;
        close(devnull);
        close(report[0]);
        close(report[1]);
        return fail(win32_error_from_errno(e), "cannot fork");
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
    close(report[0]);
    if (got == static_cast<ssize_t>(sizeof exec_errno))
        return fail(win32_error_from_errno(exec_errno), "the program could not be started");
    if (got != 0)
        return fail(ERROR_GEN_FAILURE, "no word from the started program's launcher");
    return succeed();
}

// The failure of OpenWithAssociatedProgramW: as fail(), for a BOOL call.
BOOL refuse(DWORD code, const char* what)
{
    g_debug("OpenWithAssociatedProgramW: %s (error %lu)", what, static_cast<unsigned long>(code));
    SetLastError(code);
    return FALSE;
}

bool has_action(GDesktopAppInfo* entry, const char* action)
{
    const gchar* const* actions = g_desktop_app_info_list_actions(entry);
    for (; actions && *actions; ++actions) {
        if (g_strcmp0(*actions, action) == 0)
            return true;
    }
    return false;
}

// The entry's action as an entry of its own: its Exec line in place of the
// entry's, everything else (name, icon, terminal) kept, so that GIO expands
// the action's field codes with the URL. Null when the entry has no such
// action or the action's program cannot be found.
win32::g_object_ptr<GDesktopAppInfo> action_as_entry(GDesktopAppInfo* entry, const char* action)
{
    const char* filename = g_desktop_app_info_get_filename(entry);
    if (!filename || !has_action(entry, action))
        return nullptr;
    GKeyFile* keys = g_key_file_new();
    win32::g_object_ptr<GDesktopAppInfo> result;
    const std::string group = std::string("Desktop Action ") + action;
    if (g_key_file_load_from_file(keys, filename, G_KEY_FILE_NONE, nullptr)) {
        win32::gchar_ptr exec(g_key_file_get_string(keys, group.c_str(), G_KEY_FILE_DESKTOP_KEY_EXEC, nullptr));
        if (exec) {
            g_key_file_set_string(keys, G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_EXEC, exec.get());
            // The action's command is what is run, not an activation of the
            // entry's D-Bus service, which would drop the URL.
            g_key_file_remove_key(keys, G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_DBUS_ACTIVATABLE, nullptr);
            result.reset(g_desktop_app_info_new_from_keyfile(keys));
        }
    }
    g_key_file_unref(keys);
    return result;
}

} // namespace

void win32::set_launch_wait_hooks(const launch_wait_hooks& installed)
{
    hooks() = installed;
}

void win32::testing::hold_launches(bool on)
{
    holding_launches = on;
}

unsigned win32::testing::answer_held_launches()
{
    std::vector<launch_wait*> held;
    held.swap(held_launches());
    for (launch_wait* wait : held)
        answer(wait, FALSE, g_error_new_literal(G_IO_ERROR, G_IO_ERROR_CANCELLED, "held for a test"));
    return static_cast<unsigned>(held.size());
}

void win32::testing::avoid_close_range(bool on)
{
    close_range_avoided = on;
}

BOOL WINAPI OpenWithAssociatedProgramW(LPCWSTR pszExtension, LPCWSTR pszUrl, DWORD dwFlags)
{
    if (!pszExtension || !pszUrl || !*pszUrl || (dwFlags & ~static_cast<DWORD>(OAP_NEW_WINDOW)) != 0)
        return refuse(ERROR_INVALID_PARAMETER, "invalid arguments");
    const auto type = win32::mime_type_for_extension(win32::wide_to_utf8(pszExtension));
    if (!type)
        return refuse(ERROR_NO_ASSOCIATION, "the extension has no file type");
    win32::g_object_ptr<GAppInfo> app(g_app_info_get_default_for_type(type->c_str(), FALSE));
    if (!app || !G_IS_DESKTOP_APP_INFO(app.get()))
        return refuse(ERROR_NO_ASSOCIATION, "the file type has no program");
    GDesktopAppInfo* entry = G_DESKTOP_APP_INFO(app.get());

    win32::g_object_ptr<GDesktopAppInfo> action;
    if ((dwFlags & OAP_NEW_WINDOW) != 0 && has_action(entry, "new-window")) {
        action = action_as_entry(entry, "new-window");
        if (!action)
            return refuse(ERROR_FILE_NOT_FOUND, "the new-window action's program cannot be found");
        // An action that cannot take the URL (a plain "--new-window") would
        // open an empty window; the entry's own command then carries it.
        if (!g_app_info_supports_uris(G_APP_INFO(action.get())))
            action.reset();
    }
    GAppInfo* chosen = action ? G_APP_INFO(action.get()) : app.get();
    if (!g_app_info_supports_uris(chosen))
        return refuse(ERROR_NO_ASSOCIATION, "the program's entry cannot take a URL");

    const std::string url = win32::wide_to_utf8(pszUrl);
    GList uris{};
    uris.data = const_cast<char*>(url.c_str());
    // Waited for as in open_uri: an entry started over D-Bus must be fully
    // launched before the caller, which may exit at once, goes on.
    const launch_wait_ptr wait(launch_wait_new());
    const auto context = launch_context();
    wait_for_launch(*wait, [&](GCancellable* cancellable, launch_wait* data) {
        g_app_info_launch_uris_async(chosen, &uris, context.get(), cancellable, on_entry_launched, data);
    });
    if (!wait->ok || !wait->done)
        return refuse(launch_error(*wait), "the program could not be started");
    return TRUE;
}

HINSTANCE WINAPI ShellExecuteW(HWND, LPCWSTR lpOperation, LPCWSTR lpFile, LPCWSTR lpParameters,
                               LPCWSTR lpDirectory, INT)
{
    // Opening is the one verb the desktop offers for everything. Editing a
    // file is opening it: the desktop's application for a file's type is
    // the one its user chose to work on such files with.
    const std::string verb = lpOperation ? win32::wide_to_utf8(lpOperation) : "";
    const bool edit = g_ascii_strcasecmp(verb.c_str(), "edit") == 0;
    if (!verb.empty() && !edit && g_ascii_strcasecmp(verb.c_str(), "open") != 0)
        return fail(ERROR_NO_ASSOCIATION, "a verb other than open or edit");
    if (!lpFile || !*lpFile)
        return fail(ERROR_FILE_NOT_FOUND, "no file");

    const std::string file = win32::wide_to_utf8(lpFile);
    if (edit) {
        if (is_absolute_uri(file) || (lpParameters && *lpParameters))
            return fail(ERROR_NO_ASSOCIATION, "editing something other than a file");
        return open_path(file);
    }
    if (!lpParameters || !*lpParameters) {
        if (is_absolute_uri(file))
            return open_uri(file);
        return open_path(file);
    }

    std::vector<std::string> args;
    for (const auto& a : win32::split_command_line(lpParameters))
        args.push_back(win32::wide_to_utf8(a));
    std::string directory;
    if (lpDirectory && *lpDirectory)
        directory = win32::wide_to_utf8(lpDirectory);
    return start_program(file, args, directory.empty() ? nullptr : directory.c_str());
}
