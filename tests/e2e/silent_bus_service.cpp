// A program on the session bus that owns a name and never answers: every
// method call addressed to it is recorded (interface and member, one line
// each, in the record file) and dropped, as by an application that hangs
// while it is being activated. The ready file appears once the name is owned.
//
//   silent_bus_service NAME RECORD READY
#include <gio/gio.h>

#include <cstdio>
#include <cstdlib>

namespace {

const char* record_path;

GDBusMessage* drop_calls(GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer)
{
    if (!incoming || g_dbus_message_get_message_type(message) != G_DBUS_MESSAGE_TYPE_METHOD_CALL)
        return message;
    if (g_strcmp0(g_dbus_message_get_interface(message), "org.freedesktop.DBus.Peer") == 0)
        return message; // the bus's own pings
    FILE* record = fopen(record_path, "a");
    if (record) {
        fprintf(record, "%s.%s\n", g_dbus_message_get_interface(message) ? g_dbus_message_get_interface(message) : "",
                g_dbus_message_get_member(message) ? g_dbus_message_get_member(message) : "");
        fclose(record);
    }
    g_object_unref(message);
    return nullptr; // no answer, ever
}

void on_acquired(GDBusConnection*, const gchar*, gpointer ready)
{
    g_file_set_contents(static_cast<const char*>(ready), "ready\n", -1, nullptr);
}

void on_lost(GDBusConnection*, const gchar* name, gpointer)
{
    fprintf(stderr, "silent_bus_service: could not own %s\n", name);
    exit(1);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        fprintf(stderr, "usage: silent_bus_service NAME RECORD READY\n");
        return 2;
    }
    record_path = argv[2];
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        fprintf(stderr, "silent_bus_service: %s\n", error->message);
        return 1;
    }
    g_dbus_connection_add_filter(bus, drop_calls, nullptr, nullptr);
    g_bus_own_name_on_connection(bus, argv[1], G_BUS_NAME_OWNER_FLAGS_NONE, on_acquired, on_lost, argv[3], nullptr);
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    g_main_loop_run(loop);
    return 0;
}
