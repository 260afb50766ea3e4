// Launching what the user asked for: an address or a file with the
// desktop's default handler, a file type's program with a URL, a program of
// its own with an argument vector (never through a shell). Each says how it
// failed in the system's own terms, a GError or an errno; what the caller
// shows of that is the caller's.
#pragma once

#include <gio/gio.h>

#include <memory>
#include <string>
#include <vector>

namespace desktop::launch {

struct g_error_deleter {
    void operator()(GError* error) const { g_error_free(error); }
};
using error_ptr = std::unique_ptr<GError, g_error_deleter>;

// Why a launch did not happen; nothing (kind::none) when it did.
struct failure {
    enum class kind {
        none,
        not_found, // no such program (not on PATH, an action whose program is missing)
        no_program, // nothing on the desktop takes it (no program for the type, none that takes a URL)
        timed_out, // the handler did not answer within launch_wait_bound_ms
        given_up, // the answer was no longer wanted
        gerror, // GIO's or GLib's error
        os, // the system call's errno
    };
    kind why = kind::none;
    error_ptr error; // kind::gerror (null when GIO failed without saying why)
    int os_error = 0; // kind::os
    // Which step failed, for the debug log; never the file, the URL or the
    // arguments, which carry what the user typed.
    const char* step = "";

    bool failed() const { return why != kind::none; }
};

// The URI, or the existing file at path, opened with the desktop's default
// handler, waited for until GIO reports: a handler started over D-Bus is
// fully launched before the caller (which may exit at once) goes on.
failure open_uri(const std::string& uri);
failure open_path(const std::string& path);

// url opened with the desktop's program for files of mime_type, through its
// desktop entry; with new_window, through the entry's "new-window" action
// when it has one that takes a URL. Waited for as open_uri is.
failure open_with_type_program(const std::string& mime_type, const std::string& url, bool new_window);

// program (found on PATH when it has no slash) started detached with args,
// in directory when it is not null.
failure start_program(const std::string& program, const std::vector<std::string>& args, const char* directory);

} // namespace desktop::launch
