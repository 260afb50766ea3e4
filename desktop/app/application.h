// What the start asks of the rest of the program: its dialogs and its
// application object. The class library's entry point gives one; the start
// (desktop/app/main.cpp) knows nothing else of them.
#pragma once

#include "desktop/instance/instance_link.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace desktop {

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
    // be empty) is for the dialog that shows; selected and cut_from as for
    // prepare_dialog(), for a dialog made for it. False when nothing can show.
    // With keys_follow, window_known hears the X window that shows (0: none
    // known), at once or by reply_by (g_get_monotonic_time) at the latest.
    virtual bool show(const std::string& startup_id, const std::string& phrase, bool selected, std::size_t cut_from,
                      bool keys_follow,
                      std::function<void(std::uint32_t)> window_known, std::int64_t reply_by) = 0;

    // The resident host is to end: every dialog and message box is closed as
    // if cancelled, and no further dialog is prepared (desktop::host::end).
    virtual void end_host() = 0;

    // Initialises the toolkit and names the application; false when there
    // is none.
    virtual bool start(int& argc, char**& argv) = 0;
    // The application's dialog for the phrase (UTF-8, may be empty), as the
    // class library runs one: true when serve_dialog() is to serve it until
    // it ends, false when it is over already.
    // With select_phrase the phrase shows selected, so that typing replaces
    // it; cut_from, when not 0, is how many characters it had before it was
    // cut short, which the dialog says.
    virtual bool prepare_dialog(const std::string& phrase, bool select_phrase, std::size_t cut_from) = 0;
    virtual int serve_dialog() = 0;
    // The exit status the application gives as it ends.
    virtual int exit_status() = 0;
    // Starts this program as the resident host; false when it could not.
    virtual bool start_host() = 0;
    // Whether a dialog or message box of this process is on the screen (a
    // host's dialog held hidden is not).
    virtual bool dialog_on_screen() = 0;
    // Whether the user chose to keep the dialog ready (the autostart entry).
    virtual bool keeps_ready() = 0;
};

} // namespace desktop
