// The host's key through the desktop portal's global shortcuts
// (org.freedesktop.portal.GlobalShortcuts): the desktop holds the key, also
// while a native Wayland window has the keyboard, which no X11 client can
// see, and tells the host of each press. Everything here answers later, on
// the main loop; nothing waits for the portal.
#pragma once

#include <gio/gio.h>

#include <functional>
#include <memory>
#include <string>

namespace desktop::host {

class portal_shortcut {
public:
    // pressed gets the activation token the portal sent with the press
    // (empty when it sent none). name names the session and its requests,
    // and id_prefix begins the shortcut's id: each key of a program a
    // session of its own, with names of its own.
    portal_shortcut(GDBusConnection* bus, std::function<void(const std::string& token)> pressed,
                    std::string name = "zembra", std::string id_prefix = "show ");
    ~portal_shortcut();
    portal_shortcut(const portal_shortcut&) = delete;
    portal_shortcut& operator=(const portal_shortcut&) = delete;

    // Whether the session's portal offers global shortcuts; answer is called
    // once.
    void find_out(std::function<void(bool offered)> answer);

    // Asks the desktop for the key (trigger as the portal names keys,
    // "CTRL+ALT+space"; empty: none). A session for a trigger asked for
    // before is closed first. done (may be empty) hears whether the desktop
    // bound it, and the trigger as the desktop describes it; the desktop, or
    // the person in its settings, may have chosen another.
    void bind(const std::string& trigger, const std::string& description,
              std::function<void(bool bound, const std::string& described)> done);

    // The trigger of the session bound last (empty: none).
    const std::string& bound_trigger() const;

    struct state;

private:
    std::shared_ptr<state> s_; // answers still on their way hold it weakly
};

// The portal's name for a key: the modifiers CTRL, ALT, SHIFT and LOGO, then
// the key's own name, joined by "+". keysym_name is the X11 keysym's name
// ("space", "F12", "a").
std::string portal_trigger(bool control, bool alt, bool shift, bool super, const std::string& keysym_name);

} // namespace desktop::host
