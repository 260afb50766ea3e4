// A page that stops answering: a script of the page's that runs without end
// (a loop in its head, in a timer or in a key handler) holds the web process
// it runs in, and with it every view of that process: in a resident host,
// every dialog to come. The engine tells when it notices (after input it
// sent went unanswered); the view also asks the page itself, while anyone
// may be waiting for it. Either way the process is ended and the page loaded
// once more in a new one; a page that stops answering again is explained
// instead. The page's alert, confirm and prompt are refused, so that no page
// waits on a box of its own.
#include "html/html_view.h"
#include "html/html_view_parts.h"
#include "win/resident_host.h"
#include "win/window_object.h"
#include "desktop/page/page_problem.h"

#include "platform/win32/wide_text.h"

#include <string>

namespace ui {

namespace {

constexpr guint ping_every_ms = 500;
// A question unanswered this long: keys no longer go to the page, they wait.
constexpr gint64 not_answering_after_us = 1000 * 1000;
// And this long, by the page's silence alone, the page's process is ended
// (the engine's own report ends it at once). Silence counts only from the
// current document's commit: a question put to a process still starting
// waits behind its start, which on a loaded machine takes seconds. A page
// ready and idle answers within milliseconds; one still being laid out in a
// new process (fonts read, code paged in) may take seconds under load.
constexpr gint64 stopped_after_us = 3000 * 1000;
constexpr gint64 stopped_while_loading_us = 6000 * 1000;
// Before the view's first document, in a host's process that ran already
// (it may be stuck in another view's page).
constexpr gint64 stopped_before_document_us = 5000 * 1000;
// How long a hidden dialog's page is still asked after it became ready: a
// timer it set at load spins soon after, and no one else would notice.
constexpr gint64 watch_hidden_ready_us = 10 * 1000 * 1000;

// One question put to the page, and who hears its answer.
struct question {
    std::shared_ptr<page_answers> state;
    unsigned number;
};

std::string html_escaped(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += c;
        }
    }
    return out;
}

} // namespace

void html_view::watch_answers()
{
    m_answers = std::make_shared<page_answers>(page_answers{this});
    g_signal_connect(m_link->view, "notify::is-web-process-responsive", G_CALLBACK(on_responsive_changed), this);
    g_signal_connect(m_link->view, "script-dialog", G_CALLBACK(on_script_dialog), this);
    arm_answer_watch();
}

void html_view::arm_answer_watch()
{
    if (!m_answerTick && m_answers)
        m_answerTick = g_timeout_add(ping_every_ms, on_answer_tick, this);
}

bool html_view::page_answering() const
{
    if (!m_ready || m_failed || m_replacing || !m_link->view ||
        !webkit_web_view_get_is_web_process_responsive(m_link->view))
        return false;
    return !m_answers || !m_answers->asked_at || g_get_monotonic_time() - m_answers->asked_at < not_answering_after_us;
}

gboolean html_view::on_answer_tick(gpointer data)
{
    auto* self = static_cast<html_view*>(data);
    WebKitWebView* view = self->m_link->view;
    if (!view) {
        self->m_answerTick = 0;
        return G_SOURCE_REMOVE;
    }
    page_answers& state = *self->m_answers;
    const gint64 now = g_get_monotonic_time();
    const bool documented = self->m_link->generation != 0;
    const gint64 bound = self->m_ready ? stopped_after_us
                         : documented  ? stopped_while_loading_us
                                       : stopped_before_document_us;
    if (state.asked_at && now - state.asked_at >= bound) {
        self->page_stopped_answering("gave no answer");
        return G_SOURCE_CONTINUE;
    }
    // Asked while someone may wait for the page: while it is shown, while
    // it loads, and for a while after it became ready. A page in a process
    // just started (a cold dialog's, a host's after its process was
    // replaced, any page loaded again after its process ended) waits for
    // its document: the process is still starting, and nothing else can be
    // stuck in it. A host's views that join a process running already ask
    // at once: it may be stuck in the page of the dialog before.
    const bool shown = self->m_toplevel && gtk_widget_get_mapped(self->m_toplevel);
    const bool loading = !self->m_ready && (documented || (resident_host() && !self->m_freshProcess));
    const bool lately_ready = self->m_ready && now - self->m_readySince < watch_hidden_ready_us;
    if (self->m_failed || self->m_replacing || !(shown || loading || lately_ready)) {
        // Nobody waits: the watch sleeps (a host idles for days) until the
        // page loads again or the dialog shows.
        state.asked_at = 0; // an answer still to come tells nothing
        self->m_answerTick = 0;
        return G_SOURCE_REMOVE;
    }
    if (!state.asked_at)
        self->ask_page();
    return G_SOURCE_CONTINUE;
}

unsigned html_view::ask_page()
{
    page_answers& state = *m_answers;
    // The silence counts from the oldest question still unanswered.
    if (!state.asked_at)
        state.asked_at = g_get_monotonic_time();
    auto* q = new question{m_answers, ++state.asked};
    // In the layer's own world: the page's scripts cannot answer for it.
    webkit_web_view_evaluate_javascript(m_link->view, "0", -1, "zembra", nullptr, nullptr, on_ping_answered, q);
    return q->number;
}

void html_view::answers_document_committed()
{
    // Questions put before this document say nothing of it (they may have
    // waited behind a process's start): it is asked anew.
    if (!m_answers)
        return;
    m_answers->asked_at = 0;
    ++m_answers->asked;
}

void html_view::on_ping_answered(GObject* source, GAsyncResult* result, gpointer data)
{
    auto* q = static_cast<question*>(data);
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
    const bool answered = value != nullptr;
    if (value)
        g_object_unref(value);
    // A failure is an answer too (a document going away, a process ended):
    // a stuck page gives none at all. It only tells nothing of the keys
    // before it.
    g_clear_error(&error);
    html_view* self = q->state->view;
    if (self && q->state->asked == q->number)
        q->state->asked_at = 0;
    if (self)
        self->page_answered(q->number, answered);
    delete q;
}

void html_view::on_responsive_changed(GObject*, GParamSpec*, gpointer data)
{
    auto* self = static_cast<html_view*>(data);
    if (self->m_link->view && !webkit_web_view_get_is_web_process_responsive(self->m_link->view))
        self->page_stopped_answering("was reported unresponsive");
}

gboolean html_view::on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer)
{
    // The page's own boxes would hold its script (and its load) until the
    // person answered them, over a dialog that is for typing a search: each
    // is answered at once as if dismissed. A page may still leave.
    switch (webkit_script_dialog_get_dialog_type(dialog)) {
    case WEBKIT_SCRIPT_DIALOG_CONFIRM:
        webkit_script_dialog_confirm_set_confirmed(dialog, FALSE);
        break;
    case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
        webkit_script_dialog_confirm_set_confirmed(dialog, TRUE);
        break;
    default:
        break;
    }
    g_debug("the page's %s was refused", webkit_script_dialog_get_dialog_type(dialog) == WEBKIT_SCRIPT_DIALOG_ALERT
                                             ? "alert"
                                             : "confirm or prompt");
    return TRUE;
}

void html_view::page_stopped_answering(const char* how)
{
    window* w = from_handle(m_dialog->m_hWnd);
    if (m_replacing || m_failed || !m_link->view || !w || w->destroying || w->ending)
        return;
    g_message("the dialog's page %s; its web process is ended", how);
    m_replacing = true;
    // Keys typed from now on wait for the page in the new process.
    m_ready = false;
    m_answers->asked_at = 0;
    ++m_stoppedTimes;
    webkit_web_view_terminate_web_process(m_link->view);
}

bool html_view::after_stopped_page()
{
    if (!m_replacing)
        return false;
    m_replacing = false;
    m_ready = false;
    if (m_stoppedTimes <= 1 && !m_pageText.empty()) {
        // Keys typed meanwhile wait for the page in its new process.
        m_failed = false;
        navigate(m_pageText);
        return true;
    }
    g_message("the dialog's page stopped answering again; it is explained instead");
    m_failed = true;
    drop_typed_ahead();
    if (!m_link->view)
        return true;
    const std::string file = m_pageText.empty() ? m_ownUri : win32::wide_to_utf8(m_pageText);
    const std::string html =
        "<!DOCTYPE html><html><body style=\"margin:12px;font:13px sans-serif;white-space:pre-wrap;"
        "overflow-wrap:anywhere;color:#000;background:#fff\">" +
        html_escaped(desktop::page::stopped_page_text(file)) + "</body></html>";
    webkit_web_view_load_alternate_html(m_link->view, html.c_str(), m_ownUri.c_str(), nullptr);
    return true;
}

void html_view::end_stuck_process()
{
    if (!m_link->view || m_replacing || m_failed || page_answering())
        return;
    // A page still loading may be stuck in its head, or huge: either way
    // the next dialog would wait for it. (A host's dialogs are prepared:
    // one closed before its page was ready is rare, and costs a process
    // started again in the idle time.)
    g_message("the dialog ends with its page not ready or not answering; its web process is ended with it");
    m_replacing = true;
    webkit_web_view_terminate_web_process(m_link->view);
}

void html_view::replace_if_stuck()
{
    arm_answer_watch();
    if (m_answers && m_answers->asked_at &&
        g_get_monotonic_time() - m_answers->asked_at >= not_answering_after_us)
        page_stopped_answering("gave no answer when the dialog was asked for");
}

} // namespace ui
