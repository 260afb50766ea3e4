// The resident host follows its program's file: a host runs for a whole
// session, and the package it came from may be removed or upgraded under it.
// Once the file it was started from is gone or is another file, the host is
// old code from a file nobody can start again.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace desktop::host {

enum class program_state { same, removed, replaced };

class program_watch {
public:
    // Watches path, the file this process was started from (see
    // running_program()); changed hears the state once the file has been
    // quiet for a moment after a change (an upgrade writes a whole folder),
    // on the main context, each time it differs from the last told.
    program_watch(const std::string& path, std::function<void(program_state)> changed);
    ~program_watch();
    program_watch(const program_watch&) = delete;
    program_watch& operator=(const program_watch&) = delete;

    const std::string& path() const { return m_path; }
    // What the file at path is now against the running program's.
    program_state state() const;

    struct monitor;

private:
    std::string m_path;
    std::unique_ptr<monitor> m_monitor;
};

// The file this process was started from, links resolved; empty when it
// cannot be told or is gone already.
std::string running_program();

// Which state the file at path is in against the running program's file,
// told by device and inode.
program_state compare_with_running(const std::string& path);

} // namespace desktop::host
