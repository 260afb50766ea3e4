// Reading the primary selection, else the clipboard, from its owner with
// XCB: a conversion to UTF8_STRING into a property of a window of our own,
// the owner's answer awaited against one deadline for both, and an answer
// given in pieces (INCR) taken only as far as the phrase needs.
#include "desktop/selection/selection_text.h"

#include <glib.h>
#include <poll.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace desktop::selection {

namespace {

template <class T>
using reply_ptr = std::unique_ptr<T, decltype(&std::free)>;

// Enough bytes for most_characters of any script, and the word after them.
constexpr std::size_t enough_bytes = most_characters * 4 + 1024;

xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    const reply_ptr<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::char_traits<char>::length(name)), name), nullptr),
        std::free);
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// The next event, waited for until deadline (g_get_monotonic_time); null
// when none came in time or the connection broke.
xcb_generic_event_t* next_event(xcb_connection_t* c, gint64 deadline)
{
    for (;;) {
        if (xcb_generic_event_t* event = xcb_poll_for_event(c))
            return event;
        if (xcb_connection_has_error(c))
            return nullptr;
        const gint64 left_ms = (deadline - g_get_monotonic_time()) / 1000;
        if (left_ms <= 0)
            return nullptr;
        pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
        poll(&fd, 1, static_cast<int>(left_ms));
    }
}

// The property's value, deleted as it is read; false when it has none.
bool take_property(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property, std::string& into, xcb_atom_t* type)
{
    const uint32_t longs = static_cast<uint32_t>((enough_bytes - std::min(into.size(), enough_bytes)) / 4 + 1);
    const reply_ptr<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 1, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, longs),
                               nullptr),
        std::free);
    if (!reply)
        return false;
    *type = reply->type;
    into.append(static_cast<const char*>(xcb_get_property_value(reply.get())),
                static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
    return true;
}

// What the owner of selection gives as UTF-8 text, until deadline.
std::string convert(xcb_connection_t* c, xcb_window_t window, xcb_atom_t selection, gint64 deadline)
{
    const xcb_atom_t utf8 = atom(c, "UTF8_STRING"), property = atom(c, "ZEMBRA_SELECTION"), incr = atom(c, "INCR");
    const reply_ptr<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr), std::free);
    if (!owner || owner->owner == XCB_NONE)
        return {};
    xcb_convert_selection(c, window, selection, utf8, property, XCB_CURRENT_TIME);
    xcb_flush(c);
    std::string text;
    bool pieces = false;
    for (;;) {
        std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> event(next_event(c, deadline), std::free);
        if (!event) {
            g_debug("the selection's owner did not answer within the bound; the phrase box stays empty");
            return {};
        }
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_SELECTION_NOTIFY && !pieces) {
            const auto* notify = reinterpret_cast<xcb_selection_notify_event_t*>(event.get());
            if (notify->property == XCB_NONE)
                return {};
            xcb_atom_t got = XCB_ATOM_NONE;
            if (!take_property(c, window, property, text, &got))
                return {};
            if (got != incr)
                return got == utf8 ? text : std::string();
            // In pieces: each new value of the property is the next one, and
            // an empty one ends them.
            text.clear();
            pieces = true;
            xcb_flush(c);
        } else if (type == XCB_PROPERTY_NOTIFY && pieces) {
            const auto* change = reinterpret_cast<xcb_property_notify_event_t*>(event.get());
            if (change->atom != property || change->state != XCB_PROPERTY_NEW_VALUE)
                continue;
            const std::size_t before = text.size();
            xcb_atom_t got = XCB_ATOM_NONE;
            if (!take_property(c, window, property, text, &got))
                return text;
            xcb_flush(c);
            if (text.size() == before || text.size() >= enough_bytes)
                return text;
        }
    }
}

} // namespace

std::string read_selected_text(int bound_ms)
{
    const gint64 deadline = g_get_monotonic_time() + static_cast<gint64>(bound_ms) * 1000;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return {};
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    // Property changes are how pieces of a long answer come.
    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
    std::string text = convert(c, window, XCB_ATOM_PRIMARY, deadline);
    if (text.empty() && g_get_monotonic_time() < deadline)
        text = convert(c, window, atom(c, "CLIPBOARD"), deadline);
    xcb_destroy_window(c, window);
    xcb_disconnect(c);
    return text;
}

} // namespace desktop::selection
