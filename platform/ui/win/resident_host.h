// The resident host's windows (zembra --background): the application's
// dialog is made and its page prepared while nothing shows, and it first
// shows when another start asks for it. What the host knows, and its loop,
// are desktop/host/resident_host.h's. Private to platform/ui.
#pragma once

#include "desktop/host/resident_host.h"

#include <cstdint>
#include <functional>
#include <string>

namespace ui {

struct window;

// Whether this process is a resident host (desktop::host::resident).
bool resident_host();

// For a dialog being made: true when it is the application's main dialog in
// a host that has not been asked to show one yet. Such a window stays hidden
// (held_hidden) until request_showing(); an earlier request makes it show at once.
bool hold_until_asked(window* w);
// Whether w is such a window, still hidden.
bool held_hidden(const window* w);
// Does for a held window, while it is hidden, all that showing it would do
// but the mapping itself (styles, sizes, every widget's window), so that the
// request finds only the map left to do.
void realize_held_window(window* w);
// Called once right before a held window first shows.
void on_held_showing(window* w, std::function<void()> before);

// Another start asked for the dialog: the held one shows, an open one comes
// to the front with the keyboard, and without either a host's next dialog
// shows as soon as it is made. The start-up id (may be empty) lets the window
// manager give the window the keyboard. A phrase (UTF-8, may be empty) is for
// the next dialog the host makes: a held dialog is then made again with it;
// an open one keeps what it holds. False when nothing can show.
// With keys_follow the asking start holds the keyboard until the window has
// it, then hands over the keys typed ahead (desktop/keys/typed_ahead.h);
// keys that reach the window before those wait behind them. window_known
// then hears the X window that shows (0: none known), at once or, for a
// dialog being made, once it shows and by reply_by (g_get_monotonic_time)
// at the latest.
bool request_showing(const std::string& startup_id, const desktop::host::asked_phrase& phrase, bool keys_follow = false,
                     std::function<void(std::uint32_t)> window_known = nullptr, std::int64_t reply_by = 0);
// A dialog of this process gave up on its page (its view could not be made,
// or its web process kept dying), or one has loaded its page since
// (desktop::host::note_dialog_failed).
void note_dialog_failed();
void note_dialog_loaded();
// The host is to end: every dialog and message box of the process is closed
// as if cancelled, and no further dialog is prepared.
void end_resident_host();
// Whether a window of this process is on the screen: a dialog, a message
// box (a host's dialog held hidden is not).
bool dialog_on_screen();
bool resident_host_ending();

} // namespace ui
