// Keys typed through KWin itself, as a remote-desktop service of Plasma
// types them: KWin's fake-input Wayland protocol (org_kde_kwin_fake_input).
// The compositor sends them to whichever surface has its keyboard focus,
// native Wayland or XWayland's, as keys from a real keyboard.
//
//   kwin_fake_input < commands
//
// Commands, one a line on standard input: "key CODE 1" presses and
// "key CODE 0" releases the key with that evdev code; "sync" answers "ok"
// on standard output once KWin has handled every request before it.
#include "fake-input-client-protocol.h"

#include <wayland-client.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

org_kde_kwin_fake_input* fake_input = nullptr;

void global(void*, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version)
{
    if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 4)
        fake_input = static_cast<org_kde_kwin_fake_input*>(
            wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4));
}

void global_remove(void*, wl_registry*, std::uint32_t) {}

const wl_registry_listener registry_listener = {global, global_remove};

} // namespace

int main()
{
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "kwin_fake_input: no Wayland display\n");
        return 1;
    }
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, nullptr);
    wl_display_roundtrip(display);
    if (!fake_input) {
        std::fprintf(stderr, "kwin_fake_input: the compositor offers no org_kde_kwin_fake_input 4\n");
        return 1;
    }
    org_kde_kwin_fake_input_authenticate(fake_input, "Zembra tests", "types the keys of a test");
    if (wl_display_roundtrip(display) < 0)
        return 1;
    std::puts("ok");
    std::fflush(stdout);
    char line[128];
    while (std::fgets(line, sizeof line, stdin)) {
        unsigned code = 0, state = 0;
        if (std::sscanf(line, "key %u %u", &code, &state) == 2) {
            org_kde_kwin_fake_input_keyboard_key(fake_input, code, state);
            wl_display_flush(display);
        } else if (std::strncmp(line, "sync", 4) == 0) {
            if (wl_display_roundtrip(display) < 0) {
                std::fprintf(stderr, "kwin_fake_input: the compositor went away\n");
                return 1;
            }
            std::puts("ok");
            std::fflush(stdout);
        }
    }
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return 0;
}
