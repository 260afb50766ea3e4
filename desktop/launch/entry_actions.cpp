// A file type's program started from its desktop entry through GIO, with the
// entry's "new-window" action when asked for and the action can take the URL.
#include "desktop/glib_ptr.h"
#include "desktop/launch/gio_launch.h"
#include "desktop/launch/launch.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <string>

namespace desktop::launch {

namespace {

failure refuse(failure::kind why, const char* step)
{
    failure result;
    result.why = why;
    result.step = step;
    return result;
}

bool has_action(GDesktopAppInfo* entry, const char* action)
{
    const gchar* const* actions = g_desktop_app_info_list_actions(entry);
    for (; actions && *actions; ++actions) {
        if (g_strcmp0(*actions, action) == 0)
            return true;
    }
    return false;
}

// The entry's action as an entry of its own: its Exec line in place of the
// entry's, everything else (name, icon, terminal) kept, so that GIO expands
// the action's field codes with the URL. Null when the entry has no such
// action or the action's program cannot be found.
desktop::g_object_ptr<GDesktopAppInfo> action_as_entry(GDesktopAppInfo* entry, const char* action)
{
    const char* filename = g_desktop_app_info_get_filename(entry);
    if (!filename || !has_action(entry, action))
        return nullptr;
    GKeyFile* keys = g_key_file_new();
    desktop::g_object_ptr<GDesktopAppInfo> result;
    const std::string group = std::string("Desktop Action ") + action;
    if (g_key_file_load_from_file(keys, filename, G_KEY_FILE_NONE, nullptr)) {
        desktop::gchar_ptr exec(g_key_file_get_string(keys, group.c_str(), G_KEY_FILE_DESKTOP_KEY_EXEC, nullptr));
        if (exec) {
            g_key_file_set_string(keys, G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_EXEC, exec.get());
            // The action's command is what is run, not an activation of the
            // entry's D-Bus service, which would drop the URL.
            g_key_file_remove_key(keys, G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_DBUS_ACTIVATABLE, nullptr);
            result.reset(g_desktop_app_info_new_from_keyfile(keys));
        }
    }
    g_key_file_unref(keys);
    return result;
}

} // namespace

failure open_with_type_program(const std::string& mime_type, const std::string& url, bool new_window)
{
    desktop::g_object_ptr<GAppInfo> app(g_app_info_get_default_for_type(mime_type.c_str(), FALSE));
    if (!app || !G_IS_DESKTOP_APP_INFO(app.get()))
        return refuse(failure::kind::no_program, "the file type has no program");
    GDesktopAppInfo* entry = G_DESKTOP_APP_INFO(app.get());

    desktop::g_object_ptr<GDesktopAppInfo> action;
    if (new_window && has_action(entry, "new-window")) {
        action = action_as_entry(entry, "new-window");
        if (!action)
            return refuse(failure::kind::not_found, "the new-window action's program cannot be found");
        // An action that cannot take the URL (a plain "--new-window") would
        // open an empty window; the entry's own command then carries it.
        if (!g_app_info_supports_uris(G_APP_INFO(action.get())))
            action.reset();
    }
    GAppInfo* chosen = action ? G_APP_INFO(action.get()) : app.get();
    if (!g_app_info_supports_uris(chosen))
        return refuse(failure::kind::no_program, "the program's entry cannot take a URL");
    return launch_with_url(chosen, url, "the program could not be started");
}

} // namespace desktop::launch
