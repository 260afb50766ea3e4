// Keys typed while another process held the keyboard for this one's window,
// handed to that window once it has the keyboard: a start that asked a
// running Zembra for its dialog (over D-Bus), or the zembra-start that
// became this program (over the line it left in the environment). Until they
// come, keys that reach the window itself wait behind them. Private to
// platform/ui.
#pragma once

#include "gtk/typed_key.h"

#include <gtk/gtk.h>

#include <cstdint>
#include <vector>

namespace ui {

// The window that shows for the holder keeps what reaches it until the
// holder's keys have come (or a bound has passed); gives its X window, 0
// when it is none.
std::uint32_t await_handed_keys(GtkWidget* top);
// The keys, in the order typed: they go to the awaiting window, ahead of
// any it kept meanwhile.
void take_handed_keys(const std::vector<typed_key>& keys);

// Called once as the program starts: takes the line zembra-start left, if
// it still holds the keyboard for this program.
void adopt_start_keys();
// A top-level window of this program's is on the screen: the first one
// tells zembra-start which window to wait for, and takes its keys.
void offer_start_keys(GtkWidget* top);

} // namespace ui
