// Reading the selection through GTK, where the display gives it only to
// the client that has the keyboard (a native Wayland window): the primary
// selection where the compositor offers one, else the clipboard, each asked
// for against one deadline for both.
#include "desktop/selection/selection_text.h"

#include <gdk/gdkwayland.h>
#include <gtk/gtk.h>

#include <memory>
#include <string>

namespace desktop::selection {

namespace {

// One request's answer, shared with its callback, which may come after the
// wait has given up.
struct answer {
    bool came = false;
    std::string text;
};

std::string request(GdkAtom selection, gint64 deadline)
{
    auto* waiting = new std::shared_ptr<answer>(std::make_shared<answer>());
    const std::shared_ptr<answer> got = *waiting;
    gtk_clipboard_request_text(
        gtk_clipboard_get(selection),
        +[](GtkClipboard*, const gchar* text, gpointer data) {
            const std::unique_ptr<std::shared_ptr<answer>> waiting(static_cast<std::shared_ptr<answer>*>(data));
            (*waiting)->came = true;
            if (text)
                (*waiting)->text = text;
        },
        waiting);
    // A timer of the bound's length wakes the loop when nothing else does.
    const gint64 left_ms = (deadline - g_get_monotonic_time()) / 1000;
    const guint timer = g_timeout_add(static_cast<guint>(left_ms > 0 ? left_ms : 0) + 1,
                                      +[](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    while (!got->came && g_get_monotonic_time() < deadline)
        g_main_context_iteration(nullptr, TRUE);
    g_source_remove(timer);
    if (!got->came)
        g_debug("the selection's owner did not answer within the bound; the phrase box stays empty");
    return got->came ? got->text : std::string();
}

} // namespace

bool selection_needs_window()
{
    GdkDisplay* display = gdk_display_get_default();
    return display && GDK_IS_WAYLAND_DISPLAY(display);
}

std::string read_selected_text_in_window(int bound_ms)
{
    if (!selection_needs_window())
        return {};
    const gint64 deadline = g_get_monotonic_time() + static_cast<gint64>(bound_ms) * 1000;
    std::string text = request(GDK_SELECTION_PRIMARY, deadline);
    if (text.empty() && g_get_monotonic_time() < deadline)
        text = request(GDK_SELECTION_CLIPBOARD, deadline);
    return text;
}

} // namespace desktop::selection
