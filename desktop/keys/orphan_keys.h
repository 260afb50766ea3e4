// Keys handed over by the holder merged with those a window kept meanwhile,
// and the presses lost between a Wayland holder's surface and the window.
#pragma once

#include <gtk/gtk.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <vector>

namespace desktop::keys {

// What the holder's own Wayland surface heard of the keyboard: when it first
// came, the keys down each time it came (held from before the start), and
// each time it left, with the number of keys handed over typed before.
struct surface_entry {
    struct leave {
        std::uint32_t time = 0;
        std::size_t handed = 0;
    };
    std::uint32_t time = 0;
    std::vector<std::uint16_t> down; // hardware key codes
    std::vector<leave> leaves;
};

// The keys handed over merged with those the window kept meanwhile, each in
// the order typed, by the compositor's clock (both carry it). With the
// holder's entry: the compositor gives the keyboard to the dialog's XWayland
// surface only some time after the holder's surface lost it, and a key
// pressed between goes to no surface; the window hears only its release.
// Its press is rebuilt and placed where the holder's surface last lost the
// keyboard before that release: after the keys typed on it until then,
// before the later ones; for a release that comes after the handover, just
// before it while no key has been typed into the window since. Nobody typed
// a key held across the start or a modifier: their releases stay as they
// are.
class gap_keys {
public:
    // How long after the holder's surface lost the keyboard a release is
    // still taken for that of a key pressed between the surfaces.
    static constexpr std::uint32_t between_surfaces_ms = 1000;

    // Takes the events; the result owns them.
    std::vector<GdkEvent*> merge(std::vector<GdkEvent*> handed, std::vector<GdkEvent*> kept,
                                 const std::optional<surface_entry>& entry);
    // For a key the window hears after the handover: the press to type
    // before it (the caller's), or null.
    GdkEvent* press_for(const GdkEvent* key);

private:
    bool typed_between(const GdkEvent* key) const;
    GdkEvent* rebuild(const GdkEvent* release);

    std::optional<surface_entry> m_entry;
    std::set<std::uint16_t> m_pressed; // seen down by the holder or the window
    std::uint32_t m_lastLeft = 0;
    bool m_open = false;
};

} // namespace desktop::keys
