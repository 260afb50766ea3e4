// The resident host's own key (private to platform/ui): the one stored in
// the profile as Settings/HotKey, registered for the whole desktop while a
// host runs. Its press shows the prepared dialog from inside the host,
// brings an open one to the front, or closes one that has the keyboard as
// Escape would.
#pragma once

#include "gtk/hot_key_text.h"

namespace ui {

// The stored key; none when there is none or it cannot be read.
hot_key stored_host_hot_key();
// In a host: registers the stored key if it is not the one registered
// already (the first dialog made, and every one after, so that a key
// written into the profile by hand is taken up). A key that cannot be had
// is said on standard error, once.
void register_host_hot_key();
// Stores key (none: no key) after making sure it can be had: in a host it
// replaces the registered one; elsewhere it is grabbed and let go again.
// False, with the reason in the last error, and nothing changed otherwise.
bool change_host_hot_key(const hot_key& key);
// While a key is being chosen, the registered one is let go, so that it
// can be pressed into the control like any other; then taken again.
void suspend_host_hot_key(bool suspended);

} // namespace ui
