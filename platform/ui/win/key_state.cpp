// GetKeyState for the modifier keys: the state that came with the input
// being handled, as Windows keeps it per message.
#include <winuser.h>

#include "win/key_state.h"

#include <gtk/gtk.h>

namespace {

bool named = false;
GdkModifierType named_modifiers = static_cast<GdkModifierType>(0);

GdkModifierType current_modifiers()
{
    if (named)
        return named_modifiers;
    GdkModifierType state = static_cast<GdkModifierType>(0);
    gtk_get_current_event_state(&state);
    return state;
}

} // namespace

ui::key_state_scope::key_state_scope(GdkModifierType modifiers) : m_hadOuter(named), m_outer(named_modifiers)
{
    named = true;
    named_modifiers = modifiers;
}

ui::key_state_scope::~key_state_scope()
{
    named = m_hadOuter;
    named_modifiers = m_outer;
}

SHORT WINAPI GetKeyState(int nVirtKey)
{
    GdkModifierType mask;
    switch (nVirtKey) {
    case VK_SHIFT:
        mask = GDK_SHIFT_MASK;
        break;
    case VK_CONTROL:
        mask = GDK_CONTROL_MASK;
        break;
    case VK_MENU:
        mask = GDK_MOD1_MASK;
        break;
    default:
        return 0;
    }
    // Down is the high bit; the toggle bit is not kept for these keys.
    return (current_modifiers() & mask) ? static_cast<SHORT>(0x8000) : 0;
}
