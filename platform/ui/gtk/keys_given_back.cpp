#include "gtk/keys_given_back.h"

#include <array>
#include <cstddef>

namespace ui {

namespace {

// The same event comes back, a copy of it: its kind, time, key code and key
// together. A new key typed in the grab differs in one at least: its time is
// later, or the same key in the same millisecond is another kind.
struct key_mark {
    GdkEventType type = GDK_NOTHING;
    guint32 time = 0;
    guint16 code = 0;
    guint keyval = 0;

    bool operator==(const key_mark& other) const
    {
        return type == other.type && time == other.time && code == other.code && keyval == other.keyval;
    }
};

key_mark mark_of(const GdkEventKey* event)
{
    return {event->type, event->time, event->hardware_keycode, event->keyval};
}

// The view reads its keys one at a time, each once the page answered the one
// before: those it has not given back yet are the last few it received.
struct received_keys {
    std::array<key_mark, 16> marks{};
    std::size_t next = 0;
};

constexpr char received_data[] = "zembra-keys-received";

gboolean on_key(GtkWidget* widget, GdkEventKey* event, gpointer)
{
    auto* keys = static_cast<received_keys*>(g_object_get_data(G_OBJECT(widget), received_data));
    if (keys && event->time != GDK_CURRENT_TIME) {
        keys->marks[keys->next] = mark_of(event);
        keys->next = (keys->next + 1) % keys->marks.size();
    }
    return FALSE;
}

} // namespace

void note_keys_given_back(GtkWidget* widget)
{
    g_object_set_data_full(G_OBJECT(widget), received_data, new received_keys,
                           [](gpointer p) { delete static_cast<received_keys*>(p); });
    g_signal_connect(widget, "key-press-event", G_CALLBACK(on_key), nullptr);
    g_signal_connect(widget, "key-release-event", G_CALLBACK(on_key), nullptr);
}

bool take_key_given_back(GtkWidget* widget, GdkEventKey* event)
{
    auto* keys = widget ? static_cast<received_keys*>(g_object_get_data(G_OBJECT(widget), received_data)) : nullptr;
    if (!keys || event->time == GDK_CURRENT_TIME)
        return false;
    const key_mark mark = mark_of(event);
    bool received = false;
    for (const key_mark& each : keys->marks)
        received = received || each == mark;
    if (!received)
        return false;
    g_debug("a key the page left alone came back under a grab; given to the view");
    gtk_widget_event(widget, reinterpret_cast<GdkEvent*>(event));
    // Given back once: the same key again would be one to act on.
    for (key_mark& each : keys->marks)
        if (each == mark)
            each = key_mark{};
    return true;
}

} // namespace ui
