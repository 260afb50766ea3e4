// The hand-over between starts: a method of our own beside the library's
// interfaces on the application's object, and org.gtk.Actions there, both
// called directly so that the wait is bounded (the library's own remote
// activation neither waits for an answer nor notices a stopped instance).
#include "desktop/instance/instance_link.h"
#include "desktop/start/bounds.h"
#include "desktop/start/held_keys.h"

#include "desktop/glib_ptr.h"
#include "desktop/translate.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include <malloc.h>
#include <unistd.h>

namespace handover {
namespace {

// A key's record on the bus carries the core state, which leaves its top bit
// unused: set, the record is of the holder's surface's entry (typed_key.h).
// A host that knows nothing of it takes it for a release, which types
// nothing.
constexpr guint16 entry_bit = 0x8000;

// A connection being made: shared by the waiting caller and the callback,
// which may come long after the caller stopped waiting.
struct connecting {
    GDBusConnection* connection = nullptr;
    bool finished = false;
};

// The object path GApplication exports for an application id.
std::string object_path(const char* app_id)
{
    std::string path = "/";
    for (const char* c = app_id; *c; ++c)
        path += *c == '.' ? '/' : *c == '-' ? '_' : *c;
    return path;
}

std::string show_interface(const char* app_id) { return std::string(app_id) + ".Instance"; }

GDBusNodeInfo* show_node(const char* app_id)
{
    const std::string xml = "<node><interface name='" + show_interface(app_id) +
                            "'><method name='Show'>"
                            "<arg type='s' name='phrase' direction='in'/>"
                            "<arg type='x' name='asked_at' direction='in'/>"
                            "<arg type='s' name='startup_id' direction='in'/>"
                            "<arg type='b' name='keys_follow' direction='in'/>"
                            "<arg type='b' name='shown' direction='out'/>"
                            "<arg type='u' name='x11_window' direction='out'/>"
                            "</method><method name='ShowSelection'>"
                            "<arg type='s' name='phrase' direction='in'/>"
                            "<arg type='x' name='asked_at' direction='in'/>"
                            "<arg type='s' name='startup_id' direction='in'/>"
                            "<arg type='b' name='keys_follow' direction='in'/>"
                            "<arg type='t' name='cut_from' direction='in'/>"
                            "<arg type='b' name='shown' direction='out'/>"
                            "<arg type='u' name='x11_window' direction='out'/>"
                            "</method><method name='HandOverKeys'>"
                            "<arg type='t' name='offer' direction='in'/>"
                            "<arg type='a(byqu)' name='keys' direction='in'/>"
                            "<arg type='b' name='claimed' direction='out'/>"
                            "</method><method name='SettleKeys'>"
                            "<arg type='t' name='offer' direction='in'/>"
                            "<arg type='b' name='commit' direction='in'/>"
                            "<arg type='b' name='typed' direction='out'/>"
                            "</method></interface></node>";
    return g_dbus_node_info_new_for_xml(xml.c_str(), nullptr);
}

bool no_instance(const GError* error)
{
    return g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
           g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER) ||
           // The owner does not offer what was asked for.
           g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD) ||
           g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_OBJECT) ||
           g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_INTERFACE) ||
           g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS);
}

// The bus's copies of a long request (the message read in GDBus's worker
// thread, in that thread's malloc arena, and its parameters) are freed only
// once the call has been answered; then they are given back to the system:
// glibc keeps freed memory of its other arenas, and of its main one below
// the top, for the process's next allocations, and a host that lives for
// months would keep the largest request it ever met.
void give_back_memory_later()
{
    static bool pending = false;
    if (std::exchange(pending, true))
        return;
    g_timeout_add_full(G_PRIORITY_LOW, 200,
                       +[](gpointer) -> gboolean {
                           pending = false;
                           malloc_trim(0);
                           return G_SOURCE_REMOVE;
                       },
                       nullptr, nullptr);
}

struct handlers {
    show_handler show;
    keys_handler keys;
};

void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant* parameters,
             GDBusMethodInvocation* invocation, gpointer data)
{
    const handlers& h = *static_cast<handlers*>(data);
    // An offer is named by its asker's random id.
    auto offer_name = [](guint64 offer) { return "bus/" + std::to_string(offer); };
    if (std::strcmp(method, "SettleKeys") == 0) {
        guint64 offer = 0;
        gboolean commit = FALSE;
        g_variant_get(parameters, "(tb)", &offer, &commit);
        const bool typed = h.keys.settle(offer_name(offer), commit != FALSE);
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", typed));
        return;
    }
    if (std::strcmp(method, "HandOverKeys") == 0) {
        guint64 offer = 0;
        g_variant_get_child(parameters, 0, "t", &offer);
        GVariant* list = g_variant_get_child_value(parameters, 1);
        const gsize count = g_variant_n_children(list);
        if (count > most_held_keys) {
            // Nobody types that many keys while a dialog comes up.
            g_variant_unref(list);
            g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_LIMITS_EXCEEDED,
                                                  "more than %u keys", most_held_keys);
            return;
        }
        std::vector<typed_key> keys;
        keys.reserve(count);
        GVariantIter iter;
        g_variant_iter_init(&iter, list);
        gboolean press = FALSE;
        guchar keycode = 0;
        guint16 state = 0;
        guint32 time = 0;
        while (g_variant_iter_next(&iter, "(byqu)", &press, &keycode, &state, &time))
            keys.push_back({press != FALSE, keycode, static_cast<std::uint16_t>(state & ~entry_bit), time,
                            (state & entry_bit) != 0});
        g_variant_unref(list);
        const bool claimed = h.keys.offer(offer_name(offer), keys);
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", claimed));
        return;
    }
    const char* phrase = nullptr;
    const char* startup_id = nullptr;
    gint64 asked_at = 0;
    gboolean keys_follow = FALSE;
    guint64 cut_from = 0;
    // ShowSelection: the phrase is the selected text; Show's calls stay as
    // they were, so that a start and a host of different versions still meet.
    const bool selected = std::strcmp(method, "ShowSelection") == 0;
    if (selected)
        g_variant_get(parameters, "(&sx&sbt)", &phrase, &asked_at, &startup_id, &keys_follow, &cut_from);
    else
        g_variant_get(parameters, "(&sx&sb)", &phrase, &asked_at, &startup_id, &keys_follow);
    if (const std::size_t bytes = std::strlen(phrase); bytes > longest_phrase_bytes) {
        g_debug("a request to show the dialog with a phrase of %zu bytes is refused", bytes);
        g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.LimitsExceeded",
                                                   phrase_too_long_text(bytes).c_str());
        give_back_memory_later();
        return;
    }
    const gint64 now = g_get_monotonic_time();
    // A request from a time still to come is none the asker could have made
    // (every process reads the same clock); an old one's asker gives up
    // waiting about now and shows a dialog of its own.
    if (!request_in_time(asked_at, now)) {
        g_debug("a request to show the dialog came too late, or names a time to come, and is refused");
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(bu)", FALSE, 0U));
        return;
    }
    show_request request{phrase, startup_id, keys_follow != FALSE,
                         asked_at + static_cast<gint64>(show_reply_ms) * 1000, selected,
                         static_cast<std::size_t>(cut_from)};
    // The invocation is answered once, by whoever calls the reply first; a
    // reply that is never called answers "not shown" when dropped.
    struct pending {
        GDBusMethodInvocation* invocation = nullptr;
        pending() = default;
        pending(const pending&) = delete;
        pending& operator=(const pending&) = delete;
        ~pending()
        {
            if (invocation)
                g_dbus_method_invocation_return_value(invocation, g_variant_new("(bu)", FALSE, 0U));
        }
    };
    auto waiting = std::make_shared<pending>();
    waiting->invocation = invocation; // the handler's reference, which answering gives up
    h.show(request, [waiting](bool shown, std::uint32_t x11_window) {
        if (GDBusMethodInvocation* invocation = std::exchange(waiting->invocation, nullptr))
            g_dbus_method_invocation_return_value(invocation,
                                                  g_variant_new("(bu)", shown, shown ? x11_window : 0U));
    });
}

} // namespace

std::string phrase_too_long_text(std::size_t bytes)
{
    // The domain is bound (with UTF-8 output) by the program that serves.
    desktop::gchar_ptr text(g_strdup_printf(
        g_dgettext("zembra", N_("the phrase is %zu bytes long; Zembra searches for phrases of up to %zu bytes")),
        bytes, longest_phrase_bytes));
    return text.get();
}

bool request_in_time(std::int64_t asked_at, std::int64_t now)
{
    if (asked_at > now)
        return false;
    // The difference of two signed times fits an unsigned one when the first
    // is the later: any asked_at at all (INT64_MIN) is then compared exactly.
    return static_cast<std::uint64_t>(now) - static_cast<std::uint64_t>(asked_at) <=
           static_cast<std::uint64_t>(request_stale_us);
}

GDBusConnection* connect_session_bus(int bound_ms, bool* hung)
{
    *hung = false;
    GError* error = nullptr;
    const desktop::gchar_ptr address(g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error));
    if (!address) {
        g_debug("no session bus: %s", error ? error->message : "");
        g_clear_error(&error);
        return nullptr;
    }
    // Made in a context of its own, so that waiting for it runs nothing else
    // of the caller's.
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    auto* state = new std::shared_ptr<connecting>(std::make_shared<connecting>());
    const std::shared_ptr<connecting> made = *state;
    g_dbus_connection_new_for_address(
        address.get(),
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                             G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr,
        +[](GObject*, GAsyncResult* result, gpointer data) {
            auto* state = static_cast<std::shared_ptr<connecting>*>(data);
            GError* error = nullptr;
            (*state)->connection = g_dbus_connection_new_for_address_finish(result, &error);
            (*state)->finished = true;
            if (error)
                g_debug("the session bus could not be reached: %s", error->message);
            g_clear_error(&error);
            delete state;
        },
        state);
    const gint64 deadline = g_get_monotonic_time() + static_cast<gint64>(bound_ms) * 1000;
    GSource* bound = g_timeout_source_new(static_cast<guint>(bound_ms));
    g_source_set_callback(bound, +[](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr, nullptr);
    g_source_attach(bound, context);
    while (!made->finished && g_get_monotonic_time() < deadline)
        g_main_context_iteration(context, TRUE);
    g_source_destroy(bound);
    g_source_unref(bound);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
    if (!made->finished) {
        // Authentication never ended: the bus accepts and does not answer.
        // The attempt is left to itself; its callback would only run in the
        // context dropped here.
        *hung = true;
        g_debug("the session bus did not answer within %d ms", bound_ms);
        return nullptr;
    }
    return std::exchange(made->connection, nullptr);
}

instance_answer ask_to_show(GDBusConnection* bus, const char* app_id, const std::string& phrase,
                            const std::string& startup_id, bool keys_follow, std::uint32_t* x11_window,
                            bool selected, std::size_t cut_from)
{
    if (x11_window)
        *x11_window = 0;
    const std::string id = g_utf8_validate(startup_id.c_str(), -1, nullptr) ? startup_id : "";
    GError* error = nullptr;
    GVariant* parameters =
        selected ? g_variant_new("(sxsbt)", phrase.c_str(), g_get_monotonic_time(), id.c_str(), keys_follow,
                                 guint64{cut_from})
                 : g_variant_new("(sxsb)", phrase.c_str(), g_get_monotonic_time(), id.c_str(), keys_follow);
    GVariant* reply = g_dbus_connection_call_sync(
        bus, app_id, object_path(app_id).c_str(), show_interface(app_id).c_str(), selected ? "ShowSelection" : "Show",
        parameters,
        G_VARIANT_TYPE("(bu)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, ask_ms, nullptr, &error);
    if (!reply) {
        const instance_answer answer = no_instance(error) ? instance_answer::none : instance_answer::silent;
        g_debug("the running instance did not show its dialog: %s", error ? error->message : "");
        g_clear_error(&error);
        return answer;
    }
    gboolean shown = FALSE;
    guint32 window = 0;
    g_variant_get(reply, "(bu)", &shown, &window);
    g_variant_unref(reply);
    if (x11_window)
        *x11_window = window;
    return shown ? instance_answer::done : instance_answer::silent;
}

bool offer_keys(GDBusConnection* bus, const char* app_id, std::uint64_t offer, const std::vector<typed_key>& keys)
{
    GVariantBuilder list;
    g_variant_builder_init(&list, G_VARIANT_TYPE("a(byqu)"));
    for (const typed_key& key : keys)
        g_variant_builder_add(&list, "(byqu)", key.press, key.keycode,
                              static_cast<guint16>(key.entry ? key.state | entry_bit : key.state), key.time);
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(bus, app_id, object_path(app_id).c_str(),
                                                  show_interface(app_id).c_str(), "HandOverKeys",
                                                  g_variant_new("(ta(byqu))", guint64{offer}, &list),
                                                  G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NO_AUTO_START,
                                                  hand_over_ms, nullptr, &error);
    if (!reply) {
        g_debug("the keys typed ahead could not be handed over: %s", error ? error->message : "");
        g_clear_error(&error);
        return false;
    }
    gboolean claimed = FALSE;
    g_variant_get(reply, "(b)", &claimed);
    g_variant_unref(reply);
    return claimed;
}

bool settle_keys(GDBusConnection* bus, const char* app_id, std::uint64_t offer, bool commit, bool* answered)
{
    if (answered)
        *answered = false;
    GVariant* parameters = g_variant_new("(tb)", guint64{offer}, commit);
    if (!commit) {
        // The keys are the holder's already: the instance only hears that it
        // may drop them, and nobody waits for it.
        g_dbus_connection_call(bus, app_id, object_path(app_id).c_str(), show_interface(app_id).c_str(),
                               "SettleKeys", parameters, nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, nullptr,
                               nullptr, nullptr);
        g_dbus_connection_flush_sync(bus, nullptr, nullptr);
        return false;
    }
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(bus, app_id, object_path(app_id).c_str(),
                                                  show_interface(app_id).c_str(), "SettleKeys", parameters,
                                                  G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NO_AUTO_START,
                                                  hand_over_ms, nullptr, &error);
    if (!reply) {
        g_debug("the keys typed ahead were committed, but nothing says they were typed: %s",
                error ? error->message : "");
        g_clear_error(&error);
        return false;
    }
    gboolean typed = FALSE;
    g_variant_get(reply, "(b)", &typed);
    g_variant_unref(reply);
    if (answered)
        *answered = true;
    return typed;
}

void hand_over_held_keys(GDBusConnection* bus, const char* app_id, int line, std::uint32_t x11_window)
{
    // The offer's id, new for each start: the instance may still keep an
    // earlier asker's.
    const std::uint64_t offer = (static_cast<std::uint64_t>(g_random_int()) << 32) | g_random_int();
    if (!held_keys::send_window(line, x11_window)) {
        close(line);
        return;
    }
    const auto keys = held_keys::read_keys(line, keys_on_line_ms);
    if (!keys) {
        // No keys, and none will come from here: the dialog hears so, and
        // stops keeping what reached it. Nothing can be typed twice.
        close(line);
        if (offer_keys(bus, app_id, offer, {}))
            settle_keys(bus, app_id, offer, true);
        return;
    }
    const bool claimed = offer_keys(bus, app_id, offer, *keys);
    if (!held_keys::report_claim(line, claimed) || !claimed ||
        !held_keys::read_decision(line, decision_ms)) {
        // The holder types them back (or is gone): an offer the instance
        // took late, or kept, is dropped there.
        settle_keys(bus, app_id, offer, false);
        close(line);
        return;
    }
    bool answered = false;
    const bool typed = settle_keys(bus, app_id, offer, true, &answered);
    if (answered)
        held_keys::report_delivery(line, typed);
    close(line);
}

bool serve_show_requests(GDBusConnection* bus, const char* app_id, show_handler show, keys_handler keys)
{
    GDBusNodeInfo* node = show_node(app_id);
    if (!node)
        return false;
    static const GDBusInterfaceVTable vtable = {on_call, nullptr, nullptr, {}};
    GError* error = nullptr;
    const guint id = g_dbus_connection_register_object(
        bus, object_path(app_id).c_str(), node->interfaces[0], &vtable,
        new handlers{std::move(show), std::move(keys)}, +[](gpointer data) { delete static_cast<handlers*>(data); },
        &error);
    g_dbus_node_info_unref(node);
    if (!id) {
        g_debug("requests to show the dialog cannot be taken: %s", error ? error->message : "");
        g_clear_error(&error);
        return false;
    }
    return true;
}

instance_answer ask_running_instance(GDBusConnection* bus, const char* app_id, const char* action,
                                     GVariant* parameter, const std::string& startup_id, int timeout_ms,
                                     std::string* reason)
{
    GVariantBuilder parameters;
    g_variant_builder_init(&parameters, G_VARIANT_TYPE("av"));
    if (parameter)
        g_variant_builder_add(&parameters, "v", parameter);
    GVariantBuilder platform;
    g_variant_builder_init(&platform, G_VARIANT_TYPE_VARDICT);
    if (!startup_id.empty() && g_utf8_validate(startup_id.c_str(), -1, nullptr))
        g_variant_builder_add(&platform, "{sv}", "desktop-startup-id", g_variant_new_string(startup_id.c_str()));

    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(
        bus, app_id, object_path(app_id).c_str(), "org.gtk.Actions", "Activate",
        g_variant_new("(sava{sv})", action, &parameters, &platform), nullptr,
        // Nothing is started for the name: only a running instance answers.
        G_DBUS_CALL_FLAGS_NO_AUTO_START, timeout_ms, nullptr, &error);
    if (reply) {
        g_variant_unref(reply);
        return instance_answer::done;
    }
    // An instance without the action (a dialog asked to end like a host) is
    // none that could do it.
    const instance_answer answer = no_instance(error) ? instance_answer::none : instance_answer::silent;
    g_debug("the running instance did not take '%s': %s", action, error ? error->message : "");
    if (reason)
        *reason = error ? error->message : "";
    g_clear_error(&error);
    return answer;
}

std::string phrase_from_words(char* const* first, char* const* last)
{
    std::string phrase;
    bool separator_seen = false, first_word = true;
    for (; first != last; ++first) {
        if (!separator_seen && std::strcmp(*first, "--") == 0) {
            separator_seen = true;
            continue;
        }
        if (!first_word)
            phrase += ' ';
        phrase += *first;
        first_word = false;
    }
    if (!g_utf8_validate(phrase.c_str(), -1, nullptr))
        phrase = desktop::gchar_ptr(g_utf8_make_valid(phrase.c_str(), -1)).get();
    return phrase;
}

bool instance_running(GDBusConnection* bus, const char* app_id)
{
    GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "NameHasOwner",
                                                  g_variant_new("(s)", app_id), G_VARIANT_TYPE("(b)"),
                                                  G_DBUS_CALL_FLAGS_NONE, ask_ms, nullptr, nullptr);
    gboolean owned = FALSE;
    if (reply) {
        g_variant_get(reply, "(b)", &owned);
        g_variant_unref(reply);
    }
    return owned;
}

std::string take_startup_id_from_environment()
{
    const char* x11 = g_getenv("DESKTOP_STARTUP_ID");
    const char* token = g_getenv("XDG_ACTIVATION_TOKEN");
    std::string id = x11 && *x11 ? x11 : token ? token : "";
    if (token) {
        if (!(x11 && *x11) && !id.empty())
            g_setenv("DESKTOP_STARTUP_ID", id.c_str(), TRUE);
        g_unsetenv("XDG_ACTIVATION_TOKEN");
    }
    return id;
}

std::uint32_t startup_id_time(const std::string& startup_id)
{
    const std::size_t at = startup_id.rfind("_TIME");
    if (at == std::string::npos)
        return 0;
    const std::string digits = startup_id.substr(at + 5);
    if (digits.empty() || digits.size() > 10 || digits.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    const unsigned long long time = std::stoull(digits);
    return time <= UINT32_MAX ? static_cast<std::uint32_t>(time) : 0;
}

} // namespace handover
