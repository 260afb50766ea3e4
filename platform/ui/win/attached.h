// A feature's own state for one window, kept on the window's widget: made
// on first use and freed with the widget, so that the window object holds
// window state only and each feature's file keeps what it needs. Private
// to platform/ui.
#pragma once

#include <gtk/gtk.h>

namespace ui {

// The T kept on widget under name; null when there is none.
template <class T>
T* attached_if_any(GtkWidget* widget, const char* name)
{
    return widget ? static_cast<T*>(g_object_get_data(G_OBJECT(widget), name)) : nullptr;
}

// The T kept on widget under name, made now if there is none.
template <class T>
T& attached(GtkWidget* widget, const char* name)
{
    if (T* kept = attached_if_any<T>(widget, name))
        return *kept;
    T* made = new T{};
    g_object_set_data_full(G_OBJECT(widget), name, made, +[](gpointer p) { delete static_cast<T*>(p); });
    return *made;
}

} // namespace ui
