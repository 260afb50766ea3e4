#include "gtk/accessible_focus.h"

namespace ui {

namespace {

constexpr char reports_once[] = "zembra-reports-focus-once";
constexpr char focus_again_handler[] = "zembra-focus-again";

// The widget's own report is the class handler of its accessible's
// "focus-event", which runs after the handlers connected to that signal.
void stop_own_report(AtkObject* accessible, gboolean, gpointer)
{
    g_signal_stop_emission_by_name(accessible, "focus-event");
}

// Before GTK turns the focus change into "focus-event": the accessible is
// the widget's current one (a control may change its accessible when it
// becomes a link).
gboolean on_focus_change(GtkWidget* widget, GdkEvent*, gpointer)
{
    AtkObject* accessible = gtk_widget_get_accessible(widget);
    if (accessible && !g_object_get_data(G_OBJECT(accessible), reports_once)) {
        g_object_set_data(G_OBJECT(accessible), reports_once, GINT_TO_POINTER(1));
        g_signal_connect(accessible, "focus-event", G_CALLBACK(stop_own_report), nullptr);
    }
    return FALSE;
}

} // namespace

void report_focus_once(GtkWidget* widget)
{
    g_signal_connect(widget, "focus-in-event", G_CALLBACK(on_focus_change), nullptr);
    g_signal_connect(widget, "focus-out-event", G_CALLBACK(on_focus_change), nullptr);
}

void report_focus_again(GtkWidget* widget)
{
    if (!widget)
        return;
    if (auto handler = reinterpret_cast<void (*)(GtkWidget*)>(g_object_get_data(G_OBJECT(widget), focus_again_handler))) {
        handler(widget);
        return;
    }
    AtkObject* accessible = gtk_widget_get_accessible(widget);
    if (accessible && gtk_widget_has_focus(widget)) {
        atk_object_notify_state_change(accessible, ATK_STATE_FOCUSED, FALSE);
        atk_object_notify_state_change(accessible, ATK_STATE_FOCUSED, TRUE);
    }
}

void on_focus_again(GtkWidget* widget, void (*handler)(GtkWidget*))
{
    g_object_set_data(G_OBJECT(widget), focus_again_handler, reinterpret_cast<gpointer>(handler));
}

// A label that is never shown stands for the notification: a screen
// reader reads a notification as it becomes showing. The last one stays
// with the window until the next, while the reader asks for its text.
void announce(GtkWidget* toplevel, const char* text)
{
    GtkWidget* label = gtk_label_new(text);
    g_object_ref_sink(label);
    AtkObject* accessible = gtk_widget_get_accessible(label);
    atk_object_set_role(accessible, ATK_ROLE_NOTIFICATION);
    atk_object_set_name(accessible, text);
    g_object_set_data_full(G_OBJECT(toplevel), "zembra-announcement", label, g_object_unref);
    atk_object_notify_state_change(accessible, ATK_STATE_SHOWING, TRUE);
}

void mark_as_page_wrapper(GtkWidget* view)
{
    atk_object_set_role(gtk_widget_get_accessible(view), ATK_ROLE_REDUNDANT_OBJECT);
}

} // namespace ui
