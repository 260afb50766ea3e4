#include "desktop/start/keyboard_hold.h"
#include "desktop/start/bounds.h"
#include "desktop/start/monotonic.h"

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <cstdlib>

#include <fcntl.h>
#include <poll.h>

namespace handover {

std::uint32_t connect_display(const char* name, xcb_connection_t** connection)
{
    int screen_number = 0;
    *connection = xcb_connect(name, &screen_number);
    if (xcb_connection_has_error(*connection))
        return 0;
    // Programs started from here (zembra-ask, the full program, a browser)
    // have no use for it, and it must not outlive this process in them.
    fcntl(xcb_get_file_descriptor(*connection), F_SETFD, FD_CLOEXEC);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(*connection));
    for (int i = 0; i < screen_number && screens.rem; ++i)
        xcb_screen_next(&screens);
    return screens.rem ? screens.data->root : 0;
}

keyboard_hold::keyboard_hold()
{
    if (!std::getenv("DISPLAY"))
        return;
    m_root = connect_display(nullptr, &m_connection);
    if (!m_root)
        return;
    grab();
    note_focus();
}

keyboard_hold::keyboard_hold(xcb_connection_t* connection, std::uint32_t root, std::uint8_t pressed_key)
    : m_connection(connection), m_owns_connection(false), m_pressed_key(pressed_key)
{
    m_root = root;
    grab();
    note_focus();
}

keyboard_hold::keyboard_hold(watch_only_t) : m_watch_only(true)
{
    if (!std::getenv("DISPLAY"))
        return;
    m_root = connect_display(nullptr, &m_connection);
    if (m_root)
        note_focus();
}

bool keyboard_hold::client_focused()
{
    if (!m_connection || xcb_connection_has_error(m_connection))
        return false;
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 1, 8, "WM_STATE"), nullptr);
    const xcb_atom_t wm_state = atom ? atom->atom : XCB_NONE;
    std::free(atom);
    if (wm_state == XCB_NONE)
        return false;
    xcb_get_input_focus_reply_t* focus =
        xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr);
    xcb_window_t at = focus ? focus->focus : XCB_NONE;
    std::free(focus);
    for (int depth = 0; depth < 4 && at != XCB_NONE && at != XCB_INPUT_FOCUS_POINTER_ROOT && at != m_root; ++depth) {
        xcb_get_property_reply_t* state = xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, at, wm_state, wm_state, 0, 1), nullptr);
        const bool managed = state && state->type == wm_state;
        std::free(state);
        if (managed)
            return true;
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, at), nullptr);
        at = tree ? tree->parent : XCB_NONE;
        std::free(tree);
    }
    return false;
}

void keyboard_hold::note_focus()
{
    if (xcb_get_input_focus_reply_t* focus =
            xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr)) {
        m_focus_before = focus->focus;
        std::free(focus);
    }
}

bool keyboard_hold::grab()
{
    if (m_held || !m_root)
        return m_held;
    // Every key comes here, whichever window it was typed at.
    xcb_grab_keyboard_reply_t* reply = xcb_grab_keyboard_reply(
        m_connection,
        xcb_grab_keyboard(m_connection, 0, m_root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
        nullptr);
    m_held = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
    std::free(reply);
    return m_held;
}

keyboard_hold::~keyboard_hold()
{
    if (m_connection && m_owns_connection)
        xcb_disconnect(m_connection); // which ends a grab still held
    else if (m_held)
        release();
}

bool keyboard_hold::take_events(std::uint32_t focus_window)
{
    bool focused = false;
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
        const std::uint8_t type = event->response_type & 0x7f;
        if ((type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE) && typed(reinterpret_cast<xcb_key_press_event_t*>(event), type == XCB_KEY_PRESS)) {
            const auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
            const bool press = type == XCB_KEY_PRESS;
            const auto down = std::find(m_down.begin(), m_down.end(), key->detail);
            // A release of a key pressed before the grab (the one that
            // started this program, say) is no key typed here.
            // (More than anybody types is a key stuck in auto-repeat.)
            if ((press || down != m_down.end()) && m_keys.size() < most_held_keys) {
                m_keys.push_back({press, key->detail, key->state, key->time});
                if (press && down == m_down.end())
                    m_down.push_back(key->detail);
                else if (!press)
                    m_down.erase(down);
            }
        } else if (type == XCB_FOCUS_IN) {
            const auto* focus = reinterpret_cast<xcb_focus_in_event_t*>(event);
            // Into the window or one inside it, not merely past the pointer.
            focused = focused || (focus->event == focus_window && focus->detail != XCB_NOTIFY_DETAIL_POINTER);
        }
        std::free(event);
    }
    return focused;
}

bool keyboard_hold::typed(const xcb_key_press_event_t* key, bool press)
{
    if (!m_pressed_key || key->detail != m_pressed_key)
        return true;
    // The server repeats a held key as a release and a press at the same
    // time; a press at another time is the key pressed again.
    if (!press) {
        m_pressed_release_time = key->time;
        m_pressed_down = false;
        return false;
    }
    if (m_pressed_release_time && key->time != m_pressed_release_time) {
        m_pressed_key = 0;
        return true;
    }
    m_pressed_down = true;
    return false;
}

bool keyboard_hold::focus_within(std::uint32_t window)
{
    xcb_get_input_focus_reply_t* focus =
        xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr);
    xcb_window_t at = focus ? focus->focus : XCB_NONE;
    std::free(focus);
    // The focus may be on a window of the toolkit's inside the top level.
    for (int depth = 0; depth < 4 && at != XCB_NONE && at != XCB_INPUT_FOCUS_POINTER_ROOT; ++depth) {
        if (at == window)
            return true;
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, at), nullptr);
        at = tree && tree->parent != tree->root ? tree->parent : XCB_NONE;
        std::free(tree);
    }
    return false;
}

bool keyboard_hold::wait_for_focus(std::uint32_t window, int bound_ms)
{
    if (!m_held && !(m_watch_only && m_root))
        return false;
    if (!window)
        return wait_for_focus_to_move(bound_ms);
    // Told when the focus comes, rather than asking the server again and
    // again while it and the window manager are busy showing the window.
    const std::uint32_t mask = XCB_EVENT_MASK_FOCUS_CHANGE;
    xcb_change_window_attributes(m_connection, window, XCB_CW_EVENT_MASK, &mask);
    if (focus_within(window))
        return true;
    const long long until = monotonic_ms() + bound_ms;
    for (;;) {
        if (take_events(window))
            return true;
        const long long left = until - monotonic_ms();
        if (xcb_connection_has_error(m_connection) || left <= 0)
            return false;
        pollfd p{xcb_get_file_descriptor(m_connection), POLLIN, 0};
        poll(&p, 1, static_cast<int>(left));
    }
}

bool keyboard_hold::wait_for_focus_to_move(int bound_ms)
{
    // Asked every few milliseconds: the window that will have the focus is
    // not known, so there is none to be told about.
    const long long until = monotonic_ms() + bound_ms;
    for (;;) {
        take_events();
        xcb_get_input_focus_reply_t* focus =
            xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr);
        const xcb_window_t at = focus ? focus->focus : XCB_NONE;
        std::free(focus);
        if (at != m_focus_before && at != XCB_NONE && at != XCB_INPUT_FOCUS_POINTER_ROOT && at != m_root)
            return true;
        if (xcb_connection_has_error(m_connection) || monotonic_ms() >= until)
            return false;
        pollfd p{xcb_get_file_descriptor(m_connection), POLLIN, 0};
        poll(&p, 1, 10);
    }
}

std::vector<typed_key> keyboard_hold::release()
{
    if (m_held) {
        xcb_ungrab_keyboard(m_connection, XCB_CURRENT_TIME);
        // The answer comes after every event the server sent before it let go.
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
        take_events();
        m_held = false;
    }
    m_down.clear();
    return std::move(m_keys);
}

bool keyboard_hold::type_back(const std::vector<typed_key>& keys)
{
    if (keys.empty())
        return true;
    if (!m_connection || xcb_connection_has_error(m_connection))
        return false;
    const xcb_query_extension_reply_t* xtest = xcb_get_extension_data(m_connection, &xcb_test_id);
    if (!xtest || !xtest->present)
        return false;
    // Keys typed while another client holds the keyboard go to that client,
    // not to the window that has the focus. So they are typed once nobody
    // holds it, with the server held from that check until they are in: a
    // grab that comes in between (another start, a client asking whether
    // the keyboard is free) would swallow them. A client that keeps the
    // keyboard for longer is where the person types now, and gets them.
    const long long until = monotonic_ms() + type_back_wait_ms;
    for (;;) {
        xcb_grab_server(m_connection);
        xcb_grab_keyboard_reply_t* reply = xcb_grab_keyboard_reply(
            m_connection,
            xcb_grab_keyboard(m_connection, 0, m_root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
            nullptr);
        const bool free = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
        std::free(reply);
        if (free || monotonic_ms() >= until || xcb_connection_has_error(m_connection))
            break;
        xcb_ungrab_server(m_connection);
        xcb_flush(m_connection);
        pollfd none{-1, 0, 0};
        poll(&none, 0, grab_retry_ms);
    }
    xcb_ungrab_keyboard(m_connection, XCB_CURRENT_TIME);
    m_held = false;
    // The server's own key state follows the replay (a Shift typed is down
    // for the letters after it), so the presses and releases alone do.
    for (const typed_key& key : keys)
        xcb_test_fake_input(m_connection, key.press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, key.keycode,
                            XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    // The answer comes once the keys are in, before any other client is
    // heard again.
    std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    xcb_ungrab_server(m_connection);
    xcb_flush(m_connection);
    return !xcb_connection_has_error(m_connection);
}

} // namespace handover
