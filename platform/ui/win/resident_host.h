// The resident host (zembra --background): the application's dialog is made
// and its page prepared while nothing shows, and it first shows when another
// start asks for it. Private to platform/ui.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace ui {

struct window;

// Whether this process is a resident host; set once by the entry point.
void set_resident_host(bool resident);
bool resident_host();

// For a dialog being made: true when it is the application's main dialog in
// a host that has not been asked to show one yet. Such a window stays hidden
// (w->held.hidden) until request_showing(); an earlier request makes it show at once.
bool hold_until_asked(window* w);
// Does for a held window, while it is hidden, all that showing it would do
// but the mapping itself (styles, sizes, every widget's window), so that the
// request finds only the map left to do.
void realize_held_window(window* w);
// Called once right before a held window first shows.
void on_held_showing(window* w, std::function<void()> before);

// Another start asked for the dialog: the held one shows, an open one comes
// to the front with the keyboard, and without either a host's next dialog
// shows as soon as it is made. The start-up id (may be empty) lets the window
// manager give the window the keyboard. A phrase (may be empty) goes to the
// application as its command line: a held dialog is then made again with it;
// an open one keeps what it holds. False when nothing can show.
// With keys_follow the asking start holds the keyboard until the window has
// it, then hands over what was typed meanwhile (take_handed_keys,
// win/handed_keys.h); keys that reach the window before those wait behind
// them. window_known then hears the X window that shows (0: none known),
// at once or, for a dialog being made, once it shows and by reply_by
// (g_get_monotonic_time) at the latest.
bool request_showing(const std::string& startup_id, const std::wstring& phrase, bool keys_follow = false,
                     std::function<void(std::uint32_t)> window_known = nullptr, std::int64_t reply_by = 0);
// Whether a request came that no dialog has answered yet.
bool showing_requested();
// How many of the host's dialogs have been shown so far.
unsigned long dialogs_shown();

// A dialog of this process gave up on its page (its view could not be made,
// or its web process kept dying), or one has loaded its page since. A host
// whose dialogs keep failing cannot serve any request: see host_broken().
void note_dialog_failed();
void note_dialog_loaded();
// How many dialogs failed in a row so far.
unsigned dialog_failures();
// Whether dialogs failed so often in a row that the host should end, so that
// the next start shows a dialog of its own instead of asking this host.
bool host_broken();

// The host is to end: every dialog and message box of the process is closed
// as if cancelled, and no further dialog is prepared.
void end_resident_host();
bool resident_host_ending();

} // namespace ui
