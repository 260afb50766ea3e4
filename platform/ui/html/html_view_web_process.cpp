// The web processes behind the views: the one a resident host's dialogs
// share, and what a dialog does when its own has gone.
#include "html/html_view.h"
#include "html/html_view_parts.h"
#include "win/resident_host.h"
#include "win/window_object.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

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
    // The process's own memory (Private_Dirty, KiB) when first looked at,
    // and the process looked at (0: not yet).
    pid_t pid = 0;
    long baseline_kib = 0;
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

// A shared web process keeps some memory of every page it has shown and
// never gives it back; past this much over its figure after its first
// dialog it is replaced (see retire_grown_process).
constexpr long process_budget_kib = 10 * 1024;

// The newest WebKitWebProcess started by this process: the host starts no
// other web process than the shared one, which is the newest after a
// replacement.
pid_t newest_web_process()
{
    DIR* proc = opendir("/proc");
    if (!proc)
        return 0;
    const pid_t self = getpid();
    pid_t newest = 0;
    unsigned long long newest_start = 0;
    while (dirent* entry = readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end)
            continue;
        char path[64];
        std::snprintf(path, sizeof path, "/proc/%ld/stat", pid);
        std::FILE* f = std::fopen(path, "re");
        if (!f)
            continue;
        char stat[1024];
        const std::size_t n = std::fread(stat, 1, sizeof stat - 1, f);
        std::fclose(f);
        stat[n] = '\0';
        // pid (comm) state ppid ... with the start time the 22nd field; the
        // name is cut to 15 characters.
        const char* open = std::strchr(stat, '(');
        const char* close = std::strrchr(stat, ')');
        if (!open || !close || std::strncmp(open + 1, "WebKitWebProces", 15) != 0)
            continue;
        // The fields after the name, by number from the state (3rd) on.
        const char* field[20] = {};
        int count = 0;
        for (const char* c = close + 1; *c && count < 20; ++c)
            if (*c == ' ' && c[1] && c[1] != ' ')
                field[count++] = c + 1;
        if (count < 20 || *field[0] == 'Z' || std::strtol(field[1], nullptr, 10) != self)
            continue;
        const unsigned long long start = std::strtoull(field[19], nullptr, 10);
        if (!newest || start >= newest_start) {
            newest = static_cast<pid_t>(pid);
            newest_start = start;
        }
    }
    closedir(proc);
    return newest;
}

// A process's Private_Dirty in KiB, or -1.
long private_dirty_kib(pid_t pid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%ld/smaps_rollup", static_cast<long>(pid));
    std::FILE* f = std::fopen(path, "re");
    if (!f)
        return -1;
    long kib = -1;
    char line[256];
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "Private_Dirty: %ld kB", &kib) == 1)
            break;
    std::fclose(f);
    return kib;
}

// Whether the shared process has grown past its budget. Looked at only as a
// dialog's view is made, in the idle time after the last dialog went, when
// no page but the anchor's lives in it.
bool shared_process_grown(process_anchor& anchor)
{
    // The anchor's process is found once, the first time it is looked at;
    // a new anchor, made when its process died or was let go, looks again.
    if (!anchor.pid) {
        const pid_t pid = newest_web_process();
        const long kib = pid ? private_dirty_kib(pid) : -1;
        if (kib >= 0) {
            anchor.pid = pid;
            anchor.baseline_kib = kib;
        }
        return false;
    }
    const long kib = private_dirty_kib(anchor.pid);
    return kib >= 0 && kib - anchor.baseline_kib > process_budget_kib;
}

// The anchor's view goes, and with it the anchor's hold on its process.
void drop_anchor_view(process_anchor& anchor)
{
    g_signal_handlers_disconnect_by_func(anchor.view, reinterpret_cast<gpointer>(on_anchor_terminated), nullptr);
    gtk_widget_destroy(GTK_WIDGET(anchor.view));
    g_object_unref(anchor.view);
    anchor.view = nullptr;
    anchor.pid = 0;
}

// Lets the grown process go: with the anchor's view gone it has no page
// left and ends, and the next anchor starts a fresh one, on which the next
// dialog is prepared before anyone asks for it.
void retire_grown_process(process_anchor& anchor)
{
    g_debug("the resident host's web process %ld grew to %ld KiB private (from %ld); the next dialog starts another",
            static_cast<long>(anchor.pid), private_dirty_kib(anchor.pid), anchor.baseline_kib);
    drop_anchor_view(anchor);
}

} // namespace

WebKitWebView* shared_process_view(bool* fresh)
{
    *fresh = true;
    if (!resident_host())
        return nullptr;
    process_anchor& anchor = anchor_state();
    if (anchor.view && anchor.dead)
        drop_anchor_view(anchor);
    anchor.dead = false;
    if (anchor.view && shared_process_grown(anchor))
        retire_grown_process(anchor);
    *fresh = !anchor.view;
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
    // Whatever ended it, the page comes again in a process of its own.
    self->m_freshProcess = true;
    self->take_back_keys_sent();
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
