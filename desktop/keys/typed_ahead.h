// Keys typed ahead: typed before the dialog has them, while another process
// held the keyboard for this one's window (a start that asked a running
// Zembra for its dialog, over D-Bus, or the zembra-start that became this
// program, over the line it left in the environment), and handed over to
// that window once it has the keyboard. Until they come, keys that reach
// the window itself wait behind them.
#pragma once

#include "desktop/keys/orphan_keys.h"
#include "desktop/start/typed_key.h"

#include <gtk/gtk.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace desktop::keys {

// The window that shows for the holder keeps what reaches it until the
// holder's keys have come (or a bound has passed); gives its X window, 0
// when it is none.
std::uint32_t await_typed_ahead(GtkWidget* top);
// Whether top is that window, still waiting.
bool awaiting_typed_ahead(GtkWidget* top);
// No window shows yet (the dialog is being made): the next top-level window
// to show awaits the keys, and window_known hears its X window then, or 0
// at reply_by (g_get_monotonic_time) if it has not shown by that time. Keys
// that come before it shows wait for it.
void await_typed_ahead_in_next_window(std::function<void(std::uint32_t)> window_known, std::int64_t reply_by);
// The keys, in the order typed: they go to the awaiting window, ahead of
// any it kept meanwhile; a window whose wait ran out still takes them while
// it shows. False when no window is there for them.
bool hand_over_typed_ahead(const std::vector<handover::typed_key>& keys);

// Keys offered by the holder of the keyboard, which owns them until it
// commits (desktop/start/bounds.h): kept aside untyped under the offer's name
// when a window is there (or being made) for them; false, and nothing kept,
// otherwise. An offer nobody settles is dropped after a bound.
bool claim_typed_ahead(const std::string& offer, const std::vector<handover::typed_key>& keys);
// The holder's decision on an offer: commit types the keys as
// hand_over_typed_ahead does (true when they were typed); giving up drops
// them and lets the awaiting window's kept keys go, behind which the holder
// types the keys back.
bool settle_typed_ahead(const std::string& offer, bool commit);
// The keys stay the holder's (a holder in this process that gave up): the
// awaiting window's kept keys go on.
void typed_ahead_given_up();

// The view that keeps the keys typed ahead into top takes those handed over
// through take (null: nothing takes them; they are typed into the window),
// with what the holder's Wayland surface saw as it got the keyboard.
void on_typed_ahead(GtkWidget* top,
                    std::function<void(std::vector<GdkEvent*> keys, std::optional<surface_entry> entry)> take);

// Called once as the program starts with the line zembra-start left, when
// it still holds the keyboard for this program (else -1).
void adopt_zembra_start_line(int line);
// A top-level window of this program's is on the screen: the first one
// tells zembra-start which window to wait for, and takes its keys; one that
// was awaited (await_typed_ahead_in_next_window) takes the keys handed over.
void offer_window_for_typed_ahead(GtkWidget* top);

} // namespace desktop::keys
