// Fetching an engine's suggestions for a phrase (libsoup 3). One HTTP session
// serves the whole process, so that a program kept running (the resident
// host) keeps its connections for the next request: no cookies, no
// credentials, no cache, no referrer, no redirects (a redirect could take the
// phrase to a host nobody agreed to), a user agent that says nothing of the
// machine. Each request is bounded in time and size; whatever goes wrong gives
// no entries, and the debug log says why (never with the address, which holds
// the phrase).
#pragma once

#include <gio/gio.h>

#include <functional>
#include <string>
#include <vector>

namespace desktop::suggestions {

// How long an answer may take, from the request on.
inline constexpr unsigned answer_bound_ms = 1500;

using fetched = std::function<void(std::vector<std::string> entries)>;

// Asks address (the engine's suggestion address with the phrase in it) for
// suggestions. done is called once, on the main context, after fetch has
// returned: with the entries, or none when the request failed, took too
// long, was too large, or was cancelled (through cancel, which the request
// holds until done has returned).
void fetch(const std::string& address, GCancellable* cancel, fetched done);

} // namespace desktop::suggestions
