#include "desktop/start/wayland_hold.h"
#include "desktop/start/bounds.h"
#include "desktop/start/monotonic.h"

#include "xdg-activation-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

namespace handover {

struct wayland_hold::objects {
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    wl_seat* seat = nullptr;
    wl_keyboard* keyboard = nullptr;
    xdg_wm_base* wm_base = nullptr;
    xdg_activation_v1* activation = nullptr;
    wl_surface* surface = nullptr;
    xdg_surface* shell_surface = nullptr;
    xdg_toplevel* toplevel = nullptr;
    wl_buffer* buffer = nullptr;
    bool configured = false;
    bool focused = false;
    bool entered = false; // the keyboard came at least once
    bool left = false;
    std::uint32_t serial = 0; // of the latest key, or of the keyboard's coming
    std::uint32_t state = 0; // the core state the next key is typed with
    std::vector<typed_key> keys;
    std::vector<std::uint8_t> down; // pressed here, not yet released
    std::string token;
    bool token_done = false;
};

namespace {

using objects = wayland_hold::objects;

// The size of the surface: a few pixels, all transparent.
constexpr int side = 4;

void wm_ping(void*, xdg_wm_base* base, std::uint32_t serial) { xdg_wm_base_pong(base, serial); }
const xdg_wm_base_listener wm_listener{wm_ping};

void surface_configure(void* data, xdg_surface* shell_surface, std::uint32_t serial)
{
    auto* o = static_cast<objects*>(data);
    xdg_surface_ack_configure(shell_surface, serial);
    if (!o->configured && o->buffer) {
        wl_surface_attach(o->surface, o->buffer, 0, 0);
        wl_surface_damage(o->surface, 0, 0, side, side);
    }
    wl_surface_commit(o->surface);
    o->configured = true;
}
const xdg_surface_listener surface_listener{surface_configure};

void toplevel_configure(void*, xdg_toplevel*, std::int32_t, std::int32_t, wl_array*) {}
// Nothing to close: the surface goes once the keys are handed over.
void toplevel_close(void*, xdg_toplevel*) {}
const xdg_toplevel_listener toplevel_listener{toplevel_configure, toplevel_close, nullptr, nullptr};

void keymap(void*, wl_keyboard*, std::uint32_t, std::int32_t fd, std::uint32_t)
{
    // The keys go on as codes; the dialog reads them with XWayland's map,
    // which is the compositor's.
    close(fd);
}

void enter(void* data, wl_keyboard*, std::uint32_t serial, wl_surface* surface, wl_array* keys)
{
    // Keys already down (the one that started this program) are no keys
    // typed here; their releases are left out below. They go with the keys,
    // so that the dialog does not take their releases for keys typed.
    auto* o = static_cast<objects*>(data);
    if (surface != o->surface)
        return;
    o->serial = serial;
    o->focused = o->entered = true;
    // In turn with the keys: when it came, and the keys down then.
    const auto time = static_cast<std::uint32_t>(monotonic_ms());
    const auto* code = static_cast<const std::uint32_t*>(keys->data);
    const std::size_t count = keys->size / sizeof *code;
    if (o->keys.size() + 1 + count > most_held_keys)
        return;
    o->keys.push_back({false, 0, 0, time, true});
    for (std::size_t i = 0; i < count; ++i)
        if (code[i] + 8 <= 255)
            o->keys.push_back({false, static_cast<std::uint8_t>(code[i] + 8), 0, time, true});
}

// A key pressed from now until another surface has the keyboard goes to
// none: the dialog hears only its release, and places its press here.
void left_at(objects* o)
{
    if (o->keys.size() < most_held_keys)
        o->keys.push_back({true, 0, 0, static_cast<std::uint32_t>(monotonic_ms()), true});
}

void leave(void* data, wl_keyboard*, std::uint32_t, wl_surface* surface)
{
    auto* o = static_cast<objects*>(data);
    if (surface != o->surface)
        return;
    o->focused = false;
    o->left = true;
    // Keys down here go up elsewhere: their releases never come.
    o->down.clear();
    left_at(o);
}

void key(void* data, wl_keyboard*, std::uint32_t serial, std::uint32_t, std::uint32_t code, std::uint32_t pressed)
{
    auto* o = static_cast<objects*>(data);
    // The time the dialog orders these keys by among those XWayland gave it
    // is XWayland's, the monotonic clock in milliseconds as it read the key.
    // The compositor's own time of the key is not always on that clock (KWin
    // stamps keys of its fake-input protocol on another), so the key is
    // stamped as XWayland would have stamped it.
    const auto time = static_cast<std::uint32_t>(monotonic_ms());
    // XWayland's key codes are the kernel's plus 8, and the core protocol
    // has no codes beyond 255.
    if (code + 8 > 255)
        return;
    const auto keycode = static_cast<std::uint8_t>(code + 8);
    const bool press = pressed == WL_KEYBOARD_KEY_STATE_PRESSED;
    const auto at = std::find(o->down.begin(), o->down.end(), keycode);
    if (press)
        o->serial = serial;
    if ((press || at != o->down.end()) && o->keys.size() < most_held_keys) {
        o->keys.push_back({press, keycode, static_cast<std::uint16_t>(o->state), time});
        if (press && at == o->down.end())
            o->down.push_back(keycode);
        else if (!press)
            o->down.erase(at);
    }
}

void modifiers(void* data, wl_keyboard*, std::uint32_t, std::uint32_t depressed, std::uint32_t latched,
               std::uint32_t locked, std::uint32_t group)
{
    // The first eight modifiers of a compositor's key map are the real ones
    // in the core protocol's order (Shift, Lock, Control, Mod1 to Mod5), and
    // the core state carries the group in bits 13 and 14. The state comes
    // after the key that changed it, as the core state is the one before.
    auto* o = static_cast<objects*>(data);
    o->state = ((depressed | latched | locked) & 0xff) | ((group & 3) << 13);
}

void repeat_info(void*, wl_keyboard*, std::int32_t, std::int32_t) {}
const wl_keyboard_listener keyboard_listener{keymap, enter, leave, key, modifiers, repeat_info};

void seat_capabilities(void* data, wl_seat* seat, std::uint32_t capabilities)
{
    auto* o = static_cast<objects*>(data);
    if ((capabilities & WL_SEAT_CAPABILITY_KEYBOARD) && !o->keyboard) {
        o->keyboard = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(o->keyboard, &keyboard_listener, o);
    }
}
void seat_name(void*, wl_seat*, const char*) {}
const wl_seat_listener seat_listener{seat_capabilities, seat_name};

void global(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version)
{
    auto* o = static_cast<objects*>(data);
    if (std::strcmp(interface, wl_compositor_interface.name) == 0 && !o->compositor)
        o->compositor = static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, 1));
    else if (std::strcmp(interface, wl_shm_interface.name) == 0 && !o->shm)
        o->shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !o->seat) {
        o->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, std::min(version, 5u)));
        wl_seat_add_listener(o->seat, &seat_listener, o);
    } else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0 && !o->wm_base) {
        o->wm_base = static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
        xdg_wm_base_add_listener(o->wm_base, &wm_listener, o);
    } else if (std::strcmp(interface, xdg_activation_v1_interface.name) == 0 && !o->activation)
        o->activation =
            static_cast<xdg_activation_v1*>(wl_registry_bind(registry, name, &xdg_activation_v1_interface, 1));
}
void global_remove(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener registry_listener{global, global_remove};

void token_done(void* data, xdg_activation_token_v1*, const char* token)
{
    auto* o = static_cast<objects*>(data);
    o->token = token ? token : "";
    o->token_done = true;
}
const xdg_activation_token_v1_listener token_listener{token_done};

wl_buffer* transparent_buffer(wl_shm* shm)
{
    const int stride = side * 4, size = stride * side;
    const int fd = memfd_create("zembra-start", MFD_CLOEXEC);
    if (fd < 0)
        return nullptr;
    wl_buffer* buffer = nullptr;
    // A new file reads as zeros: every pixel transparent.
    if (ftruncate(fd, size) == 0) {
        wl_shm_pool* pool = wl_shm_create_pool(shm, fd, size);
        buffer = wl_shm_pool_create_buffer(pool, 0, side, side, stride, WL_SHM_FORMAT_ARGB8888);
        wl_shm_pool_destroy(pool);
    }
    close(fd);
    return buffer;
}

} // namespace

wayland_hold::wayland_hold()
{
    const char* name = std::getenv("WAYLAND_DISPLAY");
    if (!name || !*name)
        return;
    m = new objects;
    m->display = wl_display_connect(nullptr);
    if (!m->display)
        return;
    show();
}

void wayland_hold::show()
{
    m->registry = wl_display_get_registry(m->display);
    wl_registry_add_listener(m->registry, &registry_listener, m);
    if (wl_display_roundtrip(m->display) < 0 || !m->compositor || !m->shm || !m->seat || !m->wm_base)
        return;
    m->buffer = transparent_buffer(m->shm);
    if (!m->buffer)
        return;
    m->surface = wl_compositor_create_surface(m->compositor);
    m->shell_surface = xdg_wm_base_get_xdg_surface(m->wm_base, m->surface);
    xdg_surface_add_listener(m->shell_surface, &surface_listener, m);
    m->toplevel = xdg_surface_get_toplevel(m->shell_surface);
    xdg_toplevel_add_listener(m->toplevel, &toplevel_listener, m);
    xdg_toplevel_set_title(m->toplevel, "Zembra");
    xdg_toplevel_set_app_id(m->toplevel, ZEMBRA_APP_ID);
    wl_surface_commit(m->surface);
    // The first configure, answered with the buffer: the surface is mapped.
    const long long until = monotonic_ms() + focus_ms;
    while (!m->configured && monotonic_ms() < until)
        if (!dispatch(static_cast<int>(until - monotonic_ms())))
            return;
    if (!m->configured)
        return;
    // The desktop's token for this start is the surface's: it is good once.
    const char* token = std::getenv("XDG_ACTIVATION_TOKEN");
    if (token && *token && m->activation)
        xdg_activation_v1_activate(m->activation, token, m->surface);
    unsetenv("XDG_ACTIVATION_TOKEN");
    wl_display_flush(m->display);
    m_shown = true;
}

wayland_hold::~wayland_hold()
{
    if (!m)
        return;
    release();
    if (m->activation)
        xdg_activation_v1_destroy(m->activation);
    if (m->wm_base)
        xdg_wm_base_destroy(m->wm_base);
    if (m->keyboard)
        wl_keyboard_destroy(m->keyboard);
    if (m->seat)
        wl_seat_destroy(m->seat);
    if (m->shm)
        wl_shm_destroy(m->shm);
    if (m->compositor)
        wl_compositor_destroy(m->compositor);
    if (m->registry)
        wl_registry_destroy(m->registry);
    if (m->display)
        wl_display_disconnect(m->display);
    delete m;
}

bool wayland_hold::focused() const { return m && m->focused; }
bool wayland_hold::ever_focused() const { return m && m->entered; }

int wayland_hold::descriptor() const { return m && m->display ? wl_display_get_fd(m->display) : -1; }

bool wayland_hold::dispatch(int wait_ms)
{
    return wait_with(-1, wait_ms) || (m && m->display && wl_display_get_error(m->display) == 0);
}

bool wayland_hold::wait_with(int line, int wait_ms)
{
    if (!m || !m->display || wl_display_get_error(m->display) != 0) {
        if (line < 0)
            return false;
        pollfd p{line, POLLIN, 0};
        return poll(&p, 1, std::max(wait_ms, 0)) > 0;
    }
    const long long until = monotonic_ms() + std::max(wait_ms, 0);
    for (;;) {
        while (wl_display_prepare_read(m->display) != 0)
            wl_display_dispatch_pending(m->display);
        wl_display_flush(m->display);
        pollfd p[2]{{wl_display_get_fd(m->display), POLLIN, 0}, {line, POLLIN, 0}};
        const long long left = std::max(until - monotonic_ms(), 0LL);
        const int ready = poll(p, line >= 0 ? 2 : 1, static_cast<int>(left));
        if (ready > 0 && (p[0].revents & POLLIN))
            wl_display_read_events(m->display);
        else
            wl_display_cancel_read(m->display);
        wl_display_dispatch_pending(m->display);
        if (line >= 0 && ready > 0 && p[1].revents)
            return true;
        if (wl_display_get_error(m->display) != 0)
            return line >= 0 ? wait_with(line, static_cast<int>(until - monotonic_ms())) : false;
        // Without a line to wait for, what came is enough.
        if (line < 0 && ready > 0)
            return false;
        if (monotonic_ms() >= until)
            return false;
    }
}

bool wayland_hold::wait_for_leave(int bound_ms)
{
    if (!m_shown)
        return false;
    const long long until = monotonic_ms() + bound_ms;
    while (!(ever_focused() && m->left)) {
        const long long left = until - monotonic_ms();
        if (left <= 0 || wl_display_get_error(m->display) != 0)
            return false;
        wait_with(-1, static_cast<int>(left));
    }
    return true;
}

std::string wayland_hold::activation_token(int bound_ms)
{
    if (!m_shown || !m->activation)
        return {};
    dispatch(0);
    xdg_activation_token_v1* request = xdg_activation_v1_get_activation_token(m->activation);
    m->token.clear();
    m->token_done = false;
    xdg_activation_token_v1_add_listener(request, &token_listener, m);
    if (m->serial)
        xdg_activation_token_v1_set_serial(request, m->serial, m->seat);
    xdg_activation_token_v1_set_surface(request, m->surface);
    xdg_activation_token_v1_commit(request);
    const long long until = monotonic_ms() + bound_ms;
    while (!m->token_done && monotonic_ms() < until && wl_display_get_error(m->display) == 0)
        wait_with(-1, static_cast<int>(until - monotonic_ms()));
    xdg_activation_token_v1_destroy(request);
    wl_display_flush(m->display);
    return m->token_done ? m->token : std::string();
}

std::vector<typed_key> wayland_hold::release()
{
    if (!m)
        return {};
    if (m->toplevel)
        xdg_toplevel_destroy(m->toplevel);
    if (m->shell_surface)
        xdg_surface_destroy(m->shell_surface);
    if (m->surface)
        wl_surface_destroy(m->surface);
    if (m->buffer)
        wl_buffer_destroy(m->buffer);
    m->toplevel = nullptr;
    m->shell_surface = nullptr;
    m->surface = nullptr;
    m->buffer = nullptr;
    // Keys the compositor sent before it read that the surface went were
    // typed into it, for this program: the answer to a request made after
    // the surface's end comes after them.
    if (m->display && wl_display_get_error(m->display) == 0)
        wl_display_roundtrip(m->display);
    m_shown = false;
    if (m->focused)
        left_at(m);
    m->focused = false;
    m->down.clear();
    return std::move(m->keys);
}

} // namespace handover
