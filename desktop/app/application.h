// What the start asks of the rest of the program: its dialogs and its
// application object. The class library's entry point gives one; the start
// (desktop/app/main.cpp) knows nothing else of them.
#pragma once

#include "desktop/instance/instance_link.h"

#include <cstdint>
#include <functional>
#include <string>

namespace desktop {

// What the end of the running dialog is to do about the resident host.
enum class host_change { none, start, end };

class application {
public:
    virtual ~application() = default;

    // Before anything opens the display.
    virtual void prefer_x11_display() = 0;
    // The session bus does not answer: from now on this process finds none
    // (at once), while the programs it launches get its address as it was.
    virtual void keep_off_the_session_bus() = 0;
    // zembra --edit: the user's page goes to the editor; the exit status.
    virtual int edit_page(int& argc, char**& argv) = 0;

    // Another start asked for the dialog: the host's prepared one shows, an
    // open one comes to the front with the keyboard, and without either a
    // host's next dialog shows as soon as it is made. The phrase (UTF-8, may
    // be empty) is for the dialog that shows. False when nothing can show.
    // With keys_follow, window_known hears the X window that shows (0: none
    // known), at once or by reply_by (g_get_monotonic_time) at the latest.
    virtual bool show(const std::string& startup_id, const std::string& phrase, bool keys_follow,
                      std::function<void(std::uint32_t)> window_known, std::int64_t reply_by) = 0;
    // What the dialogs do with keys another start hands over.
    virtual handover::keys_handler handed_keys() = 0;
    // zembra-start still holds the keyboard for this start's window (its
    // line, or -1).
    virtual void adopt_start_keys(int line) = 0;

    // This process is the resident host, or ends being it: every dialog is
    // closed as if cancelled, and no further one is prepared.
    virtual void become_host() = 0;
    virtual void end_host() = 0;
    // Initialises the toolkit and runs the application: its dialog once, for
    // the phrase (UTF-8, may be empty), or as the resident host again and
    // again. The exit status.
    virtual int run(int& argc, char**& argv, const std::string& phrase, bool host) = 0;
    // What the dialog that ran asked for about the resident host, given once.
    virtual host_change take_host_change() = 0;
    // Starts this program as the resident host; false when it could not.
    virtual bool start_host() = 0;
};

} // namespace desktop
