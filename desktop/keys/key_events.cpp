// Translated as GDK translates a core key event: the keyval from the key
// map at the event's modifiers and group, the virtual modifiers added, and
// the text of the key.
#include "desktop/keys/key_events.h"

#include <gdk/gdkx.h>

#include <string>

namespace desktop::keys {

// Builds a GDK key event, owned by the caller, from a recorded X key. The group is read from the
// state first, because the key map needs it with the key code and modifiers to find the keyval,
// from which the text follows. A null window or a display other than X gives null before anything
// is allocated.
GdkEvent* key_event_for(GdkWindow* window, const handover::typed_key& key)
{
    GdkDisplay* display = window ? gdk_window_get_display(window) : nullptr;
    if (!display || !GDK_IS_X11_DISPLAY(display))
        return nullptr;
    GdkKeymap* keymap = gdk_keymap_get_for_display(display);
    GdkEvent* event = gdk_event_new(key.press ? GDK_KEY_PRESS : GDK_KEY_RELEASE);
    GdkEventKey& k = event->key;
    // The event needs a reference of its own, as gdk_event_free() drops one.
    k.window = GDK_WINDOW(g_object_ref(window));
    k.send_event = FALSE;
    k.time = key.time;
    k.state = key.state;
    k.group = static_cast<guint8>(gdk_x11_keymap_get_group_for_state(keymap, key.state));
    k.hardware_keycode = key.keycode;
    k.keyval = GDK_KEY_VoidSymbol;
    GdkModifierType consumed = GdkModifierType(0);
    gdk_keymap_translate_keyboard_state(keymap, key.keycode, GdkModifierType(k.state), k.group, &k.keyval, nullptr, nullptr,
                                        &consumed);
    // Shift used up in turning a into A adds no virtual modifier, yet its own bit stays in
    // k.state, which is only or-ed into.
    GdkModifierType virtual_state = GdkModifierType(k.state & ~consumed);
    gdk_keymap_add_virtual_modifiers(keymap, &virtual_state);
    k.state |= virtual_state;
    k.is_modifier = gdk_x11_keymap_key_is_modifier(keymap, key.keycode);

    // g_unichar_to_utf8() writes at most six bytes and no terminator; the zeroed rest ends the
    // string.
    gchar text[8] = {};
    const gunichar c = gdk_keyval_to_unicode(k.keyval);
    if (c && !g_unichar_iscntrl(c))
        g_unichar_to_utf8(c, text);
    k.string = g_strdup(text);
    k.length = static_cast<gint>(std::char_traits<char>::length(text));

    GdkDevice* keyboard = gdk_seat_get_keyboard(gdk_display_get_default_seat(display));
    gdk_event_set_device(event, keyboard);
    gdk_event_set_source_device(event, keyboard);
    return event;
}

} // namespace desktop::keys
