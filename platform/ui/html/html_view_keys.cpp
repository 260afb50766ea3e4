// Keys at the view: those typed before the page can take them (type-ahead),
// those another start held for the dialog (handed keys), and the text view
// WebKit gives each view for the desktop's key bindings.
#include "html/html_view.h"
#include "html/html_view_parts.h"
#include "win/window_object.h"

#include <memory>
#include <vector>

namespace ui {

namespace {

// WebKit gives each web view a text view of its own, parented to the view,
// through which it reads the desktop's key bindings; and it never lets that
// child go. Every view made and destroyed left it behind with its buffer,
// styles and signal handlers, about 20 KiB a view, for the process's life:
// a resident host, which makes a view for every showing, grew by that much
// each time. The child is noted as it is parented, taken off the view as the
// view is destroyed, and released with the view.
constexpr char key_bindings_child[] = "zembra-key-bindings-child";

gboolean on_parent_set(GSignalInvocationHint*, guint, const GValue* params, gpointer)
{
    GtkWidget* child = GTK_WIDGET(g_value_get_object(&params[0]));
    GtkWidget* parent = gtk_widget_get_parent(child);
    if (GTK_IS_TEXT_VIEW(child) && parent && WEBKIT_IS_WEB_VIEW(parent) &&
        !g_object_get_data(G_OBJECT(parent), key_bindings_child))
        g_object_set_data_full(G_OBJECT(parent), key_bindings_child, g_object_ref(child), g_object_unref);
    return TRUE;
}

void on_view_destroyed(GtkWidget* view, gpointer)
{
    auto* child = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(view), key_bindings_child));
    // While the view is still there to be left; our reference keeps the
    // child until the view has been finalized.
    if (child && gtk_widget_get_parent(child) == view)
        gtk_widget_unparent(child);
}

} // namespace

void watch_key_bindings_children()
{
    static const gulong hook =
        g_signal_add_emission_hook(g_signal_lookup("parent-set", GTK_TYPE_WIDGET), 0, on_parent_set, nullptr, nullptr);
    (void)hook;
}

void release_key_bindings_child_with(GtkWidget* view)
{
    g_signal_connect(view, "destroy", G_CALLBACK(on_view_destroyed), nullptr);
}

gboolean html_view::on_window_key(GtkWidget*, GdkEventKey* event, gpointer data)
{
    auto* self = static_cast<html_view*>(data);
    if (self->m_delivering || self->m_failed)
        return FALSE;
    // Every key waits its turn here and goes to the page once the page took
    // the one before (see deliver_typed_ahead).
    self->m_typedAhead.push_back(gdk_event_copy(reinterpret_cast<GdkEvent*>(event)));
    self->deliver_typed_ahead();
    return TRUE;
}

void html_view::page_ready()
{
    m_ready = true;
    m_readySince = g_get_monotonic_time();
    deliver_typed_ahead();
}

void html_view::deliver_typed_ahead()
{
    // Keys another start holds come first; these wait for them. A page not
    // answering gets none: they would be lost with its process.
    if (!m_ready || m_delivering || awaiting_handed_keys() || !page_answering()) {
        hold_keys(!m_typedAhead.empty() || m_keyInFlight);
        return;
    }
    // One key at a time: each goes through the window as if it had just
    // arrived (the view passes it on to the page; what the page leaves alone,
    // Escape, comes back to the window as usual), and a question behind it
    // tells when the page has taken it. WebKit holds a key until the page
    // took the one before, so a question asked behind a key still held could
    // overtake it. Until the answer the key is kept: if the process ends
    // first, the key goes to the page loaded in its place.
    while (!m_keyInFlight && !m_typedAhead.empty() && m_link->view) {
        GdkEvent* key = m_typedAhead.front();
        m_typedAhead.erase(m_typedAhead.begin());
        hold_keys(!m_typedAhead.empty());
        const std::shared_ptr<page_link> link = m_link;
        m_delivering = true;
        gtk_main_do_event(key);
        m_delivering = false;
        // A dialog that ended with the key (Escape, a search) takes no more.
        window* w = link->view ? from_handle(m_dialog->m_hWnd) : nullptr;
        if (!w || w->destroying || w->ending) {
            gdk_event_free(key);
            return;
        }
        m_keyInFlight = key;
        m_keyQuestion = ask_page();
        arm_answer_watch();
    }
    hold_keys(!m_typedAhead.empty() || m_keyInFlight);
}

void html_view::page_answered(unsigned number, bool answered)
{
    if (!answered)
        return;
    // The page has handled everything sent before this question, and what
    // it told of the form's values came before the answer: the form as the
    // page holds it now is what a page loaded again is given back.
    m_formTaken = m_formValues;
    if (m_keyInFlight && number >= m_keyQuestion) {
        gdk_event_free(m_keyInFlight);
        m_keyInFlight = nullptr;
    }
    deliver_typed_ahead();
}

void html_view::take_back_key_in_flight()
{
    // The page may have taken it before its process went, but then the form
    // given back is the one from before it: it is typed once.
    if (m_keyInFlight) {
        m_formValues = m_formTaken;
        m_typedAhead.insert(m_typedAhead.begin(), m_keyInFlight);
    }
    m_keyInFlight = nullptr;
    hold_keys(!m_typedAhead.empty());
}

void html_view::forget_key_in_flight()
{
    if (m_keyInFlight)
        gdk_event_free(m_keyInFlight);
    m_keyInFlight = nullptr;
    m_formTaken.clear();
}

void html_view::drop_typed_ahead()
{
    // Nothing is typed into an error page; Escape still closes the dialog.
    std::vector<GdkEvent*> keys;
    keys.swap(m_typedAhead);
    forget_key_in_flight();
    hold_keys(false);
    bool escape = false;
    for (GdkEvent* key : keys) {
        escape = escape || (key->type == GDK_KEY_PRESS && key->key.keyval == GDK_KEY_Escape);
        gdk_event_free(key);
    }
    if (escape)
        SendMessageW(m_dialog->m_hWnd, WM_COMMAND, IDCANCEL, 0);
}

bool html_view::awaiting_handed_keys() const
{
    const window* w = from_handle(m_dialog->m_hWnd);
    return w && w->handed.awaiting;
}

void html_view::take_handed_keys(std::vector<GdkEvent*> keys)
{
    // Typed before any this window kept meanwhile.
    m_typedAhead.insert(m_typedAhead.begin(), keys.begin(), keys.end());
    // An Escape among them closes at once when the page is not ready or
    // not answering, as one typed now would.
    bool escape = false;
    for (GdkEvent* key : m_typedAhead)
        escape = escape || (key->type == GDK_KEY_PRESS && key->key.keyval == GDK_KEY_Escape);
    if (m_failed || (escape && !page_answering()))
        drop_typed_ahead();
    else
        deliver_typed_ahead();
}

void html_view::hold_keys(bool held)
{
    if (window* w = from_handle(m_dialog->m_hWnd))
        w->keys.held = held;
}

} // namespace ui
