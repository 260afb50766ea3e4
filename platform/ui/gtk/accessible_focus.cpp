#include "gtk/accessible_focus.h"

namespace ui {

void report_focus_once(GtkWidget* widget)
{
    // The widget's own report is the class handler of "focus-event", which
    // runs after the handlers connected here.
    g_signal_connect(gtk_widget_get_accessible(widget), "focus-event",
                     G_CALLBACK(+[](AtkObject* accessible, gboolean, gpointer) {
                         g_signal_stop_emission_by_name(accessible, "focus-event");
                     }),
                     nullptr);
}

void mark_as_page_wrapper(GtkWidget* view)
{
    atk_object_set_role(gtk_widget_get_accessible(view), ATK_ROLE_REDUNDANT_OBJECT);
}

} // namespace ui
