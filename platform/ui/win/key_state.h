// The modifier keys GetKeyState answers with: those of the input being
// handled. A navigation is decided after its key or click has been
// dispatched, so the view names the navigation's own keys while the dialog
// looks at it. Private to platform/ui.
#pragma once

#include <gdk/gdk.h>

namespace ui {

class key_state_scope {
public:
    explicit key_state_scope(GdkModifierType modifiers);
    ~key_state_scope();
    key_state_scope(const key_state_scope&) = delete;
    key_state_scope& operator=(const key_state_scope&) = delete;

private:
    bool m_hadOuter;
    GdkModifierType m_outer;
};

} // namespace ui
