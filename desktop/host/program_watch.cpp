#include "desktop/host/program_watch.h"
#include "desktop/glib_ptr.h"

#include <gio/gio.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace desktop::host {

namespace {

// An upgrade renames the new files into place one after another: the file
// is looked at once nothing has happened to it for this long.
constexpr guint quiet_ms = 500;

} // namespace

struct program_watch::monitor {
    program_watch* owner = nullptr;
    std::function<void(program_state)> changed;
    g_object_ptr<GFileMonitor> files;
    guint quiet = 0;
    program_state told = program_state::same;

    ~monitor()
    {
        if (quiet)
            g_source_remove(quiet);
        if (files)
            g_file_monitor_cancel(files.get());
    }

    static gboolean on_quiet(gpointer data)
    {
        auto* self = static_cast<monitor*>(data);
        self->quiet = 0;
        const program_state now = self->owner->state();
        if (now != self->told) {
            self->told = now;
            self->changed(now);
        }
        return G_SOURCE_REMOVE;
    }

    static void on_event(GFileMonitor*, GFile*, GFile*, GFileMonitorEvent, gpointer data)
    {
        auto* self = static_cast<monitor*>(data);
        if (self->quiet)
            g_source_remove(self->quiet);
        self->quiet = g_timeout_add(quiet_ms, on_quiet, self);
    }
};

std::string running_program()
{
    std::string buffer(256, '\0');
    for (;;) {
        const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0)
            return std::string();
        if (static_cast<std::size_t>(n) < buffer.size()) {
            buffer.resize(static_cast<std::size_t>(n));
            break;
        }
        buffer.resize(buffer.size() * 2);
    }
    // The kernel marks a file removed since by this suffix.
    static const std::string deleted = " (deleted)";
    if (buffer.size() > deleted.size() && buffer.compare(buffer.size() - deleted.size(), deleted.size(), deleted) == 0 &&
        compare_with_running(buffer) != program_state::same)
        return std::string();
    return buffer;
}

program_state compare_with_running(const std::string& path)
{
    struct stat running {};
    struct stat file {};
    if (stat("/proc/self/exe", &running) != 0)
        return program_state::same; // nothing to tell it by
    if (stat(path.c_str(), &file) != 0)
        return errno == ENOENT || errno == ENOTDIR ? program_state::removed : program_state::same;
    return file.st_dev == running.st_dev && file.st_ino == running.st_ino ? program_state::same
                                                                          : program_state::replaced;
}

program_watch::program_watch(const std::string& path, std::function<void(program_state)> changed)
    : m_path(path), m_monitor(std::make_unique<monitor>())
{
    m_monitor->owner = this;
    m_monitor->changed = std::move(changed);
    const g_object_ptr<GFile> file(g_file_new_for_path(path.c_str()));
    GError* error = nullptr;
    // Moves are told as plain changes: whatever happened, the file is looked
    // at again.
    m_monitor->files.reset(g_file_monitor_file(file.get(), G_FILE_MONITOR_NONE, nullptr, &error));
    if (!m_monitor->files) {
        g_debug("the program file %s cannot be watched: %s", path.c_str(), error ? error->message : "");
        g_clear_error(&error);
        return;
    }
    g_signal_connect(m_monitor->files.get(), "changed", G_CALLBACK(monitor::on_event), m_monitor.get());
    // A change before the watch began is told as well.
    if (state() != program_state::same)
        monitor::on_event(nullptr, nullptr, nullptr, G_FILE_MONITOR_EVENT_CHANGED, m_monitor.get());
}

program_watch::~program_watch() = default;

program_state program_watch::state() const
{
    return compare_with_running(m_path);
}

} // namespace desktop::host
