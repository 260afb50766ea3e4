/*
 * Fetches suggestions over HTTP without blocking, as a chain of main loop callbacks that pass one
 * job along. fetch checks the address and sends the request, on_sent checks the status and the
 * declared length, and read_more and on_read take turns until the stream ends and read_answer
 * parses the body. Success, failure, timeout and cancellation all end in finish, which frees the
 * job and calls the caller back once.
 */
#include "desktop/suggestions/suggestion_fetch.h"

#include "desktop/suggestions/suggestion_answer.h"

#include <libsoup/soup.h>

#include <utility>

namespace desktop::suggestions {

namespace {

// Made at the first request, never before: someone who has not turned
// suggestions on has no session at all. It lives as long as the process.
SoupSession* session()
{
    static SoupSession* shared = [] {
        SoupSession* made = soup_session_new_with_options("user-agent", "Zembra", "max-conns-per-host", 2, nullptr);
        // Neither a password the person typed somewhere nor one a server
        // asks for: a server that wants one gives no suggestions.
        soup_session_remove_feature_by_type(made, SOUP_TYPE_AUTH_MANAGER);
        // No cookie jar, cache or HSTS store is added: a new session has none.
        return made;
    }();
    return shared;
}

// Owned by whichever callback is pending, and deleted by finish alone. The timer points to it too
// without owning it.
struct job {
    SoupMessage* message = nullptr;
    GCancellable* cancel = nullptr;
    GInputStream* stream = nullptr;
    guint timer = 0;
    // Tells the timer's cancellation from the caller's, since both arrive as the same error.
    bool timed_out = false;
    std::string host;
    std::string body;
    fetched done;
};

// With why null the job succeeded. On failure done gets an empty list, just as for an answer
// without completions; the reason goes only to the debug log.
void finish(job* j, const char* why, std::vector<std::string> entries = {})
{
    // A timer left running would fire with a deleted job.
    if (j->timer)
        g_source_remove(j->timer);
    if (why)
        g_debug("no suggestions from %s: %s", j->host.c_str(), why);
    if (j->stream) {
        // Unread, the connection is not kept.
        g_input_stream_close_async(j->stream, G_PRIORITY_DEFAULT, nullptr,
                                   [](GObject* stream, GAsyncResult* result, gpointer) {
                                       // The job is gone by now, so only the stream is used here;
                                       // its reference is held until the close has ended.
                                       g_input_stream_close_finish(G_INPUT_STREAM(stream), result, nullptr);
                                       g_object_unref(stream);
                                   },
                                   nullptr);
    }
    // What is still needed is taken out before the job is deleted, so done may start another
    // fetch. The cancellable is held until done has returned.
    fetched done = std::move(j->done);
    GCancellable* cancel = j->cancel;
    g_object_unref(j->message);
    delete j;
    done(std::move(entries));
    g_object_unref(cancel);
}

// Takes over error, which may be null, and frees it once its message is copied.
void fail(job* j, GError* error, const char* what)
{
    std::string why;
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED))
        why = j->timed_out ? "no answer within 1.5 s" : "a newer phrase took its place";
    else
        why = std::string(what) + " (" + (error ? error->message : "unknown") + ")";
    if (error)
        g_error_free(error);
    finish(j, why.c_str());
}

void read_more(job* j);

void on_read(GObject* source, GAsyncResult* result, gpointer data)
{
    auto* j = static_cast<job*>(data);
    GError* error = nullptr;
    GBytes* bytes = g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result, &error);
    if (!bytes) {
        fail(j, error, "the answer could not be read");
        return;
    }
    gsize size = 0;
    const auto* chunk = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    // An empty chunk is the end of the stream; null above was an error. Only now is the body whole
    // and fit to parse.
    if (size == 0) {
        g_bytes_unref(bytes);
        answer read = read_answer(j->body);
        if (!read.problem.empty()) {
            finish(j, read.problem.c_str());
            return;
        }
        g_debug("%zu suggestions from %s", read.entries.size(), j->host.c_str());
        finish(j, nullptr, std::move(read.entries));
        return;
    }
    j->body.append(chunk, size);
    g_bytes_unref(bytes);
    // Four full chunks of 16 KiB are exactly the limit and pass; one more byte ends the job. The
    // body thus never outgrows the limit by more than one chunk.
    if (j->body.size() > most_bytes) {
        g_cancellable_cancel(j->cancel);
        finish(j, "the answer is larger than 64 KiB");
        return;
    }
    read_more(j);
}

void read_more(job* j)
{
    g_input_stream_read_bytes_async(j->stream, 16 * 1024, G_PRIORITY_DEFAULT, j->cancel, on_read, j);
}

void on_sent(GObject* source, GAsyncResult* result, gpointer data)
{
    auto* j = static_cast<job*>(data);
    GError* error = nullptr;
    GInputStream* stream = soup_session_send_finish(SOUP_SESSION(source), result, &error);
    if (!stream) {
        fail(j, error, "the request failed");
        return;
    }
    // Stored before the checks, so that finish closes it on the early returns too.
    j->stream = stream;
    const guint status = soup_message_get_status(j->message);
    // Redirects are not followed, so a 301 ends here as well.
    if (status != SOUP_STATUS_OK) {
        const std::string why = "the server answered with status " + std::to_string(status);
        g_cancellable_cancel(j->cancel);
        finish(j, why.c_str());
        return;
    }
    // Spares reading a body declared too large. A chunked answer declares no length and is
    // measured in on_read.
    SoupMessageHeaders* headers = soup_message_get_response_headers(j->message);
    if (soup_message_headers_get_encoding(headers) == SOUP_ENCODING_CONTENT_LENGTH &&
        soup_message_headers_get_content_length(headers) > static_cast<goffset>(most_bytes)) {
        g_cancellable_cancel(j->cancel);
        finish(j, "the answer is larger than 64 KiB");
        return;
    }
    read_more(j);
}

} // namespace

// The cancellable may be cancelled here as well as by the caller, and it stays cancelled, so each
// fetch needs a fresh one.
void fetch(const std::string& address, GCancellable* cancel, fetched done)
{
    // An http or https address, without credentials of its own.
    const char* scheme = g_uri_peek_scheme(address.c_str()); // lower case, kept by GLib
    const bool web = scheme && (g_str_equal(scheme, "http") || g_str_equal(scheme, "https"));
    SoupMessage* message = web ? soup_message_new("GET", address.c_str()) : nullptr;
    GUri* uri = message ? soup_message_get_uri(message) : nullptr;
    if (message && g_uri_get_user(uri)) {
        g_object_unref(message);
        message = nullptr;
    }
    auto* j = new job;
    j->host = message && g_uri_get_host(uri) ? g_uri_get_host(uri) : "";
    j->cancel = G_CANCELLABLE(g_object_ref(cancel));
    j->done = std::move(done);
    // No message means a wrong scheme, an address that does not parse, or a user name in it.
    // finish releases the message unchecked, hence the empty one.
    if (!message) {
        // Told after fetch has returned, as every answer is.
        j->message = SOUP_MESSAGE(g_object_new(SOUP_TYPE_MESSAGE, nullptr));
        g_idle_add_once([](gpointer data) { finish(static_cast<job*>(data), "the address is no http or https address"); },
                        j);
        return;
    }
    j->message = message;
    soup_message_add_flags(message, SOUP_MESSAGE_NO_REDIRECT);
    SoupMessageHeaders* request = soup_message_get_request_headers(message);
    soup_message_headers_replace(request, "Accept", "application/x-suggestions+json, application/json;q=0.9");
    // Bounds the whole exchange, up to the last chunk. It only cancels: the pending operation then
    // fails and finishes the job. The id is cleared because GLib removes a timer that has fired,
    // and finish must not remove it again.
    j->timer = g_timeout_add_once(answer_bound_ms, [](gpointer data) {
        auto* late = static_cast<job*>(data);
        late->timer = 0;
        late->timed_out = true;
        g_cancellable_cancel(late->cancel);
    }, j);
    soup_session_send_async(session(), message, G_PRIORITY_DEFAULT, j->cancel, on_sent, j);
}

} // namespace desktop::suggestions
