// Holding the keyboard while a running Zembra is asked for its dialog, or
// while the full program starts: an X keyboard grab taken the moment
// zembra-start begins, so that keys typed before the dialog has the keyboard
// come here instead of going to whatever had it, and are handed to the
// dialog once it does. Keys nobody took are typed back with XTEST.
#pragma once

#include "desktop/start/typed_key.h"

#include <cstdint>
#include <vector>

struct xcb_connection_t;
struct xcb_key_press_event_t;

namespace handover {

// Connects to the X display named (null: DISPLAY), keeping the connection
// from the programs this process starts; gives its screen's root window, or
// 0 when there is none. The connection is the caller's to close either way.
std::uint32_t connect_display(const char* name, xcb_connection_t** connection);

class keyboard_hold {
public:
    // Connects to the X display in DISPLAY and grabs its keyboard; held()
    // says whether that worked.
    keyboard_hold();
    // Grabs the keyboard on a connection the caller keeps (one that already
    // holds it through a passive grab, whose press this continues). Events
    // of the key that pressed it are not typed keys until it is let go:
    // auto-repeat would type it again and again.
    keyboard_hold(xcb_connection_t* connection, std::uint32_t root, std::uint8_t pressed_key);
    // Connects to the X display in DISPLAY without taking the keyboard: on a
    // Wayland session a surface of the quick start's own holds it
    // (wayland_hold.h), and XWayland tells where the focus went.
    struct watch_only_t {};
    static constexpr watch_only_t watch_only{};
    explicit keyboard_hold(watch_only_t);
    ~keyboard_hold();
    keyboard_hold(const keyboard_hold&) = delete;
    keyboard_hold& operator=(const keyboard_hold&) = delete;

    bool connected() const { return m_root != 0; }
    bool held() const { return m_held; }
    // Tries again, when another client held the keyboard (the desktop's own
    // grab of the key that started this program lasts until its release).
    bool grab();
    // Waits until the input focus is in window (or a window inside it), for
    // at most bound_ms; false when it did not get there. Without a window
    // (one is coming, but which is not known), waits until the focus has
    // left the window that had it when the keyboard was taken.
    bool wait_for_focus(std::uint32_t window, int bound_ms);
    // Lets the keyboard go and gives the keys typed while it was held, in
    // order: presses, and the releases of those presses.
    std::vector<typed_key> release();
    // Takes the keys that have come so far, for a caller that waits on the
    // connection itself.
    void take_keys() { take_events(); }
    // Whether the key that pressed the grab is still held down (repeating),
    // and when the server last said it went up (a repeat comes at the same
    // time).
    bool pressed_key_down() const { return m_pressed_key && m_pressed_down; }
    std::uint32_t pressed_key_release_time() const { return m_pressed_release_time; }
    // Types keys, as given by release(), into whatever has the focus now
    // (the window that had it before, unless another took it since), once
    // no other client holds the keyboard (type_back_wait_ms at most); false
    // when the display cannot.
    bool type_back(const std::vector<typed_key>& keys);
    // Whether the focus is in a window that a window manager manages (one
    // with WM_STATE, or inside one): an X client of XWayland has the
    // keyboard then, rather than a native Wayland window.
    bool client_focused();

private:
    // Takes the keys that came; true when one of the events was the focus
    // coming into focus_window.
    bool take_events(std::uint32_t focus_window = 0);
    bool focus_within(std::uint32_t window);
    bool wait_for_focus_to_move(int bound_ms);

    // Notes where the focus is as the keyboard is taken.
    void note_focus();
    // False for a repeat of the key that pressed the grab, or its release.
    bool typed(const xcb_key_press_event_t* key, bool press);

    xcb_connection_t* m_connection = nullptr;
    bool m_owns_connection = true;
    std::uint8_t m_pressed_key = 0; // still down since it pressed the grab; 0 when none
    bool m_pressed_down = true;
    std::uint32_t m_pressed_release_time = 0; // its last release, which a repeat follows at once
    std::uint32_t m_root = 0;
    std::uint32_t m_focus_before = 0; // where the focus was when the keyboard was taken
    bool m_held = false;
    bool m_watch_only = false;
    std::vector<typed_key> m_keys;
    std::vector<std::uint8_t> m_down; // keys pressed while held, not yet released
};

} // namespace handover
