#include "desktop/host/portal_shortcut.h"

#include <memory>
#include <utility>

namespace desktop::host {
namespace {

constexpr char portal_name[] = "org.freedesktop.portal.Desktop";
constexpr char portal_path[] = "/org/freedesktop/portal/desktop";
constexpr char shortcuts_interface[] = "org.freedesktop.portal.GlobalShortcuts";
// Long enough for a portal started for the call, and for a person who is
// asked by the desktop.
constexpr int portal_call_ms = 25000;

// The part of a request's or a session's path that names its sender: the
// unique name without its colon, dots as underscores.
std::string sender_part(GDBusConnection* bus)
{
    std::string name = g_dbus_connection_get_unique_name(bus) ? g_dbus_connection_get_unique_name(bus) : "";
    if (!name.empty() && name[0] == ':')
        name.erase(0, 1);
    for (char& c : name)
        if (c == '.')
            c = '_';
    return name;
}

} // namespace

struct portal_shortcut::state {
    GDBusConnection* bus = nullptr;
    std::function<void(const std::string&)> pressed;
    std::string name; // of the session and its requests
    std::string id_prefix; // of the shortcut's id
    std::string session; // the open session's path; empty: none
    std::string shortcut_id;
    std::string trigger;
    guint activated = 0;
    unsigned long tokens = 0;
    unsigned long generation = 0; // of the last bind(): answers to earlier ones are dropped
};

namespace {

using state = portal_shortcut::state;
using response = std::function<void(guint32 code, GVariant* results)>;

struct pending_request {
    std::weak_ptr<state> owner;
    std::string path;
    guint subscription = 0;
    response answer;
    bool answered = false;
};

void answer_request(const std::shared_ptr<pending_request>& r, guint32 code, GVariant* results)
{
    if (std::exchange(r->answered, true))
        return;
    if (const std::shared_ptr<state> s = r->owner.lock()) {
        if (r->subscription)
            g_dbus_connection_signal_unsubscribe(s->bus, r->subscription);
        r->subscription = 0;
        r->answer(code, results);
    }
}

// Calls a method of the portal that answers through a Request object: its
// Response signal, which is listened for before the call so that none is
// missed. options gets the handle_token that names the request.
void call_with_response(const std::shared_ptr<state>& s, const char* method, GVariant* (*parameters)(GVariant* options, void* data),
                        void* data, GVariantBuilder* options, response answer)
{
    const std::string token = s->name + std::to_string(++s->tokens);
    g_variant_builder_add(options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
    auto r = std::make_shared<pending_request>();
    r->owner = s;
    r->path = std::string(portal_path) + "/request/" + sender_part(s->bus) + "/" + token;
    r->answer = std::move(answer);
    r->subscription = g_dbus_connection_signal_subscribe(
        s->bus, portal_name, "org.freedesktop.portal.Request", "Response", r->path.c_str(), nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE,
        +[](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
            gpointer data) {
            const std::shared_ptr<pending_request> r = *static_cast<std::shared_ptr<pending_request>*>(data);
            if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ua{sv})"))) {
                answer_request(r, 2, nullptr);
                return;
            }
            guint32 code = 2;
            GVariant* results = nullptr;
            g_variant_get(parameters, "(u@a{sv})", &code, &results);
            answer_request(r, code, results);
            g_variant_unref(results);
        },
        new std::shared_ptr<pending_request>(r), +[](gpointer data) { delete static_cast<std::shared_ptr<pending_request>*>(data); });
    GVariant* call = parameters(g_variant_builder_end(options), data);
    g_dbus_connection_call(s->bus, portal_name, portal_path, shortcuts_interface, method, call, nullptr,
                           G_DBUS_CALL_FLAGS_NONE, portal_call_ms, nullptr,
                           +[](GObject* source, GAsyncResult* result, gpointer data) {
                               const std::unique_ptr<std::shared_ptr<pending_request>> r(
                                   static_cast<std::shared_ptr<pending_request>*>(data));
                               GError* error = nullptr;
                               GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
                               if (reply) {
                                   g_variant_unref(reply);
                                   return;
                               }
                               g_debug("the desktop portal refused a global shortcut call: %s", error->message);
                               g_error_free(error);
                               answer_request(*r, 2, nullptr);
                           },
                           new std::shared_ptr<pending_request>(r));
}

// The shortcuts given or answered: a(sa{sv}), each an id and its
// properties.
GVariant* shortcuts_value(const std::string& id, const std::string& description, const std::string& trigger)
{
    GVariantBuilder properties;
    g_variant_builder_init(&properties, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&properties, "{sv}", "description", g_variant_new_string(description.c_str()));
    g_variant_builder_add(&properties, "{sv}", "preferred_trigger", g_variant_new_string(trigger.c_str()));
    GVariantBuilder list;
    g_variant_builder_init(&list, G_VARIANT_TYPE("a(sa{sv})"));
    g_variant_builder_add(&list, "(s@a{sv})", id.c_str(), g_variant_builder_end(&properties));
    return g_variant_builder_end(&list);
}

// Whether the results list the shortcut; *described gets its trigger as
// the desktop describes it.
bool lists_shortcut(GVariant* results, const std::string& id, std::string* described)
{
    if (!results)
        return false;
    GVariant* shortcuts = g_variant_lookup_value(results, "shortcuts", G_VARIANT_TYPE("a(sa{sv})"));
    if (!shortcuts)
        return false;
    bool found = false;
    GVariantIter iter;
    g_variant_iter_init(&iter, shortcuts);
    const char* listed = nullptr;
    GVariant* properties = nullptr;
    while (!found && g_variant_iter_next(&iter, "(&s@a{sv})", &listed, &properties)) {
        if (id == listed) {
            found = true;
            const char* text = nullptr;
            if (g_variant_lookup(properties, "trigger_description", "&s", &text))
                *described = text;
        }
        g_variant_unref(properties);
    }
    g_variant_unref(shortcuts);
    return found;
}

// Closes the open session, if any; then (may be empty) runs once the
// portal has closed it, or at once when none was open.
void close_session(state& s, std::function<void()> then = {})
{
    if (s.activated)
        g_dbus_connection_signal_unsubscribe(s.bus, s.activated);
    s.activated = 0;
    if (s.session.empty()) {
        if (then)
            then();
        return;
    }
    g_dbus_connection_call(s.bus, portal_name, s.session.c_str(), "org.freedesktop.portal.Session", "Close", nullptr,
                           nullptr, G_DBUS_CALL_FLAGS_NONE, portal_call_ms, nullptr,
                           then ? +[](GObject* source, GAsyncResult* result, gpointer data) {
                               const std::unique_ptr<std::function<void()>> then(static_cast<std::function<void()>*>(data));
                               if (GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr))
                                   g_variant_unref(reply);
                               (*then)();
                           } : nullptr,
                           then ? new std::function<void()>(std::move(then)) : nullptr);
    s.session.clear();
}

void listen_for_presses(const std::shared_ptr<state>& s)
{
    s->activated = g_dbus_connection_signal_subscribe(
        s->bus, portal_name, shortcuts_interface, "Activated", portal_path, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
        +[](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
            gpointer data) {
            const std::shared_ptr<state> s = static_cast<std::weak_ptr<state>*>(data)->lock();
            if (!s || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(osta{sv})")))
                return;
            const char* session = nullptr;
            const char* id = nullptr;
            guint64 timestamp = 0;
            GVariant* options = nullptr;
            g_variant_get(parameters, "(&o&st@a{sv})", &session, &id, &timestamp, &options);
            const char* token = nullptr;
            const bool ours = s->session == session && s->shortcut_id == id;
            const std::string activation =
                g_variant_lookup(options, "activation_token", "&s", &token) && token ? token : "";
            g_variant_unref(options);
            if (ours && s->pressed)
                s->pressed(activation);
        },
        new std::weak_ptr<state>(s), +[](gpointer data) { delete static_cast<std::weak_ptr<state>*>(data); });
}

void create_session(const std::shared_ptr<state>& s, unsigned long generation, const std::string& trigger,
                    const std::string& description, const std::function<void(bool, const std::string&)>& done)
{
    // One id a key: a desktop keeps what it stored for an id (the person's
    // own choice in its settings among it), so another key needs another id.
    s->shortcut_id = s->id_prefix + trigger;
    const std::string id = s->shortcut_id;
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&options, "{sv}", "session_handle_token", g_variant_new_string(s->name.c_str()));
    // Plasma 5.27's portal binds the shortcuts given here, an earlier form of
    // the interface; later ones ignore them and bind on BindShortcuts.
    g_variant_builder_add(&options, "{sv}", "shortcuts", shortcuts_value(id, description, trigger));
    const std::weak_ptr<state> weak = s;
    call_with_response(
        s, "CreateSession", +[](GVariant* options, void*) { return g_variant_new("(@a{sv})", options); }, nullptr,
        &options, [weak, generation, id, trigger, description, done](guint32 code, GVariant* results) {
            const std::shared_ptr<state> s = weak.lock();
            if (!s || s->generation != generation)
                return;
            // A string in the interface's description, an object path from
            // some portals.
            GVariant* handle = code == 0 && results ? g_variant_lookup_value(results, "session_handle", nullptr) : nullptr;
            if (!handle || !(g_variant_is_of_type(handle, G_VARIANT_TYPE_STRING) ||
                             g_variant_is_of_type(handle, G_VARIANT_TYPE_OBJECT_PATH))) {
                if (handle)
                    g_variant_unref(handle);
                done(false, "");
                return;
            }
            s->session = g_variant_get_string(handle, nullptr);
            g_variant_unref(handle);
            listen_for_presses(s);
            std::string described;
            if (lists_shortcut(results, id, &described)) {
                s->trigger = trigger;
                done(true, described);
                return;
            }
            struct bind_data {
                std::string session;
                GVariant* shortcuts;
            } data{s->session, g_variant_ref_sink(shortcuts_value(id, description, trigger))};
            GVariantBuilder bind_options;
            g_variant_builder_init(&bind_options, G_VARIANT_TYPE_VARDICT);
            call_with_response(
                s, "BindShortcuts",
                +[](GVariant* options, void* p) {
                    auto* d = static_cast<bind_data*>(p);
                    return g_variant_new("(o@a(sa{sv})s@a{sv})", d->session.c_str(), d->shortcuts, "", options);
                },
                &data, &bind_options, [weak, generation, id, trigger, done](guint32 code, GVariant* results) {
                    const std::shared_ptr<state> s = weak.lock();
                    if (!s || s->generation != generation)
                        return;
                    std::string described;
                    const bool bound = code == 0 && lists_shortcut(results, id, &described);
                    if (bound)
                        s->trigger = trigger;
                    done(bound, described);
                });
            g_variant_unref(data.shortcuts);
        });
}

} // namespace

portal_shortcut::portal_shortcut(GDBusConnection* bus, std::function<void(const std::string&)> pressed,
                                 std::string name, std::string id_prefix)
    : s_(std::make_shared<state>())
{
    s_->bus = G_DBUS_CONNECTION(g_object_ref(bus));
    s_->pressed = std::move(pressed);
    s_->name = std::move(name);
    s_->id_prefix = std::move(id_prefix);
}

portal_shortcut::~portal_shortcut()
{
    close_session(*s_);
    g_dbus_connection_flush_sync(s_->bus, nullptr, nullptr);
    g_object_unref(s_->bus);
}

void portal_shortcut::find_out(std::function<void(bool)> answer)
{
    // The portal may be started for the call, as on a desktop's first use.
    g_dbus_connection_call(s_->bus, portal_name, portal_path, "org.freedesktop.DBus.Properties", "Get",
                           g_variant_new("(ss)", shortcuts_interface, "version"), G_VARIANT_TYPE("(v)"),
                           G_DBUS_CALL_FLAGS_NONE, portal_call_ms, nullptr,
                           +[](GObject* source, GAsyncResult* result, gpointer data) {
                               const std::unique_ptr<std::function<void(bool)>> answer(
                                   static_cast<std::function<void(bool)>*>(data));
                               GError* error = nullptr;
                               GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
                               if (reply)
                                   g_variant_unref(reply);
                               else {
                                   g_debug("no global shortcuts from the desktop portal: %s", error->message);
                                   g_error_free(error);
                               }
                               (*answer)(reply != nullptr);
                           },
                           new std::function<void(bool)>(std::move(answer)));
}

const std::string& portal_shortcut::bound_trigger() const { return s_->trigger; }

void portal_shortcut::bind(const std::string& trigger, const std::string& description,
                           std::function<void(bool, const std::string&)> done)
{
    if (!done)
        done = [](bool, const std::string&) {};
    s_->trigger.clear();
    const unsigned long generation = ++s_->generation;
    const std::weak_ptr<state> weak = s_;
    // The session's name is the same for every key: a desktop may name what
    // it stores after it (Plasma does), so it is closed before the next.
    close_session(*s_, [weak, generation, trigger, description, done] {
        const std::shared_ptr<state> s = weak.lock();
        if (!s || s->generation != generation)
            return;
        if (trigger.empty()) {
            done(true, "");
            return;
        }
        create_session(s, generation, trigger, description, done);
    });
}

std::string portal_trigger(bool control, bool alt, bool shift, bool super, const std::string& keysym_name)
{
    std::string trigger;
    for (const auto& [held, name] : {std::pair{control, "CTRL"}, {alt, "ALT"}, {shift, "SHIFT"}, {super, "LOGO"}})
        if (held)
            trigger += std::string(name) + "+";
    return trigger + keysym_name;
}

} // namespace desktop::host
