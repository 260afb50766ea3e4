// A running Zembra that is slow to claim the keys handed over: it owns the
// application id on the session bus, answers Show naming the window given
// (the key recorder, which has the focus) once the file RECORD.typed is
// there or a moment has passed, and answers HandOverKeys
// only after CLAIM_DELAY_MS, as a host on a loaded machine. It keeps each
// offer as a host does: typed (written to the record, one "typed KEYCODE"
// line per press) on a commit only, dropped ("dropped") when its asker gives
// up. The ready file appears once the name is owned.
//
//   slow_key_taker APP_ID WINDOW CLAIM_DELAY_MS RECORD READY
#include <gio/gio.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

const char* record_path;
std::string typed_path; // RECORD.typed: the test has typed its keys
// Below the asker's wait for its answer.
constexpr gint64 show_wait_ms = 450;
guint32 window;
guint claim_delay_ms;
// Offers by id: the press keycodes.
std::map<guint64, std::vector<guint8>> offers;

void record(const std::string& line)
{
    if (FILE* f = fopen(record_path, "a")) {
        fprintf(f, "%s\n", line.c_str());
        fclose(f);
    }
}


void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant* parameters,
             GDBusMethodInvocation* invocation, gpointer)
{
    if (g_strcmp0(method, "Show") == 0) {
        // Answered once the test has typed (the keys are held until then),
        // or in time for the asker all the same.
        struct waiting {
            GDBusMethodInvocation* invocation;
            gint64 until;
        };
        g_timeout_add(5, +[](gpointer data) -> gboolean {
            auto* w = static_cast<waiting*>(data);
            if (!g_file_test(typed_path.c_str(), G_FILE_TEST_EXISTS) && g_get_monotonic_time() < w->until)
                return G_SOURCE_CONTINUE;
            g_dbus_method_invocation_return_value(w->invocation, g_variant_new("(bu)", TRUE, window));
            delete w;
            return G_SOURCE_REMOVE;
        }, new waiting{invocation, g_get_monotonic_time() + show_wait_ms * 1000});
        return;
    }
    if (g_strcmp0(method, "HandOverKeys") == 0) {
        guint64 offer = 0;
        GVariantIter* keys = nullptr;
        g_variant_get(parameters, "(ta(byqu))", &offer, &keys);
        std::vector<guint8> presses;
        gboolean press = FALSE;
        guchar keycode = 0;
        guint16 state = 0;
        guint32 time = 0;
        while (g_variant_iter_next(keys, "(byqu)", &press, &keycode, &state, &time))
            if (press)
                presses.push_back(keycode);
        g_variant_iter_free(keys);
        offers[offer] = presses;
        record("offered " + std::to_string(presses.size()));
        // Kept from now, claimed late.
        g_timeout_add(claim_delay_ms, +[](gpointer data) -> gboolean {
            g_dbus_method_invocation_return_value(static_cast<GDBusMethodInvocation*>(data),
                                                  g_variant_new("(b)", TRUE));
            return G_SOURCE_REMOVE;
        }, invocation);
        return;
    }
    if (g_strcmp0(method, "SettleKeys") == 0) {
        guint64 offer = 0;
        gboolean commit = FALSE;
        g_variant_get(parameters, "(tb)", &offer, &commit);
        const auto it = offers.find(offer);
        const bool kept = it != offers.end();
        if (kept && commit)
            for (const guint8 keycode : it->second)
                record("typed " + std::to_string(keycode));
        else
            record("dropped");
        if (kept)
            offers.erase(it);
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", kept && commit));
        return;
    }
    g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD, "%s", method);
}

bool owned = false;

void on_acquired(GDBusConnection*, const gchar*, gpointer ready)
{
    owned = true;
    g_file_set_contents(static_cast<const char*>(ready), "ready\n", -1, nullptr);
}

// Before it is owned, the name is still an earlier taker's, on its way out:
// this one waits in the queue for it.
void on_lost(GDBusConnection*, const gchar* name, gpointer)
{
    if (!owned)
        return;
    fprintf(stderr, "slow_key_taker: lost %s\n", name);
    exit(1);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 6) {
        fprintf(stderr, "usage: slow_key_taker APP_ID WINDOW CLAIM_DELAY_MS RECORD READY\n");
        return 2;
    }
    const std::string app_id = argv[1];
    window = static_cast<guint32>(strtoul(argv[2], nullptr, 0));
    claim_delay_ms = static_cast<guint>(strtoul(argv[3], nullptr, 10));
    record_path = argv[4];
    typed_path = std::string(argv[4]) + ".typed";
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        fprintf(stderr, "slow_key_taker: %s\n", error->message);
        return 1;
    }
    const std::string xml = "<node><interface name='" + app_id +
                            ".Instance'><method name='Show'>"
                            "<arg type='s' direction='in'/><arg type='x' direction='in'/>"
                            "<arg type='s' direction='in'/><arg type='b' direction='in'/>"
                            "<arg type='b' direction='out'/><arg type='u' direction='out'/>"
                            "</method><method name='HandOverKeys'>"
                            "<arg type='t' direction='in'/><arg type='a(byqu)' direction='in'/>"
                            "<arg type='b' direction='out'/>"
                            "</method><method name='SettleKeys'>"
                            "<arg type='t' direction='in'/><arg type='b' direction='in'/>"
                            "<arg type='b' direction='out'/>"
                            "</method></interface></node>";
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(xml.c_str(), &error);
    if (!node) {
        fprintf(stderr, "slow_key_taker: %s\n", error->message);
        return 1;
    }
    std::string path = "/";
    for (const char c : app_id)
        path += c == '.' ? '/' : c == '-' ? '_' : c;
    static const GDBusInterfaceVTable vtable = {on_call, nullptr, nullptr, {}};
    if (!g_dbus_connection_register_object(bus, path.c_str(), node->interfaces[0], &vtable, nullptr, nullptr,
                                           &error)) {
        fprintf(stderr, "slow_key_taker: %s\n", error->message);
        return 1;
    }
    g_bus_own_name_on_connection(bus, app_id.c_str(), G_BUS_NAME_OWNER_FLAGS_NONE, on_acquired, on_lost, argv[5],
                                 nullptr);
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    g_main_loop_run(loop);
    return 0;
}
