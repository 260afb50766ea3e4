// The resident host (zembra --background): its dialog is made and its page
// prepared while nothing shows, and it first shows when another start asks
// for it. What the host knows, and its loop; the windows themselves are the
// application's (desktop/app/application.h).
#pragma once

#include <cstddef>
#include <string>

namespace desktop {

class application;

namespace host {

// What the end of the running dialog is to do about the resident host: the
// dialog asks for it (its "keep ready" choice), the start does it (the host's
// loop, or a dialog of its own once it has closed).
enum class change { none, start, end };
void ask_change(change wanted);
change take_change();

// Whether this process is the resident host; set once by the start.
void become_resident();
bool resident();

// The phrase a request brings for the dialog (UTF-8, may be empty); the
// selected text shows selected, and said cut short when cut_from (how many
// characters it had) is not 0, as application::prepare_dialog() has it.
// in_window: the selected text is still to be read, by the dialog's window
// once it has the keyboard (a native Wayland window).
struct asked_phrase {
    std::string text;
    bool selected = false;
    std::size_t cut_from = 0;
    bool in_window = false;
};

// Another start asked for the dialog, and no dialog shows for it yet: the
// next one made does, with the start-up id (may be empty) and, when one
// came, the phrase (an empty one keeps the phrase there was, unless its
// window is to read the selection).
void ask_for_dialog(const std::string& startup_id, const asked_phrase& phrase);
// Whether a request came that no dialog has answered yet.
bool dialog_asked_for();
// A dialog shows for the request that came: its start-up id (may be empty).
std::string answer_request();
// A dialog shows; how many have been shown so far.
void note_shown();
unsigned long dialogs_shown();

// A dialog of this process gave up on its page (its view could not be made,
// or its web process kept dying), or one has loaded its page since. A host
// whose dialogs keep failing cannot serve any request: see broken().
void note_dialog_failed();
void note_dialog_loaded();
// How many dialogs failed in a row so far.
unsigned dialog_failures();
// Whether dialogs failed so often in a row that the host should end, so that
// the next start shows a dialog of its own instead of asking this host.
bool broken();

// The host's program file was removed or replaced (program_watch.h): the
// host ends once no dialog of it shows.
void note_program_gone(bool replaced);
bool program_gone();
bool program_replaced();

// The host is to end; no further dialog is prepared.
void end();
bool ending();

// Runs the application's dialog again each time one has ended, each
// prepared hidden until another start asks for it, until the host is asked
// to end; phrase (UTF-8, may be empty) is for the first dialog to show. The
// exit status.
int run(application& app, const std::string& phrase);

} // namespace host
} // namespace desktop
