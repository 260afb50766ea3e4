// The hand-over between starts: a method of our own beside the library's
// interfaces on the application's object, and org.gtk.Actions there, both
// called directly so that the wait is bounded (the library's own remote
// activation neither waits for an answer nor notices a stopped instance).
#include "gtk/instance_link.h"

#include "platform/win32/glib_ptr.h"

#include <cstring>

namespace ui {
namespace {

// The object path GApplication exports for an application id.
std::string object_path(const char* app_id)
{
    // Dots become slashes and hyphens underscores, as an object path allows no hyphen:
    // "org.example.My-App" gives "/org/example/My_App". Both ends use this function, so they agree
    // on the path.
    std::string path = "/";
    for (const char* c = app_id; *c; ++c)
        path += *c == '.' ? '/' : *c == '-' ? '_' : *c;
    return path;
}

std::string show_interface(const char* app_id) { return std::string(app_id) + ".Instance"; }

// The argument types here must match the format strings elsewhere: (sxsb) in and (bu) out for
// Show, a(byqu) for HandOverKeys, in on_call(), ask_to_show() and hand_over_keys(). GDBus checks
// incoming calls against this description before on_call() sees them. The caller owns the result,
// which is null if the XML does not parse.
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
                            "</method><method name='HandOverKeys'>"
                            "<arg type='a(byqu)' name='keys' direction='in'/>"
                            "</method></interface></node>";
    return g_dbus_node_info_new_for_xml(xml.c_str(), nullptr);
}

// Tells an id that nobody owns, or whose owner lacks the method, from an owner that failed to
// answer. A timeout matches none of these, so callers report it as silent; a null error gives
// false too.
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

// Allocated by serve_show_requests() and owned by the registration, whose free function deletes
// it.
struct handlers {
    show_handler show;
    keys_handler keys;
};

// Serves both methods of the interface. Since GDBus refuses names that show_node() does not list,
// whatever is not HandOverKeys is Show. Each path answers the invocation exactly once, which also
// gives up ownership of it.
void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant* parameters,
             GDBusMethodInvocation* invocation, gpointer data)
{
    const handlers& h = *static_cast<handlers*>(data);
    if (std::strcmp(method, "HandOverKeys") == 0) {
        std::vector<typed_key> keys;
        GVariantIter* iter = nullptr;
        g_variant_get(parameters, "(a(byqu))", &iter);
        // The variables must have exactly the widths that "(byqu)" writes through their addresses;
        // 'b' stores a gboolean, which is an int, so a bool here would be overrun.
        gboolean press = FALSE;
        guchar keycode = 0;
        guint16 state = 0;
        guint32 time = 0;
        while (g_variant_iter_next(iter, "(byqu)", &press, &keycode, &state, &time))
            keys.push_back({press != FALSE, keycode, state, time});
        g_variant_iter_free(iter);
        // The answer goes out before the keys are handled, so the sender does not wait for that
        // work; its success means the keys arrived, not that they were used.
        g_dbus_method_invocation_return_value(invocation, nullptr);
        h.keys(keys);
        return;
    }
    const char* phrase = nullptr;
    const char* startup_id = nullptr;
    gint64 asked_at = 0;
    gboolean keys_follow = FALSE;
    // The "&s" strings are borrowed from parameters and not freed here; they last only as long as
    // it does.
    g_variant_get(parameters, "(&sx&sb)", &phrase, &asked_at, &startup_id, &keys_follow);
    bool shown = false;
    std::uint32_t x11_window = 0;
    // Both times are in microseconds from the monotonic clock, which processes on one machine
    // share, so a change of the wall clock does not matter. A request can wait in the queue while
    // this instance is busy or stopped, hence the check on arrival.
    if (g_get_monotonic_time() - asked_at > instance_request_stale_us)
        // That start gives up waiting about now and shows a dialog of its own.
        g_debug("a request to show the dialog came too late and is refused");
    else
        shown = h.show(phrase, startup_id, keys_follow, &x11_window);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(bu)", shown, shown ? x11_window : 0));
}

} // namespace

// Waits for the answer at most instance_answer_bound_ms. A reply that says not shown counts as
// silent, not none, because an instance does hold the id. The phrase must already be valid UTF-8,
// as phrase_from_words() makes it.
instance_answer ask_to_show(GDBusConnection* bus, const char* app_id, const std::string& phrase,
                            const std::string& startup_id, bool keys_follow, std::uint32_t* x11_window)
{
    if (x11_window)
        *x11_window = 0;
    // D-Bus strings must be UTF-8. A startup id that is not is sent as empty, so the dialog can
    // still be asked for.
    const std::string id = g_utf8_validate(startup_id.c_str(), -1, nullptr) ? startup_id : "";
    GError* error = nullptr;
    // The call takes over the floating parameters, so they are not freed here. A reply of a type
    // other than "(bu)" comes back as an error and ends up as silent.
    GVariant* reply = g_dbus_connection_call_sync(
        bus, app_id, object_path(app_id).c_str(), show_interface(app_id).c_str(), "Show",
        g_variant_new("(sxsb)", phrase.c_str(), g_get_monotonic_time(), id.c_str(), keys_follow),
        G_VARIANT_TYPE("(bu)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, instance_answer_bound_ms, nullptr, &error);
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

bool hand_over_keys(GDBusConnection* bus, const char* app_id, const std::vector<typed_key>& keys)
{
    // The element type is given up front, so an empty list of keys still makes a valid, empty
    // array. g_variant_new() below uses the builder up.
    GVariantBuilder list;
    g_variant_builder_init(&list, G_VARIANT_TYPE("a(byqu)"));
    for (const typed_key& key : keys)
        g_variant_builder_add(&list, "(byqu)", key.press, key.keycode, key.state, key.time);
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(bus, app_id, object_path(app_id).c_str(),
                                                  show_interface(app_id).c_str(), "HandOverKeys",
                                                  g_variant_new("(a(byqu))", &list), nullptr,
                                                  G_DBUS_CALL_FLAGS_NO_AUTO_START, instance_answer_bound_ms,
                                                  nullptr, &error);
    if (!reply) {
        g_debug("the keys typed ahead could not be handed over: %s", error ? error->message : "");
        g_clear_error(&error);
        return false;
    }
    g_variant_unref(reply);
    return true;
}

bool serve_show_requests(GDBusConnection* bus, const char* app_id, show_handler show, keys_handler keys)
{
    GDBusNodeInfo* node = show_node(app_id);
    if (!node)
        return false;
    // GDBus keeps a pointer to the table rather than a copy, so it must outlive the registration.
    static const GDBusInterfaceVTable vtable = {on_call, nullptr, nullptr, {}};
    GError* error = nullptr;
    // The id is only tested, not kept: nothing here unregisters the object, so it stays with the
    // connection. Calls are delivered in the main context that is the default of the registering
    // thread, so that one must be running.
    const guint id = g_dbus_connection_register_object(
        bus, object_path(app_id).c_str(), node->interfaces[0], &vtable,
        new handlers{std::move(show), std::move(keys)}, +[](gpointer data) { delete static_cast<handlers*>(data); },
        &error);
    // The registration holds its own reference to the interface description, so the node can go
    // whether or not it succeeded.
    g_dbus_node_info_unref(node);
    if (!id) {
        g_debug("requests to show the dialog cannot be taken: %s", error ? error->message : "");
        g_clear_error(&error);
        return false;
    }
    return true;
}

// Done means that the call was answered, not that the action had any particular effect. A floating
// parameter is taken over by the call; a null one leaves the array empty, which is how
// org.gtk.Actions writes "no parameter".
instance_answer ask_running_instance(GDBusConnection* bus, const char* app_id, const char* action,
                                     GVariant* parameter, const std::string& startup_id)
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
        G_DBUS_CALL_FLAGS_NO_AUTO_START, instance_answer_bound_ms, nullptr, &error);
    if (reply) {
        g_variant_unref(reply);
        return instance_answer::done;
    }
    // An instance without the action (a dialog asked to end like a host) is
    // none that could do it.
    const instance_answer answer = no_instance(error) ? instance_answer::none : instance_answer::silent;
    g_debug("the running instance did not take '%s': %s", action, error ? error->message : "");
    g_clear_error(&error);
    return answer;
}

// Joins the words with single spaces and drops only the first "--": the words a -- b -- c give "a
// b -- c". No words give an empty phrase.
std::string phrase_from_words(char* const* first, char* const* last)
{
    std::string phrase;
    bool separator_seen = false, first_word = true;
    for (; first != last; ++first) {
        if (!separator_seen && std::strcmp(*first, "--") == 0) {
            separator_seen = true;
            continue;
        }
        // A flag rather than a test for an empty phrase, so that an empty first word keeps its
        // place: "" and b give " b".
        if (!first_word)
            phrase += ' ';
        phrase += *first;
        first_word = false;
    }
    // Arguments can hold any bytes, but a D-Bus string cannot; invalid ones are replaced by
    // U+FFFD.
    if (!g_utf8_validate(phrase.c_str(), -1, nullptr))
        phrase = win32::gchar_ptr(g_utf8_make_valid(phrase.c_str(), -1)).get();
    return phrase;
}

// The bus itself answers, not the instance, so one that is stopped or hangs still counts as
// running. A failed call gives false.
bool instance_running(GDBusConnection* bus, const char* app_id)
{
    GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "NameHasOwner",
                                                  g_variant_new("(s)", app_id), G_VARIANT_TYPE("(b)"),
                                                  G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    gboolean owned = FALSE;
    if (reply) {
        g_variant_get(reply, "(b)", &owned);
        g_variant_unref(reply);
    }
    return owned;
}

} // namespace ui
