// Keys at the view: those typed ahead, before the page can take them (here
// or in another start that held the keyboard and hands them over), and the
// text view WebKit gives each view for the desktop's key bindings.
#include "html/html_view.h"
#include "html/html_view_parts.h"
#include "desktop/keys/orphan_keys.h"
#include "desktop/keys/typed_ahead.h"
#include "win/window_object.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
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
    if (self->m_failed)
        return FALSE;
    // A press lost between the holder's surface and this window goes
    // ahead of its release.
    if (!self->m_delivering)
        if (GdkEvent* press = self->m_gapKeys.press_for(reinterpret_cast<GdkEvent*>(event))) {
            self->m_typedAhead.push_back(press);
            self->deliver_typed_ahead();
        }
    // A key kept to be typed later counts with what it was pressed with.
    if (event->type == GDK_KEY_PRESS)
        self->m_inputModifiers = static_cast<GdkModifierType>(event->state);
    // Keys wait while the page cannot take them, and behind those that
    // wait; a page not answering gets none (they would be lost with its
    // process).
    if (!self->m_delivering && (!self->m_typedAhead.empty() || !self->m_ready || self->awaiting_typed_ahead() ||
                                !self->page_answering())) {
        self->m_typedAhead.push_back(gdk_event_copy(reinterpret_cast<GdkEvent*>(event)));
        return TRUE;
    }
    self->key_sent(reinterpret_cast<GdkEvent*>(event));
    return FALSE;
}

void html_view::key_sent(GdkEvent* event)
{
    // Kept until the page answers a question put behind it: if its process
    // ends first, the key goes again to the page loaded in its place. The
    // question goes once the view has passed the key on.
    m_keysSent.push_back({gdk_event_copy(event), 0});
    if (m_askSource)
        return;
    m_askSource = g_idle_add_full(G_PRIORITY_HIGH, +[](gpointer data) -> gboolean {
        auto* self = static_cast<html_view*>(data);
        self->m_askSource = 0;
        if (!self->m_link->view || !self->m_answers)
            return G_SOURCE_REMOVE;
        const unsigned number = self->ask_page();
        for (auto& sent : self->m_keysSent)
            if (!sent.second)
                sent.second = number;
        self->arm_answer_watch();
        return G_SOURCE_REMOVE;
    }, this, nullptr);
}

void html_view::page_ready()
{
    m_ready = true;
    m_readySince = g_get_monotonic_time();
    deliver_typed_ahead();
}

void html_view::deliver_typed_ahead()
{
    // Keys another start holds come first; these wait for them.
    if (!m_ready || awaiting_typed_ahead() || !page_answering() || m_typedAhead.empty())
        return;
    // Each key goes through the window as if it had just arrived: the view
    // passes it on to the page, in turn, and what the page leaves alone
    // (Escape) comes back to the window as usual.
    std::vector<GdkEvent*> keys;
    keys.swap(m_typedAhead);
    const std::shared_ptr<page_link> link = m_link;
    for (GdkEvent* key : keys) {
        if (link->view) {
            m_delivering = true;
            gtk_main_do_event(key);
            if (link->view)
                m_delivering = false;
        }
        gdk_event_free(key);
    }
}

void html_view::page_answered(unsigned number, bool answered)
{
    if (!answered)
        return;
    // The page has handled what was sent before this question, and what it
    // told of the form's values came before the answer. (WebKit holds a key
    // until the page took the one before, so a question may overtake a key
    // sent just before it: then only while the page answers.)
    m_formTaken = m_formValues;
    auto kept = m_keysSent.begin();
    for (auto& sent : m_keysSent) {
        if (sent.second && sent.second <= number)
            gdk_event_free(sent.first);
        else
            *kept++ = sent;
    }
    m_keysSent.erase(kept, m_keysSent.end());
    if (!m_typedAhead.empty())
        deliver_typed_ahead();
}

void html_view::take_back_keys_sent()
{
    // The page may have taken some of them before its process went: the form
    // given back is then the one from before them, so each is typed once.
    if (m_keysSent.empty())
        return;
    m_formValues = m_formTaken;
    std::vector<GdkEvent*> keys;
    for (auto& sent : m_keysSent)
        keys.push_back(sent.first);
    m_keysSent.clear();
    m_typedAhead.insert(m_typedAhead.begin(), keys.begin(), keys.end());
}

void html_view::forget_keys_sent()
{
    for (auto& sent : m_keysSent)
        gdk_event_free(sent.first);
    m_keysSent.clear();
    m_formTaken.clear();
}

void html_view::drop_typed_ahead()
{
    // Nothing is typed into an error page; Escape still closes the dialog.
    std::vector<GdkEvent*> keys;
    keys.swap(m_typedAhead);
    forget_keys_sent();
    bool escape = false;
    for (GdkEvent* key : keys) {
        escape = escape || (key->type == GDK_KEY_PRESS && key->key.keyval == GDK_KEY_Escape);
        gdk_event_free(key);
    }
    if (escape)
        SendMessageW(m_dialog->m_hWnd, WM_COMMAND, IDCANCEL, 0);
}

bool html_view::takes_escape() const
{
    // A view whose page is not watched yet has none that could stop.
    const bool answering = !m_answers || page_answering();
    return answering && (!m_typedAhead.empty() || awaiting_typed_ahead() || m_listOpen);
}

bool html_view::awaiting_typed_ahead() const
{
    return m_toplevel && desktop::keys::awaiting_typed_ahead(m_toplevel);
}

void html_view::take_handed_over(std::vector<GdkEvent*> keys,
                                 const std::optional<desktop::keys::surface_entry>& entry)
{
    // In the order they were typed among the keys this window kept
    // meanwhile: under X the holder had the keyboard until this window took
    // it, so all of them come first; on Wayland the dialog may have had the
    // keyboard for a moment before the holder's surface took it, and its
    // keys typed then come before. Both carry the compositor's clock.
    std::vector<GdkEvent*> kept;
    kept.swap(m_typedAhead);
    m_typedAhead = m_gapKeys.merge(std::move(keys), std::move(kept), entry);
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

} // namespace ui
