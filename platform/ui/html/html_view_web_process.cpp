// The web processes behind the views: the one a resident host's dialogs
// share, and what a dialog does when its own has gone.
#include "html/html_view.h"
#include "html/html_view_parts.h"
#include "win/resident_host.h"
#include "win/window_object.h"

namespace ui {

const char* termination_text(WebKitWebProcessTerminationReason reason)
{
    return reason == WEBKIT_WEB_PROCESS_CRASHED                   ? "crashed"
           : reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "over its memory limit"
                                                                  : "ended";
}

WebKitWebContext* page_context()
{
    // Made once: every view of the process is in it, and the host's dialogs
    // share their web process only within one context.
    static WebKitWebContext* const context = [] {
        // The website data lives in memory only: no web storage, disk
        // cache or HSTS store under the user's folders.
        WebKitWebsiteDataManager* data = webkit_website_data_manager_new_ephemeral();
        // The page is a local file and has no business on the network:
        // every connection it asks for (fetch, images, WebSockets, beacons,
        // prefetches) goes to a proxy that TCP cannot reach, the broadcast
        // address, which the system refuses at once without sending a
        // packet. Launches go through GIO, not through the web engine.
        WebKitNetworkProxySettings* nowhere = webkit_network_proxy_settings_new("http://255.255.255.255:9", nullptr);
        webkit_website_data_manager_set_network_proxy_settings(data, WEBKIT_NETWORK_PROXY_MODE_CUSTOM, nowhere);
        webkit_network_proxy_settings_free(nowhere);
        WebKitWebContext* made = webkit_web_context_new_with_website_data_manager(data);
        g_object_unref(data);
        // One local page and no browsing: no caches to keep.
        webkit_web_context_set_cache_model(made, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
        return made;
    }();
    return context;
}

namespace {

// A resident host's dialogs share one web process, held by a view of the
// host's own that never shows: otherwise each dialog starts a web process of
// its own, and each one discarded leaves behind in this process what WebKit
// kept for it (an IPC thread, descriptors, memory). The next dialog's view
// then also finds its process running. The view is made again when its
// process has died.
struct process_anchor {
    WebKitWebView* view = nullptr;
    bool dead = false;
};

process_anchor& anchor_state()
{
    static process_anchor anchor;
    return anchor;
}

void on_anchor_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer)
{
    g_message("the resident host's web process ended (%s); the next dialog starts another",
              termination_text(reason));
    anchor_state().dead = true;
}

} // namespace

WebKitWebView* shared_process_view()
{
    if (!resident_host())
        return nullptr;
    process_anchor& anchor = anchor_state();
    if (anchor.view && anchor.dead) {
        g_signal_handlers_disconnect_by_func(anchor.view, reinterpret_cast<gpointer>(on_anchor_terminated), nullptr);
        gtk_widget_destroy(GTK_WIDGET(anchor.view));
        g_object_unref(anchor.view);
        anchor.view = nullptr;
    }
    anchor.dead = false;
    if (anchor.view)
        return anchor.view;
    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    g_object_set(settings, "enable-plugins", FALSE, "enable-javascript", FALSE, nullptr);
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    watch_key_bindings_children();
    anchor.view = WEBKIT_WEB_VIEW(g_object_ref_sink(g_object_new(WEBKIT_TYPE_WEB_VIEW, "settings", settings, "web-context",
                                                                     page_context(), nullptr)));
    g_object_unref(settings);
    release_key_bindings_child_with(GTK_WIDGET(anchor.view));
    g_signal_connect(anchor.view, "web-process-terminated", G_CALLBACK(on_anchor_terminated), nullptr);
    // Starts the process the dialogs' views are made to share.
    webkit_web_view_load_uri(anchor.view, "about:blank");
    return anchor.view;
}

namespace {

// Loads of the page in a row that may each lose their web process before
// the dialog gives up on it.
constexpr unsigned max_relaunches = 3;

} // namespace

void html_view::on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data)
{
    auto* self = static_cast<html_view*>(data);
    window* w = from_handle(self->m_dialog->m_hWnd);
    if (!w || w->destroying || w->ending)
        return;
    // Ended here because its page stopped answering (html_view_answers.cpp).
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) {
        self->after_stopped_page();
        return;
    }
    // The document went with the process: the view would stay blank and
    // take no typing. The page is loaded again in a new process; keys typed
    // meanwhile wait for it.
    if (self->m_pageText.empty() || ++self->m_relaunches > max_relaunches) {
        g_warning("the dialog's web process ended %u times in a row; the dialog is closed", self->m_relaunches);
        note_dialog_failed();
        // Not from inside the view's own signal: the view is still in use
        // when this handler returns, and destroying the window frees it.
        HWND dialog = self->m_dialog->m_hWnd;
        g_idle_add_full(G_PRIORITY_DEFAULT, +[](gpointer data) -> gboolean {
            const HWND dialog = static_cast<HWND>(data);
            if (IsWindow(dialog))
                DestroyWindow(dialog);
            return G_SOURCE_REMOVE;
        }, dialog, nullptr);
        return;
    }
    g_message("the dialog's web process ended (%s); its page is loaded again", termination_text(reason));
    self->m_ready = false;
    self->m_failed = false;
    self->navigate(self->m_pageText);
}

} // namespace ui
