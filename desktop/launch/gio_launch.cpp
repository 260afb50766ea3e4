// Launching through GIO: an address or a file with the desktop's default
// handler, or a desktop entry with a URL. Each launch is asynchronous and
// waited for, with a bound, while the program's own events go on.
#include "desktop/glib_ptr.h"
#include "desktop/launch/gio_launch.h"
#include "desktop/launch/launch.h"
#include "desktop/launch/launch_environment.h"
#include "desktop/launch/launch_testing.h"
#include "desktop/launch/launch_wait.h"

#include <gio/gio.h>

#include <cerrno>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace desktop::launch {

namespace {

// What one launch learns from GIO. Shared by the wait and GIO's callback
// (a reference each): the wait may stop at its own deadline while GIO still
// holds the callback, which then lands here and not in a finished frame.
struct launch_wait {
    gint refs = 1;
    bool done = false;
    gboolean ok = FALSE;
    GError* error = nullptr;
    bool timed_out = false; // no answer within the bound
    bool given_up = false; // the answer was no longer wanted
    bool abandoned = false; // cancelled, and GIO did not report in the grace
};

launch_wait* launch_wait_new()
{
    return new launch_wait;
}

void launch_wait_unref(launch_wait* wait)
{
    if (--wait->refs > 0)
        return;
    g_clear_error(&wait->error);
    delete wait;
}

struct launch_wait_unref_deleter {
    void operator()(launch_wait* wait) const { launch_wait_unref(wait); }
};
using launch_wait_ptr = std::unique_ptr<launch_wait, launch_wait_unref_deleter>;

launch_wait_hooks& hooks()
{
    static launch_wait_hooks installed;
    return installed;
}

// Launches held unanswered for tests (see launch_testing.h), each with the
// reference GIO's callback would have held.
bool holding_launches = false;
std::vector<launch_wait*>& held_launches()
{
    static std::vector<launch_wait*> held;
    return held;
}

// GIO's answer, whenever it comes; drops the callback's reference. An
// answer after the wait was abandoned is only cleaned up.
void answer(launch_wait* wait, gboolean ok, GError* error)
{
    if (wait->abandoned || wait->done) {
        if (error)
            g_error_free(error);
    } else {
        wait->ok = ok;
        wait->error = error;
        wait->done = true;
    }
    launch_wait_unref(wait);
}

void on_launched(GObject*, GAsyncResult* result, gpointer data)
{
    GError* error = nullptr;
    const gboolean ok = g_app_info_launch_default_for_uri_finish(result, &error);
    answer(static_cast<launch_wait*>(data), ok, error);
}

// How long GIO gets to report after the launch was cancelled; a launch that
// has not reported by then is left behind.
constexpr gint64 cancel_grace_us = 2 * G_USEC_PER_SEC;

struct wait_watch {
    launch_wait* wait;
    GCancellable* cancellable;
    gint64 deadline;
    gint64 cancelled_at = 0;
};

// Looks at the wait a few times a second: past the bound, or once the user
// has given up, the launch is cancelled; if GIO does not report soon after,
// the wait ends on its own.
gboolean watch_wait(gpointer data)
{
    auto* watch = static_cast<wait_watch*>(data);
    launch_wait& wait = *watch->wait;
    if (wait.done)
        return G_SOURCE_CONTINUE;
    const gint64 now = g_get_monotonic_time();
    if (watch->cancelled_at != 0) {
        if (now >= watch->cancelled_at + cancel_grace_us)
            wait.abandoned = true;
        return G_SOURCE_CONTINUE;
    }
    if (hooks().given_up && hooks().given_up())
        wait.given_up = true;
    else if (now >= watch->deadline)
        wait.timed_out = true;
    else
        return G_SOURCE_CONTINUE;
    watch->cancelled_at = now;
    g_cancellable_cancel(watch->cancellable);
    return G_SOURCE_CONTINUE;
}

// Starts an asynchronous launch that reports to wait, and waits for the
// report with the program's main context running, so that its windows keep
// repainting; the window layer shows the wait meanwhile. The wait is bounded
// by its own clock: a handler that does not answer is cancelled, and if GIO
// does not report the cancellation either, the wait ends without it. start
// is given the callback's reference to the wait.
template <class Start>
void wait_for_launch(launch_wait& wait, Start start)
{
    GCancellable* cancellable = g_cancellable_new();
    wait_watch watch{&wait, cancellable, g_get_monotonic_time() + static_cast<gint64>(launch_wait_bound_ms) * 1000};
    const launch_wait_hooks shown = hooks();
    if (shown.begin)
        shown.begin();
    const guint watcher = g_timeout_add(100, watch_wait, &watch);
    ++wait.refs;
    if (holding_launches)
        held_launches().push_back(&wait);
    else
        start(cancellable, &wait);
    while (!wait.done && !wait.abandoned)
        g_main_context_iteration(nullptr, TRUE);
    g_source_remove(watcher);
    if (shown.end)
        shown.end();
    g_object_unref(cancellable);
}

// How a launch that did not succeed failed; takes GIO's error from wait.
failure launch_error(launch_wait& wait, const char* step)
{
    failure result;
    result.step = step;
    if (wait.timed_out) {
        result.why = failure::kind::timed_out;
    } else if (wait.given_up) {
        result.why = failure::kind::given_up;
    } else {
        result.why = failure::kind::gerror;
        result.error.reset(wait.error);
        wait.error = nullptr;
    }
    g_clear_error(&wait.error);
    return result;
}

void on_entry_launched(GObject* app, GAsyncResult* result, gpointer data)
{
    GError* error = nullptr;
    const gboolean ok = g_app_info_launch_uris_finish(G_APP_INFO(app), result, &error);
    answer(static_cast<launch_wait*>(data), ok, error);
}

// The context of a launch through GIO: null (GIO's own) unless this process
// changed variables for itself that the launched program is to get as they
// were (launch_environment.h).
desktop::g_object_ptr<GAppLaunchContext> launch_context()
{
    const std::vector<launched_variable> variables = launched_environment();
    if (variables.empty())
        return nullptr;
    desktop::g_object_ptr<GAppLaunchContext> context(g_app_launch_context_new());
    for (const launched_variable& v : variables) {
        if (v.set)
            g_app_launch_context_setenv(context.get(), v.name.c_str(), v.value.c_str());
        else
            g_app_launch_context_unsetenv(context.get(), v.name.c_str());
    }
    return context;
}

} // namespace

// Opens the URI with the desktop's default handler and waits for GIO to say
// whether that worked; a handler started over D-Bus is therefore fully
// launched before the caller (which may exit at once) regains control.
failure open_uri(const std::string& uri)
{
    const launch_wait_ptr wait(launch_wait_new());
    const auto context = launch_context();
    wait_for_launch(*wait, [&](GCancellable* cancellable, launch_wait* data) {
        g_app_info_launch_default_for_uri_async(uri.c_str(), context.get(), cancellable, on_launched, data);
    });

    if (wait->ok && wait->done)
        return {};
    return launch_error(*wait, "the default handler did not open the address");
}

failure open_path(const std::string& path)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        failure result;
        result.why = failure::kind::os;
        result.os_error = errno;
        result.step = "no such file";
        return result;
    }
    const desktop::g_object_ptr<GFile> file(g_file_new_for_path(path.c_str()));
    const desktop::gchar_ptr uri(g_file_get_uri(file.get()));
    return open_uri(uri.get());
}

failure launch_with_url(GAppInfo* app, const std::string& url, const char* step)
{
    return launch_with_urls(app, {url}, step);
}

failure launch_with_urls(GAppInfo* app, const std::vector<std::string>& urls, const char* step)
{
    std::vector<GList> links(urls.size());
    for (std::size_t i = 0; i < urls.size(); ++i) {
        links[i].data = const_cast<char*>(urls[i].c_str());
        links[i].prev = i > 0 ? &links[i - 1] : nullptr;
        links[i].next = i + 1 < urls.size() ? &links[i + 1] : nullptr;
    }
    GList* uris = links.empty() ? nullptr : links.data();
    // Waited for as in open_uri: an entry started over D-Bus must be fully
    // launched before the caller, which may exit at once, goes on.
    const launch_wait_ptr wait(launch_wait_new());
    const auto context = launch_context();
    wait_for_launch(*wait, [&](GCancellable* cancellable, launch_wait* data) {
        g_app_info_launch_uris_async(app, uris, context.get(), cancellable, on_entry_launched, data);
    });
    if (!wait->ok || !wait->done)
        return launch_error(*wait, step);
    return {};
}

} // namespace desktop::launch

using namespace desktop::launch;

void desktop::launch::set_launch_wait_hooks(const launch_wait_hooks& installed)
{
    hooks() = installed;
}

void desktop::launch::testing::hold_launches(bool on)
{
    holding_launches = on;
}

unsigned desktop::launch::testing::answer_held_launches()
{
    std::vector<launch_wait*> held;
    held.swap(held_launches());
    for (launch_wait* wait : held)
        answer(wait, FALSE, g_error_new_literal(G_IO_ERROR, G_IO_ERROR_CANCELLED, "held for a test"));
    return static_cast<unsigned>(held.size());
}
