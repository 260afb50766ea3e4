// The web view behind CDHtmlDialog and the page objects it hands out
// (private to platform/ui).
#pragma once

#include <afxdhtml.h>

#include "html/form_completion.h"
#include "html/html_objects.h"
#include "desktop/file_stamp.h"
#include "desktop/keys/orphan_keys.h"

#include <webkit2/webkit2.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ui {

struct window;
class html_view;

// The questions a view puts to its page to tell that it still answers
// (html_view_answers.cpp); shared with the answers still to come.
struct page_answers {
    html_view* view; // null once the view has gone
    unsigned asked = 0; // the last question's number
    gint64 asked_at = 0; // when it went, while unanswered (0: none)
};

class html_view {
public:
    explicit html_view(CDHtmlDialog* dialog);
    ~html_view();

    // Makes the view in the dialog's client area; false when it cannot. The
    // web engine itself is started once the window has first been drawn (a
    // navigation asked for before waits for it), so that the window shows
    // without waiting for the engine.
    bool create(GtkWidget* client);
    // False when there is no view to navigate (it is gone).
    bool navigate(const std::wstring& target);
    IWebBrowser2* browser() const { return m_browser; }
    void cancel_suggestions()
    {
        if (m_completion)
            m_completion->cancel_suggestions();
    }

private:
    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer);
    static void on_load_changed(WebKitWebView*, WebKitLoadEvent, gpointer);
    static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer);
    static void on_destroy(GtkWidget*, gpointer);
    static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer);
    static gboolean on_window_mapped(GtkWidget*, GdkEvent*, gpointer);
    bool make_web_view();
    // A page prepared earlier is loaded again when its file has changed since.
    void reload_if_changed();
    std::wstring reported_url(const char* uri) const;
    // Whether uri is the page last navigated to, with or without a query or
    // fragment.
    bool is_own_page(const char* uri) const;
    // Shows in the view what is wrong with a page that is empty or did not
    // parse (html_view_page_check.cpp); false when the page is sound.
    bool replace_broken_page();
    // Lets each page tell, as its load ends, whether it is sound, so that
    // a sound page need not be asked once it has loaded.
    void hear_page_checks(WebKitUserContentManager* content);
    static gboolean on_page_check(WebKitUserContentManager*, JSCValue*, WebKitScriptMessageReply*, gpointer);
    // Keys (html_view_keys.cpp).
    static gboolean on_window_key(GtkWidget*, GdkEventKey*, gpointer);
    // The page can take keys: those that waited go to it, in order.
    void page_ready();
    // Gives the page the keys that wait, if it is ready and answers.
    void deliver_typed_ahead();
    // A key the view passes on to the page.
    void key_sent(GdkEvent* event);
    // The page answered question number (answered: without failing).
    void page_answered(unsigned number, bool answered);
    // Its process ended: the keys it may not have taken wait again, first.
    void take_back_keys_sent();
    void forget_keys_sent();
    void drop_typed_ahead();
    // Whether Escape waits here rather than cancelling at once: behind keys
    // typed ahead (so that the keys act in the order typed), or for the list
    // under a field to close; only while the page answers.
    bool takes_escape() const;
    // Whether a start that asked for the window still holds keys typed
    // ahead, before it got the keyboard.
    bool awaiting_typed_ahead() const;
    // Those keys, handed over: merged with what waits already (with the
    // presses rebuilt that went between the holder's Wayland surface and
    // this window); each is then delivered.
    void take_handed_over(std::vector<GdkEvent*> keys, const std::optional<desktop::keys::surface_entry>& entry);
    desktop::keys::gap_keys m_gapKeys;
    // Whether a navigation is the person's (html_view_gesture.cpp).
    static gboolean on_view_input(GtkWidget*, GdkEvent*, gpointer);
    bool person_asked(const window* w, WebKitNavigationAction* action) const;
    // A lost web process (html_view_web_process.cpp).
    static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer);
    // What the person gave the form, for a page loaded again after its web
    // process died (html_view_form_values.cpp).
    void keep_form_values(WebKitUserContentManager* content);
    void hear_engine_clicks(WebKitUserContentManager* content);
    static void on_engine_click(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer);
    static gboolean on_form_value(WebKitUserContentManager*, JSCValue*, WebKitScriptMessageReply*, gpointer);
    static void on_choice_told(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer);
    static void on_process_lost(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer);
    void form_document_committed();
    // Once the dialog has written its members into the page loaded again.
    void give_back_form_values();
    // A page that stops answering (html_view_answers.cpp): watched as the
    // view is made; its web process is replaced.
    void watch_answers();
    // Asks the page from now on while anyone may wait for it (it loads, or
    // the dialog shows).
    void arm_answer_watch();
    // Whether the page takes keys now: loaded, ready and answering.
    bool page_answering() const;
    static gboolean on_answer_tick(gpointer);
    // Puts a question to the page; gives its number.
    unsigned ask_page();
    // Questions put before a document committed are not waited for.
    void answers_document_committed();
    static void on_ping_answered(GObject*, GAsyncResult*, gpointer);
    static void on_responsive_changed(GObject*, GParamSpec*, gpointer);
    static gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog*, gpointer);
    void page_stopped_answering(const char* how);
    // After the web process of a page that stopped answering has ended: the
    // page is loaded once more, in a new one, or explained. True when the
    // ending was this watch's.
    bool after_stopped_page();
    // As the dialog ends: a process left spinning is ended with it, so that
    // the next dialog finds a sound one.
    void end_stuck_process();
    // As a prepared dialog is asked for: a page that has stopped answering
    // is replaced before it shows (the engine would hold the showing a
    // while for its first picture).
    void replace_if_stuck();

    CDHtmlDialog* m_dialog;
    std::shared_ptr<page_link> m_link = std::make_shared<page_link>();
    IWebBrowser2* m_browser = nullptr;
    std::string m_pageUri; // the file: URL made from the last path given to navigate
    std::wstring m_pageText; // that path as given
    desktop::file_stamp m_pageStamp; // that file as it was when it was loaded
    std::string m_ownUri; // the address last given to navigate, as loaded
    std::string m_replacedUri; // the page file's address before the last one given

    // Type-ahead: keys that reach the window before the page can take them
    // (loaded, the dialog's members written, its own focus set) wait here in
    // order, and go to the page once it is ready.
    GtkWidget* m_toplevel = nullptr;
    GtkWidget* m_client = nullptr;
    guint m_startSource = 0; // the engine's start, once the window is drawn
    std::optional<std::wstring> m_pendingTarget; // a navigation asked for before

    std::vector<GdkEvent*> m_typedAhead;
    bool m_listOpen = false; // the list of earlier entries under a field
    // Keys passed on to the page, each until the page answers the question
    // of that number (0: still to be asked).
    std::vector<std::pair<GdkEvent*, unsigned>> m_keysSent;
    guint m_askSource = 0;
    bool m_delivering = false; // a waiting key goes through the window
    bool m_ready = false;
    bool m_failed = false; // the page could not be loaded: nothing waits for it
    gint64 m_inputAt = 0; // when a key or click of the person's last reached the view (monotonic)
    GdkModifierType m_inputModifiers = static_cast<GdkModifierType>(0); // held with that key or click
    unsigned m_relaunches = 0; // web processes lost since the page last loaded
    unsigned m_navigatedAt = 0; // the link's generation when navigate last loaded something
    bool m_loadAsked = false;   // navigate asked for a load whose start has not been reported yet
    unsigned m_soundAt = 0; // the link's generation whose page said it was sound (0: none)
    WebKitUserContentManager* m_content = nullptr; // the view's, while it tells of page checks

    std::unique_ptr<form_completion> m_completion; // with the auto-complete host flag
    // The writes that give each field of the form back what the person gave
    // it (by kind and identifier), and whether the document they were made
    // in was lost with its web process.
    std::vector<std::pair<std::string, std::string>> m_formValues;
    bool m_formLost = false;
    // The values as the page held them at its last answer (before the keys
    // sent since).
    std::vector<std::pair<std::string, std::string>> m_formTaken;

    std::shared_ptr<page_answers> m_answers;
    guint m_answerTick = 0;
    bool m_replacing = false; // the watch ended the web process; its end is still to come
    unsigned m_stoppedTimes = 0; // pages that stopped answering since the page file last changed
    gint64 m_readySince = 0; // when the page last became ready (g_get_monotonic_time)
    bool m_freshProcess = true; // the view's process was started for it, not joined running
};

} // namespace ui
