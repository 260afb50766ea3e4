#include "desktop/start/hot_key_grab.h"
#include "desktop/start/bounds.h"
#include "desktop/start/monotonic.h"
#include "desktop/start/keyboard_hold.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace handover {
namespace {

constexpr std::uint32_t keysym_num_lock = 0xff7f, keysym_scroll_lock = 0xff14;
constexpr std::uint32_t keysym_alt_l = 0xffe9, keysym_alt_r = 0xffea, keysym_meta_l = 0xffe7;
constexpr std::uint32_t keysym_super_l = 0xffeb, keysym_super_r = 0xffec;
// The bits of a key event's state that are modifiers, not buttons.
constexpr std::uint16_t modifier_bits = 0xff;
constexpr std::uint8_t bad_access = 10;

} // namespace

hot_key_grab::hot_key_grab(const char* display_name, std::function<void(press)> pressed)
    : m_pressed(std::move(pressed))
{
    const std::uint32_t root = connect_display(display_name, &m_connection);
    if (!root || pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_root = root;
    read_modifier_masks();
    m_thread = std::thread([this] { watch(); });
}

hot_key_grab::~hot_key_grab()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_stopping = true;
    }
    wake();
    if (m_thread.joinable())
        m_thread.join();
    if (m_connection)
        xcb_disconnect(m_connection); // which ends every grab
    for (int fd : m_wake)
        if (fd >= 0)
            close(fd);
}

void hot_key_grab::drain_wake()
{
    char drain[64];
    while (read(m_wake[0], drain, sizeof drain) > 0) {
    }
}

void hot_key_grab::wake()
{
    if (m_wake[1] >= 0) {
        const char byte = 0;
        [[maybe_unused]] const ssize_t n = write(m_wake[1], &byte, 1);
    }
}

std::vector<std::uint8_t> hot_key_grab::keycodes_of(std::uint32_t keysym)
{
    std::vector<std::uint8_t> codes;
    const xcb_setup_t* setup = xcb_get_setup(m_connection);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t* map = xcb_get_keyboard_mapping_reply(
        m_connection, xcb_get_keyboard_mapping(m_connection, setup->min_keycode, static_cast<std::uint8_t>(count)),
        nullptr);
    if (!map)
        return codes;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
    const int per = map->keysyms_per_keycode;
    for (int k = 0; k < count; ++k)
        for (int level = 0; level < per; ++level)
            if (syms[k * per + level] == keysym) {
                codes.push_back(static_cast<std::uint8_t>(setup->min_keycode + k));
                break;
            }
    std::free(map);
    return codes;
}

void hot_key_grab::read_modifier_masks()
{
    // Which of the eight modifier bits each modifier key sets differs
    // between keyboards; these are the usual ones.
    m_alt = XCB_MOD_MASK_1;
    m_super = XCB_MOD_MASK_4;
    m_num_lock = XCB_MOD_MASK_2;
    m_scroll_lock = 0;
    xcb_get_modifier_mapping_reply_t* mods =
        xcb_get_modifier_mapping_reply(m_connection, xcb_get_modifier_mapping(m_connection), nullptr);
    if (!mods)
        return;
    const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(mods);
    const int per = mods->keycodes_per_modifier;
    auto mask_of = [&](std::initializer_list<std::uint32_t> keysyms) -> std::uint16_t {
        std::vector<std::uint8_t> wanted;
        for (std::uint32_t keysym : keysyms)
            for (std::uint8_t code : keycodes_of(keysym))
                wanted.push_back(code);
        for (int modifier = 3; modifier < 8; ++modifier) // Mod1 to Mod5
            for (int i = 0; i < per; ++i)
                if (codes[modifier * per + i] &&
                    std::find(wanted.begin(), wanted.end(), codes[modifier * per + i]) != wanted.end())
                    return static_cast<std::uint16_t>(1u << modifier);
        return 0;
    };
    if (const std::uint16_t m = mask_of({keysym_alt_l, keysym_alt_r, keysym_meta_l}))
        m_alt = m;
    if (const std::uint16_t m = mask_of({keysym_super_l, keysym_super_r}))
        m_super = m;
    if (const std::uint16_t m = mask_of({keysym_num_lock}))
        m_num_lock = m;
    m_scroll_lock = mask_of({keysym_scroll_lock});
    std::free(mods);
}

std::vector<std::uint16_t> hot_key_grab::lock_variants() const
{
    std::vector<std::uint16_t> variants{0};
    for (const std::uint16_t lock :
         {static_cast<std::uint16_t>(XCB_MOD_MASK_LOCK), m_num_lock, m_scroll_lock}) {
        if (!lock)
            continue;
        const std::size_t n = variants.size();
        for (std::size_t i = 0; i < n; ++i)
            variants.push_back(static_cast<std::uint16_t>(variants[i] | lock));
    }
    return variants;
}

hot_key_grab::outcome hot_key_grab::add(int id, std::uint32_t keysym, unsigned modifiers)
{
    if (!m_root || xcb_connection_has_error(m_connection))
        return outcome::no_display;
    remove(id);
    registration r;
    r.keycodes = keycodes_of(keysym);
    if (r.keycodes.empty())
        return outcome::no_such_key;
    if (modifiers & hot_key_modifier::shift)
        r.state |= XCB_MOD_MASK_SHIFT;
    if (modifiers & hot_key_modifier::control)
        r.state |= XCB_MOD_MASK_CONTROL;
    if (modifiers & hot_key_modifier::alt)
        r.state |= m_alt;
    if (modifiers & hot_key_modifier::super)
        r.state |= m_super;
    // Not frozen at the press (synchronous), although that would keep even
    // keys typed within a millisecond of the key's release: a host that is
    // stopped would hold the keyboard frozen for good. Held like this it
    // holds only what is typed while the key is down.
    std::vector<xcb_void_cookie_t> cookies;
    for (std::uint8_t code : r.keycodes)
        for (std::uint16_t lock : lock_variants())
            cookies.push_back(xcb_grab_key_checked(m_connection, 0, m_root, static_cast<std::uint16_t>(r.state | lock),
                                                   code, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    bool taken = false, refused = false;
    for (xcb_void_cookie_t cookie : cookies)
        if (xcb_generic_error_t* error = xcb_request_check(m_connection, cookie)) {
            (error->error_code == bad_access ? taken : refused) = true;
            std::free(error);
        }
    if (taken || refused) {
        ungrab(r); // which leaves alone what another client holds
        wake(); // the checks may have read events the thread would miss
        return taken ? outcome::taken : outcome::no_such_key;
    }
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_keys[id] = std::move(r);
    }
    wake();
    return outcome::grabbed;
}

void hot_key_grab::ungrab(const registration& r)
{
    for (std::uint8_t code : r.keycodes)
        for (std::uint16_t lock : lock_variants())
            xcb_ungrab_key(m_connection, code, m_root, static_cast<std::uint16_t>(r.state | lock));
    xcb_flush(m_connection);
}

void hot_key_grab::remove(int id)
{
    registration r;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        const auto it = m_keys.find(id);
        if (it == m_keys.end())
            return;
        r = std::move(it->second);
        m_keys.erase(it);
    }
    ungrab(r);
    // The ungrab's answer may come after a press already under way.
    std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    wake();
}

void hot_key_grab::hand_to(std::uint32_t window, std::function<bool(const std::vector<typed_key>&)> deliver)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_waiting || m_answer)
            return;
        m_answer = answer{window, std::move(deliver)};
    }
    wake();
}

void hot_key_grab::give_back() { hand_to(0, nullptr); }

void hot_key_grab::watch()
{
    const int fd = xcb_get_file_descriptor(m_connection);
    for (;;) {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            if (m_stopping)
                return;
        }
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
            if ((event->response_type & 0x7f) == XCB_KEY_PRESS) {
                const auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
                const std::uint16_t locks = static_cast<std::uint16_t>(XCB_MOD_MASK_LOCK | m_num_lock | m_scroll_lock);
                const std::uint16_t state = key->state & modifier_bits & static_cast<std::uint16_t>(~locks);
                int id = -1;
                {
                    std::lock_guard<std::mutex> guard(m_lock);
                    for (const auto& [key_id, r] : m_keys)
                        if (r.state == state &&
                            std::find(r.keycodes.begin(), r.keycodes.end(), key->detail) != r.keycodes.end())
                            id = key_id;
                }
                serve_press(id, key->detail, key->time);
            }
            std::free(event);
        }
        if (xcb_connection_has_error(m_connection))
            return;
        pollfd p[2] = {{fd, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        poll(p, 2, -1);
        drain_wake();
    }
}

void hot_key_grab::serve_press(int id, std::uint8_t keycode, std::uint32_t time)
{
    // A key given up just now, or the last one repeating: the server lets
    // the keyboard go as the key goes up.
    if (id < 0 || (keycode == m_last_key && time == m_last_release_time))
        return;
    // The host hears first, so that it shows its window while this thread
    // takes the keyboard for as long as that takes: the press's own grab
    // holds it until the key goes up.
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_waiting = true;
        m_answer.reset();
    }
    m_pressed(press{id, time});
    keyboard_hold hold(m_connection, m_root, keycode);
    m_last_key = keycode;
    // Let go below once the key is up, so that its repeats are not presses.
    auto until_key_is_up = [&] {
        const long long until = monotonic_ms() + hand_over_ms;
        while (hold.pressed_key_down() && monotonic_ms() < until && !xcb_connection_has_error(m_connection)) {
            pollfd p{xcb_get_file_descriptor(m_connection), POLLIN, 0};
            poll(&p, 1, 10);
            hold.take_keys();
        }
        m_last_release_time = hold.pressed_key_release_time();
    };
    if (!hold.held()) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_waiting = false;
        return;
    }

    // The answer, taking keys meanwhile.
    const long long until = monotonic_ms() + hot_key_answer_ms;
    std::optional<answer> given;
    for (;;) {
        hold.take_keys();
        const long long left = until - monotonic_ms();
        {
            std::lock_guard<std::mutex> guard(m_lock);
            if (m_answer || m_stopping || left <= 0) {
                given = std::move(m_answer);
                m_answer.reset();
                m_waiting = false;
                break;
            }
        }
        pollfd p[2] = {{xcb_get_file_descriptor(m_connection), POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        poll(p, 2, static_cast<int>(left));
        drain_wake();
    }

    if (given && given->deliver) {
        hold.wait_for_focus(given->window, focus_ms);
        until_key_is_up();
        const std::vector<typed_key> keys = hold.release();
        if (!given->deliver(keys))
            hold.type_back(keys);
        return;
    }
    // Nobody takes them: back where the focus goes once a window the press
    // closed has gone.
    if (given)
        hold.wait_for_focus(0, focus_ms);
    until_key_is_up();
    const std::vector<typed_key> keys = hold.release();
    hold.type_back(keys);
}

} // namespace handover
