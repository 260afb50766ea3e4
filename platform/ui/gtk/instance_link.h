// Asking the Zembra that holds the application id on the session bus (a
// resident host or an open dialog) to do something, with a short bound: a
// start that gets no answer in time does the job itself. Private to
// platform/ui.
#pragma once

#include "gtk/typed_key.h"

#include <gio/gio.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ui {

// The request names the time it was made (g_get_monotonic_time, which every
// process of the machine reads alike), so that an instance that takes it up
// too late, after the asking start gave up and went on alone, leaves it.
constexpr int instance_answer_bound_ms = 600;
constexpr gint64 instance_request_stale_us = 400 * 1000;

enum class instance_answer {
    done, // the running instance took the request
    none, // nothing holds the application id, or it does not offer the action
    silent, // something holds it but did not answer in time (stopped, hung)
};

// Asks the instance owning app_id to show its dialog (with the phrase, if
// any, in its phrase box). done only when it says it has. With keys_follow
// the asker holds the keyboard and promises hand_over_keys() next; the
// instance then keeps keys that reach the dialog directly until those have
// come. *x11_window (may be null) gets the X window that shows, or 0 when
// there is none yet or it is no X window.
instance_answer ask_to_show(GDBusConnection* bus, const char* app_id, const std::string& phrase,
                            const std::string& startup_id, bool keys_follow = false,
                            std::uint32_t* x11_window = nullptr);

// Gives the instance the keys typed while the asker held the keyboard, in
// the order they were typed; they come before any the dialog got itself.
bool hand_over_keys(GDBusConnection* bus, const char* app_id, const std::vector<typed_key>& keys);

// What an instance does when asked to show: gives whether it did, and sets
// *x11_window as ask_to_show describes.
using show_handler = std::function<bool(const std::string& phrase, const std::string& startup_id,
                                        bool keys_follow, std::uint32_t* x11_window)>;
// What it does with keys handed over.
using keys_handler = std::function<void(const std::vector<typed_key>& keys)>;
// Takes requests to show on the bus for app_id (which this process owns);
// refuses, without calling the handler, those that come too late.
bool serve_show_requests(GDBusConnection* bus, const char* app_id, show_handler show, keys_handler keys);

// Runs the action (with its parameter, which the call consumes if floating)
// in the instance owning app_id on the bus; the start-up id, when there is
// one, goes with it so that the window manager lets its window take the
// keyboard.
instance_answer ask_running_instance(GDBusConnection* bus, const char* app_id, const char* action,
                                     GVariant* parameter, const std::string& startup_id);

// The phrase that the words [first, last) of a command line give: joined by
// spaces, the first "--" (which ends the options) left out, and made valid
// UTF-8 where the words are in another encoding (what can be read is kept).
std::string phrase_from_words(char* const* first, char* const* last);

// Whether some process owns app_id on the bus now.
bool instance_running(GDBusConnection* bus, const char* app_id);

} // namespace ui
