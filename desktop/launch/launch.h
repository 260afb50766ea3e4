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
        no_entry, // the desktop entry asked for by its id is not installed
        no_private_window, // the browser has no private window that is known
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

// How a browser is to show what it opens.
enum class browser_window { any, new_window, private_window };

// The browser of an open_in_browser: the desktop entry entry_id (with or
// without ".desktop") when it is not empty, else the desktop's program for
// text/html when html_program is set, else the desktop's handler for the
// first URL's scheme.
struct browser_choice {
    std::string entry_id;
    bool html_program = false;
    browser_window window = browser_window::any;
};

// The URLs (one or more) opened in that browser in one launch through GIO:
// a program that takes several URLs gets them all at once, one that takes
// one is started for each. A new window through the entry's "new-window"
// action when it has one that takes a URL, else the entry's own command. A
// private window through the entry's "new-private-window" action (given the
// URL where the action has no place for it), else the private-window switch
// of a browser known to have one (Chromium's --incognito, ...); never in a
// normal window instead. name, when given, gets the browser's name as the
// desktop shows it (empty when there is no browser). Waited for as open_uri
// is.
failure open_in_browser(const browser_choice& browser, const std::vector<std::string>& urls,
                        std::string* name = nullptr);

// program (found on PATH when it has no slash) started detached with args,
// in directory when it is not null.
failure start_program(const std::string& program, const std::vector<std::string>& args, const char* directory);

} // namespace desktop::launch
