// The WebKit view behind CDHtmlDialog: making it, loading the page, the
// navigation policy (held while the dialog reads what was submitted), and
// the load events that become the dialog's notifications. Its keys, its Tab
// focus, its web process and the check of a broken page have files of their
// own beside this one (html_view_*.cpp).
#include "html/html_view.h"
#include "html/html_view_parts.h"
#include "gtk/display_backend.h"
#include "desktop/keys/typed_ahead.h"
#include "desktop/page/page_problem.h"
#include "win/key_state.h"
#include "win/resident_host.h"
#include "win/window_object.h"

#include "platform/win32/glib_ptr.h"
#include "platform/win32/wide_text.h"

#include <cstring>
#include <memory>
#include <string>

namespace ui {

namespace {

// Answers a held navigation exactly once; refuses it if nobody did.
struct held_decision {
    WebKitPolicyDecision* decision;
    bool always_refuse; // new windows and other pages
    bool answered = false;

    void answer(bool proceed)
    {
        if (answered)
            return;
        answered = true;
        if (proceed && !always_refuse) {
            webkit_policy_decision_use(decision);
            return;
        }
        if (!always_refuse) // those are refused by design, not by failure
            g_debug("a held navigation is refused: its dialog ended or went away before letting it go on");
        webkit_policy_decision_ignore(decision);
    }
    ~held_decision()
    {
        answer(false);
        g_object_unref(decision);
    }
};

} // namespace

html_view::html_view(CDHtmlDialog* dialog) : m_dialog(dialog) {}

html_view::~html_view()
{
    if (window* w = from_handle(m_dialog->m_hWnd)) {
        on_held_showing(w, nullptr);
        w->on_end_dialog = nullptr;
        w->content_takes_escape = nullptr;
    }
    if (m_answerTick)
        g_source_remove(m_answerTick);
    if (m_answers)
        m_answers->view = nullptr;
    if (m_startSource)
        g_source_remove(m_startSource);
    if (m_toplevel) {
        desktop::keys::on_typed_ahead(m_toplevel, nullptr);
        g_signal_handlers_disconnect_by_data(m_toplevel, this);
        g_object_unref(m_toplevel);
    }
    for (GdkEvent* event : m_typedAhead)
        gdk_event_free(event);
    for (auto& sent : m_keysSent)
        gdk_event_free(sent.first);
    if (m_askSource)
        g_source_remove(m_askSource);
    if (m_link->view) {
        g_signal_handlers_disconnect_by_data(m_link->view, this);
        m_link->view = nullptr;
    }
    if (m_content) {
        g_signal_handlers_disconnect_by_data(m_content, this);
        g_object_unref(m_content);
    }
    if (m_browser) {
        detach_browser_object(m_browser);
        m_browser->Release();
    }
}

bool html_view::create(GtkWidget* client)
{
    m_client = client;
    m_browser = make_browser_object(m_link, this);
    // Only a dialog that ended accepted (the search launched) searched what
    // its form sent.
    if (window* w = from_handle(m_dialog->m_hWnd)) {
        w->on_end_dialog = [this](int result) {
            if (m_completion)
                m_completion->settle_submission(result == IDOK);
            end_stuck_process();
        };
        w->content_takes_escape = [this] { return takes_escape(); };
    }

    // Keys reach the window first; until the page is ready they wait (see
    // on_window_key). Before the window's own handlers, so none of them
    // acts on a key out of its turn.
    GtkWidget* top = gtk_widget_get_toplevel(client);
    if (!GTK_IS_WINDOW(top))
        return make_web_view();
    m_toplevel = GTK_WIDGET(g_object_ref(top));
    g_signal_connect(m_toplevel, "key-press-event", G_CALLBACK(on_window_key), this);
    g_signal_connect(m_toplevel, "key-release-event", G_CALLBACK(on_window_key), this);
    desktop::keys::on_typed_ahead(m_toplevel, [this](std::vector<GdkEvent*> keys,
                                                      std::optional<desktop::keys::surface_entry> entry) {
        take_handed_over(std::move(keys), entry);
    });
    if (window* w = from_handle(m_dialog->m_hWnd); w && held_hidden(w)) {
        // Prepared while hidden: the page is loaded now, and looked at again
        // when the dialog is asked for.
        on_held_showing(w, [this] {
            reload_if_changed();
            replace_if_stuck();
        });
        return make_web_view();
    }
    if (gtk_widget_get_mapped(m_toplevel))
        return make_web_view();
    // Starting the web engine takes longer than everything else before the
    // window shows; the window shows first, and typing waits for the page.
    g_signal_connect(m_toplevel, "map-event", G_CALLBACK(on_window_mapped), this);
    return true;
}

gboolean html_view::on_window_mapped(GtkWidget*, GdkEvent*, gpointer data)
{
    auto* self = static_cast<html_view*>(data);
    g_signal_handlers_disconnect_by_func(self->m_toplevel, reinterpret_cast<gpointer>(on_window_mapped), self);
    // After the window's first frame has been drawn.
    self->m_startSource = g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, +[](gpointer data) -> gboolean {
        auto* self = static_cast<html_view*>(data);
        self->m_startSource = 0;
        if (!self->make_web_view()) {
            g_debug("the HTML dialog's web view could not be made; the dialog is destroyed");
            note_dialog_failed();
            DestroyWindow(self->m_dialog->m_hWnd);
        }
        return G_SOURCE_REMOVE;
    }, self, nullptr);
    return FALSE;
}

bool html_view::make_web_view()
{
    if (m_link->view)
        return true;
    GtkWidget* client = m_client;
    ui::ensure_font_resolution();
    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    g_object_set(settings, "enable-plugins", FALSE, nullptr);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    // A dialog's page is a small form: compositing it on the GPU buys nothing,
    // and setting up GL in the web process makes the page appear markedly
    // later and costs memory (see bench/).
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    if (m_dialog->m_dwHostFlags & DOCHOSTUIFLAG_SCROLL_NO) {
        // No scroll bars while the page fits; a page taller or wider than
        // the dialog scrolls rather than hiding what does not fit (its
        // Search button, say).
        WebKitUserStyleSheet* sheet = webkit_user_style_sheet_new(
            "html { overflow: auto !important; } body { overflow: visible !important; }",
            WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
            WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
        webkit_user_content_manager_add_style_sheet(content, sheet);
        webkit_user_style_sheet_unref(sheet);
    }
    if (m_dialog->m_dwHostFlags & DOCHOSTUIFLAG_ENABLE_FORMS_AUTOCOMPLETE) {
        const std::string history = form_history_file();
        if (!history.empty()) {
            m_completion = std::make_unique<form_completion>(content, history);
            // While the list of earlier entries is open, Escape closes the
            // list, not the dialog.
            m_completion->on_list_open = [this](bool open) { m_listOpen = open; };
            m_completion->suggestion_address = [this](const std::string& field, const std::string& text) {
                CString url;
                if (!m_dialog->GetSuggestionUrl(win32::utf8_to_wide(field).c_str(),
                                                win32::utf8_to_wide(text).c_str(), url))
                    return std::string();
                return win32::wide_to_utf8(url.GetString());
            };
        }
    }
    follow_theme_colours(content, client);
    hear_page_checks(content);
    keep_form_values(content);
    hear_engine_clicks(content);
    WebKitWebView* related = shared_process_view(&m_freshProcess);
    watch_key_bindings_children();
    // A related view shares the context of the view it is related to (the
    // host's, made in the page context); WebKit refuses to be given both.
    GtkWidget* view = related ? GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "settings", settings,
                                                        "user-content-manager", content, "related-view", related,
                                                        nullptr))
                              : GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "settings", settings,
                                                        "user-content-manager", content, "web-context",
                                                        page_context(), nullptr));
    g_object_unref(settings);
    g_object_unref(content);
    if (!view)
        return false;
    release_key_bindings_child_with(view);
    // The view sits directly in the client area: no frame (no 3-D border).
    gtk_box_pack_start(GTK_BOX(client), view, TRUE, TRUE, 0);
    gtk_widget_show(view);
    gtk_widget_grab_focus(view);

    m_link->view = WEBKIT_WEB_VIEW(view);
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), this);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), this);
    g_signal_connect(view, "load-failed", G_CALLBACK(on_load_failed), this);
    g_signal_connect(view, "create", G_CALLBACK(on_create), this);
    g_signal_connect(view, "destroy", G_CALLBACK(on_destroy), this);
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
    g_signal_connect(view, "event", G_CALLBACK(on_view_input), this);
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_process_lost), this);
    watch_answers();
    connect_tab_focus(view);
    if (m_pendingTarget) {
        const std::wstring target = *m_pendingTarget;
        m_pendingTarget.reset();
        navigate(target);
    }
    return true;
}

bool html_view::navigate(const std::wstring& target)
{
    if (!m_link->view) {
        if (!m_startSource && !(m_toplevel && !gtk_widget_get_mapped(m_toplevel)))
            return false; // the view is gone
        m_pendingTarget = target; // the view comes once the window shows
        return true;
    }
    const std::string text = win32::wide_to_utf8(target);
    std::string uri;
    const win32::gchar_ptr scheme(g_uri_parse_scheme(text.c_str()));
    if (scheme && std::strlen(scheme.get()) > 1) {
        uri = text;
    } else {
        const win32::gchar_ptr absolute(g_canonicalize_filename(text.c_str(), nullptr));
        const win32::gchar_ptr file_uri(g_filename_to_uri(absolute.get(), nullptr, nullptr));
        uri = file_uri ? file_uri.get() : "";
        if (!m_pageUri.empty() && m_pageUri != uri)
            m_replacedUri = m_pageUri;
        m_pageUri = uri;
        m_pageText = target;
        m_pageStamp = desktop::stamp_of(absolute.get());
    }
    m_ownUri = uri;
    m_failed = false;
    m_navigatedAt = m_link->generation;
    if (!uri.empty()) {
        // Keys typed from now on belong to the coming document, not only
        // from the moment its load is reported.
        m_ready = false;
        m_loadAsked = true;
        webkit_web_view_load_uri(m_link->view, uri.c_str());
        arm_answer_watch();
    }
    return true;
}

void html_view::reload_if_changed()
{
    if (m_pageUri.empty())
        return;
    const win32::gchar_ptr path(g_filename_from_uri(m_pageUri.c_str(), nullptr, nullptr));
    // A navigation that neither committed a document nor is loading any more
    // lost its web process without the view telling (a process that died as
    // the view was made): the page is loaded again. (A committed document may
    // still be in the dialog's hands, not ready yet; a process that dies
    // under it is reported.)
    const bool stalled = m_link->view && !m_failed && m_link->generation == m_navigatedAt &&
                         !webkit_web_view_is_loading(m_link->view);
    if (!stalled && (!path || !desktop::changed_since(path.get(), m_pageStamp)))
        return;
    if (stalled)
        g_debug("the prepared dialog's page is neither ready nor loading; it is loaded again");
    // A page changed since it stopped answering gets its chance again.
    m_stoppedTimes = 0;
    // Keys typed from now on wait for the new page, not only from the
    // moment its load is reported.
    m_ready = false;
    navigate(m_pageText);
}

namespace {

// The address without its query and fragment.
std::string document_address(const char* uri)
{
    std::string address = uri ? uri : "";
    const std::size_t cut = address.find_first_of("?#");
    if (cut != std::string::npos)
        address.resize(cut);
    return address;
}

} // namespace

bool html_view::is_own_page(const char* uri) const
{
    const std::string address = document_address(uri), own = document_address(m_ownUri.c_str());
    if (own.empty())
        return false;
    if (address == own)
        return true;
    // The same file may be written with its characters escaped differently.
    const win32::gchar_ptr file(g_filename_from_uri(address.c_str(), nullptr, nullptr));
    const win32::gchar_ptr own_file(g_filename_from_uri(own.c_str(), nullptr, nullptr));
    return file && own_file && std::strcmp(file.get(), own_file.get()) == 0;
}

std::wstring html_view::reported_url(const char* uri) const
{
    if (uri && !m_pageUri.empty() && m_pageUri == uri)
        return m_pageText;
    return uri ? win32::utf8_to_wide(uri) : std::wstring();
}

gboolean html_view::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer data)
{
    auto* self = static_cast<html_view*>(data);
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
        return FALSE;
    const bool new_window = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    WebKitURIRequest* request = action ? webkit_navigation_action_get_request(action) : nullptr;
    const char* uri = request ? webkit_uri_request_get_uri(request) : "";
    // A page this view was told to load and then told to leave for another
    // before it came (the dialog chose a different page as it showed) is no
    // navigation of the page's: it is dropped unseen.
    if (!new_window && action && uri && !self->m_replacedUri.empty() && self->m_replacedUri == uri &&
        !self->is_own_page(uri) && webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_OTHER) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    const std::wstring url = self->reported_url(uri);
    // The view never leaves its page: a navigation anywhere else (a form
    // whose action is another address, a script's new location, a new
    // window) is seen by the dialog and refused, so that the form stays with
    // what was typed. The page's own submission, to its own address with the
    // form in the query, goes on once the dialog's tick has read the form.
    const bool refused = new_window || !self->is_own_page(uri);

    CDHtmlDialog* dialog = self->m_dialog;
    const HWND hwnd = dialog->m_hWnd;
    window* w = from_handle(hwnd);
    if (!w)
        return FALSE;
    // Only the person starts a search: what would start one (anything but
    // loading the page itself) is refused unseen unless it follows their
    // key or click in the shown dialog. The page stays as it is.
    const bool launches = new_window || !uri || !self->is_own_page(uri) || std::strpbrk(uri, "?#");
    if (launches && !self->person_asked(w, action)) {
        g_debug("a navigation the person did not ask for is refused; nothing is searched");
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }

    // If the dialog arms a timer while it looks at a navigation that goes
    // on, the navigation waits for that tick: the tick reads the page as
    // submitted. A refused one is answered at once, which leaves the page as
    // it is for the tick.
    g_object_ref(decision);
    std::shared_ptr<held_decision> hold(new held_decision{decision, refused});
    hold_offer offer(hwnd, [hold](bool proceed) { hold->answer(proceed); });

    IDispatch* browser = self->m_browser;
    browser->AddRef();
    // The dialog lets go of its document as the navigation begins; one the
    // view refuses leaves that document where it was, and the dialog keeps
    // it (a page's script that sets its location at load would otherwise
    // leave the dialog without the form it goes on showing).
    const CComPtr<IHTMLDocument2> document = dialog->m_spHtmlDoc;
    {
        // The keys held with the Enter or click that sent the form.
        const guint modifiers = (action ? webkit_navigation_action_get_modifiers(action) : 0) |
                                (launches ? static_cast<guint>(self->m_inputModifiers) : 0);
        const key_state_scope keys(static_cast<GdkModifierType>(modifiers));
        dialog->OnBeforeNavigate(browser, url.c_str());
    }
    if (refused && !dialog->m_spHtmlDoc)
        dialog->m_spHtmlDoc = document;
    browser->Release();

    const bool held = offer.withdraw();
    if (refused || !(held || hold->answered))
        hold->answer(!refused); // refused at once: the page stays as it is
    return TRUE; // otherwise held by a timer, or already answered
}

void html_view::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data)
{
    auto* self = static_cast<html_view*>(data);
    // A dialog on its way out takes no more documents.
    window* w = from_handle(self->m_dialog->m_hWnd);
    if (!w || w->destroying || w->ending)
        return;
    if (event == WEBKIT_LOAD_STARTED) {
        // What is typed from here on belongs to the coming document, after
        // the dialog has written its members into it.
        self->m_loadAsked = false;
        self->m_ready = false;
        self->arm_answer_watch();
        return;
    }
    // The end of a load the view was told to leave (the page loaded again as
    // the dialog shows) comes before the new one starts: that document is
    // no page of the dialog's. Taken for one, it would make the page ready
    // to type into while it goes, have the dialog write into it, or be
    // taken for broken, in the middle of the page coming in its place.
    if (event == WEBKIT_LOAD_FINISHED && self->m_loadAsked && !self->m_failed) {
        g_debug("the end of a load left for another is passed over");
        return;
    }
    if (event == WEBKIT_LOAD_COMMITTED)
        self->m_listOpen = false; // the old document's list went with it
    const char* uri = webkit_web_view_get_uri(view);
    const std::wstring url = self->reported_url(uri);
    const std::shared_ptr<page_link> link = self->m_link;
    const unsigned stopped = self->m_stoppedTimes;
    IDispatch* browser = self->m_browser;
    browser->AddRef();
    if (event == WEBKIT_LOAD_COMMITTED) {
        ++link->generation;
        self->answers_document_committed();
        self->form_document_committed();
        self->m_dialog->OnNavigateComplete(browser, url.c_str());
    } else if (event == WEBKIT_LOAD_FINISHED) {
        // The engine's error page for a page that failed to load, and a
        // page that loaded but is broken, are no dialog: the dialog is not
        // told of them, and nothing waits for the broken one.
        if (!self->m_failed && self->replace_broken_page()) {
            browser->Release();
            return;
        }
        if (!self->m_failed) {
            self->m_relaunches = 0;
            note_dialog_loaded();
            const unsigned long unanswered = link->unanswered_reads;
            self->m_dialog->OnDocumentComplete(browser, url.c_str());
            // What the dialog read of its page as it completed went
            // unanswered (a machine too busy, or a page stuck since its
            // load): it made nothing of the page, so the page is loaded
            // again, in a process of its own, as a stopped one is.
            if (link->view && link->unanswered_reads != unanswered)
                self->page_stopped_answering("gave the dialog no answer as it completed");
            if (link->view)
                self->give_back_form_values();
        }
    }
    browser->Release();
    // The dialog may have ended while it handled the document, or the page
    // stopped answering meanwhile and is being loaded again.
    if (event == WEBKIT_LOAD_FINISHED && link->view && !self->m_replacing && self->m_stoppedTimes == stopped)
        self->page_ready();
}

gboolean html_view::on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* failing_uri, GError* error, gpointer data)
{
    // A load that was cancelled or refused leaves the page as it was; one
    // that failed leaves no page to type into.
    if (error && (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
                  error->domain == WEBKIT_POLICY_ERROR))
        return FALSE;
    auto* self = static_cast<html_view*>(data);
    // The failure of a page given up for another one (the dialog chose a
    // different page while the first was loading) says nothing of the page
    // that is coming.
    if (failing_uri && !self->m_ownUri.empty() && !self->is_own_page(failing_uri))
        return FALSE;
    self->m_failed = true;
    self->drop_typed_ahead();
    // A page file that is not there is told in our words, by the file to put
    // back (not the link to it) and how.
    const std::string file = self->m_pageText.empty() ? std::string() : win32::wide_to_utf8(self->m_pageText);
    if (!file.empty() && !g_file_test(file.c_str(), G_FILE_TEST_EXISTS)) {
        const std::string text =
            desktop::page::missing_page_text(desktop::page::file_behind_links(file), ZEMBRA_REINSTALL_COMMAND);
        const win32::gchar_ptr escaped(g_markup_escape_text(text.c_str(), -1));
        const std::string html = std::string("<html><body style=\"margin:12px;font:13px sans-serif;"
                                             "white-space:pre-wrap;overflow-wrap:anywhere;color:#000;"
                                             "background:#fff\">") +
                                 escaped.get() + "</body></html>";
        webkit_web_view_load_alternate_html(self->m_link->view, html.c_str(), failing_uri, nullptr);
        return TRUE;
    }
    return FALSE; // the view shows its error page
}

GtkWidget* html_view::on_create(WebKitWebView*, WebKitNavigationAction*, gpointer)
{
    return nullptr; // the page opens no windows
}

void html_view::on_destroy(GtkWidget*, gpointer data)
{
    auto* self = static_cast<html_view*>(data);
    self->m_link->view = nullptr;
}

} // namespace ui
