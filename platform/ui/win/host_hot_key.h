// The resident host's own keys (private to platform/ui): the one stored in
// the profile as Settings/HotKey, and the one with the selection, stored as
// Settings/SelectionHotKey, registered for the whole desktop while a host
// runs. A press shows the prepared dialog from inside the host (the second
// with the selected text as its phrase, as zembra --selection has it),
// brings an open one to the front, or closes one that has the keyboard as
// Escape would.
#pragma once

#include "gtk/hot_key_text.h"

namespace ui {

enum class host_key { plain, with_selection };

// The stored key; none when there is none or it cannot be read.
hot_key stored_host_hot_key(host_key which = host_key::plain);
// In a host: registers the stored keys if they are not the ones registered
// already (the first dialog made, and every one after, so that a key
// written into the profile by hand is taken up). A key that cannot be had
// is said on standard error, once.
void register_host_hot_key();
// Stores key (none: no key) after making sure it can be had: in a host it
// replaces the registered one; elsewhere it is grabbed and let go again.
// False, with the reason in the last error, and nothing changed otherwise.
bool change_host_hot_key(const hot_key& key, host_key which = host_key::plain);
// While a key is being chosen, the registered ones are let go, so that they
// can be pressed into the control like any other; then taken again.
void suspend_host_hot_key(bool suspended);

} // namespace ui
