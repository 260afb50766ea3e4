// Keys of the whole desktop behind RegisterHotKey (private to platform/ui).
// A press holds the keyboard from that moment (desktop/start/hot_key_grab.h)
// until whoever answers WM_HOTKEY says which window is to have the keys
// typed ahead since: they are then handed to it (desktop/keys/typed_ahead.h)
// once it has the keyboard, or typed back where the focus is.
#pragma once

#include <cstdint>
#include <functional>

namespace ui {

// Whether this display has such keys: X11 (natively or through XWayland).
bool hot_keys_supported();

// While WM_HOTKEY is handled (or the thread's handler runs): takes over the
// keys typed since the press. The function given is called once, maybe
// later, with the X window that shows for them (0: none; they are typed
// back once the focus has moved). A press nobody takes over gives its keys
// back when its handler returns.
std::function<void(std::uint32_t window)> take_typed_ahead_since_press();
// The server's time of the press being handled.
std::uint32_t press_time();

// Where WM_HOTKEY goes for keys registered without a window (the thread's
// queue on Windows): the id.
void on_thread_hot_key(std::function<void(int id)> handler);

} // namespace ui
