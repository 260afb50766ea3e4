// Keys of the whole desktop for the resident host: a passive grab of each
// key on the root window, on a connection and a thread of its own. The
// press's grab lasts while the key is down; the thread takes the keyboard
// at once (well within the time it takes to let a key go), whatever the
// host's main loop is doing, and from then on keeps the keys typed for the
// window that is to have them (keyboard_hold.h). The keyboard is let go
// within the bounds of bounds.h even when nobody says which window that is;
// a host that is stopped holds nothing past the key's release.
#pragma once

#include "desktop/start/typed_key.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

struct xcb_connection_t;

namespace handover {

// The modifiers of a key, as RegisterHotKey has them.
namespace hot_key_modifier {
constexpr unsigned alt = 0x1, control = 0x2, shift = 0x4, super = 0x8;
}

class hot_key_grab {
public:
    enum class outcome {
        grabbed,
        taken, // another client grabs the key with these modifiers
        no_such_key, // the keyboard has no key for the keysym
        no_display,
    };
    struct press {
        int id = 0;
        std::uint32_t time = 0; // the server's time of the press
    };

    // Connects to the X display named (null: DISPLAY). pressed is called on
    // the grab's own thread, with the keyboard held: the caller answers
    // with hand_to() or give_back().
    hot_key_grab(const char* display_name, std::function<void(press)> pressed);
    ~hot_key_grab();
    hot_key_grab(const hot_key_grab&) = delete;
    hot_key_grab& operator=(const hot_key_grab&) = delete;

    // Grabs the key of keysym with exactly these modifiers, with or without
    // Num Lock, Caps Lock and Scroll Lock; an id given before is replaced.
    outcome add(int id, std::uint32_t keysym, unsigned modifiers);
    void remove(int id);

    // After a press: the keys typed since go to window once it has the
    // keyboard (or after focus_ms, all the same), through deliver, which
    // says whether they arrived; those that did not are typed back.
    void hand_to(std::uint32_t window, std::function<bool(const std::vector<typed_key>&)> deliver);
    // After a press: nobody takes the keys; they are typed back once the
    // focus has moved from where it was at the press (a window that closes
    // because of the press), or after focus_ms.
    void give_back();

private:
    struct registration {
        std::vector<std::uint8_t> keycodes;
        std::uint16_t state = 0; // X modifier mask
    };
    struct answer {
        std::uint32_t window = 0;
        std::function<bool(const std::vector<typed_key>&)> deliver; // null: give back
    };

    void watch();
    void serve_press(int id, std::uint8_t keycode, std::uint32_t time);
    void wake();
    void drain_wake();
    void read_modifier_masks();
    std::vector<std::uint8_t> keycodes_of(std::uint32_t keysym);
    void ungrab(const registration& r);
    std::vector<std::uint16_t> lock_variants() const;

    xcb_connection_t* m_connection = nullptr;
    std::uint32_t m_root = 0;
    int m_wake[2] = {-1, -1};
    std::function<void(press)> m_pressed;
    std::uint16_t m_alt = 0, m_super = 0, m_num_lock = 0, m_scroll_lock = 0;
    // The key of the last press served, and when it last went up: a press
    // at that very time is its auto-repeat, not a press.
    std::uint8_t m_last_key = 0;
    std::uint32_t m_last_release_time = 0;

    std::mutex m_lock; // what follows
    std::map<int, registration> m_keys;
    bool m_waiting = false; // a press waits for its answer
    std::optional<answer> m_answer;
    bool m_stopping = false;

    std::thread m_thread;
};

} // namespace handover
