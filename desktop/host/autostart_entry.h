// The user's autostart entry for the resident host: the desktop session
// starts "<program> --background" at login while it exists.
#pragma once

#include <glib.h>

#include <memory>
#include <string>

namespace desktop::host {

// Why the entry could not be changed: the system's error number, or GLib's
// error where GLib said it.
struct autostart_failure {
    struct free_error {
        void operator()(GError* error) const { g_error_free(error); }
    };
    int error_number = 0;
    std::unique_ptr<GError, free_error> error;
};

class autostart_entry {
public:
    // In the user's configuration folder (UTF-8 bytes as the file system has
    // them): <config_dir>/autostart/<application id>-background.desktop.
    explicit autostart_entry(const std::string& config_dir);
    const std::string& path() const { return m_path; }
    bool exists() const;
    // Writes the entry (atomically, making the folder) with program as the
    // absolute path it starts. False with the reason in why.
    bool write(const std::string& program, autostart_failure& why) const;
    // False with the reason in why; an entry that is not there is removed
    // already.
    bool remove(autostart_failure& why) const;
    // program as one argument of a desktop entry's Exec line: quoted when it
    // holds a character the entry's rules reserve, '%' doubled.
    static std::string exec_argument(const std::string& program);

private:
    std::string m_path;
};

// The user's choice to keep a dialog ready: writes the entry that starts
// program (its absolute path) with the session, or removes it, and asks for
// a host to be started or ended to match once the running dialog has closed
// (until then this process answers for the application). False with the
// reason in why, and nothing asked.
bool keep_ready(bool wanted, const std::string& config_dir, const std::string& program, autostart_failure& why);

} // namespace desktop::host
