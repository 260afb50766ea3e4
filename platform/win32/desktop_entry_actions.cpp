// OpenWithAssociatedProgramW: a file type's program started from its
// desktop entry through GIO, with the entry's "new-window" action when asked
// for and the action can take the URL.
#include <shellapi.h>

#include "platform/win32/file_types.h"
#include "platform/win32/glib_ptr.h"
#include "platform/win32/shell_launch.h"
#include "platform/win32/wide_text.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <string>

namespace {

// The failure of OpenWithAssociatedProgramW: as ShellExecuteW's, for a BOOL
// call.
BOOL refuse(const win32::system_error& error, const char* what)
{
    g_debug("OpenWithAssociatedProgramW: %s (error %lu)", what, static_cast<unsigned long>(error.code));
    win32::set_last_error(error);
    return FALSE;
}

BOOL refuse(DWORD code, const char* what)
{
    return refuse(win32::system_error{code, {}}, what);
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
win32::g_object_ptr<GDesktopAppInfo> action_as_entry(GDesktopAppInfo* entry, const char* action)
{
    const char* filename = g_desktop_app_info_get_filename(entry);
    if (!filename || !has_action(entry, action))
        return nullptr;
    GKeyFile* keys = g_key_file_new();
    win32::g_object_ptr<GDesktopAppInfo> result;
    const std::string group = std::string("Desktop Action ") + action;
    if (g_key_file_load_from_file(keys, filename, G_KEY_FILE_NONE, nullptr)) {
        win32::gchar_ptr exec(g_key_file_get_string(keys, group.c_str(), G_KEY_FILE_DESKTOP_KEY_EXEC, nullptr));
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

BOOL WINAPI OpenWithAssociatedProgramW(LPCWSTR pszExtension, LPCWSTR pszUrl, DWORD dwFlags)
{
    if (!pszExtension || !pszUrl || !*pszUrl || (dwFlags & ~static_cast<DWORD>(OAP_NEW_WINDOW)) != 0)
        return refuse(ERROR_INVALID_PARAMETER, "invalid arguments");
    const auto type = win32::mime_type_for_extension(win32::wide_to_utf8(pszExtension));
    if (!type)
        return refuse(ERROR_NO_ASSOCIATION, "the extension has no file type");
    win32::g_object_ptr<GAppInfo> app(g_app_info_get_default_for_type(type->c_str(), FALSE));
    if (!app || !G_IS_DESKTOP_APP_INFO(app.get()))
        return refuse(ERROR_NO_ASSOCIATION, "the file type has no program");
    GDesktopAppInfo* entry = G_DESKTOP_APP_INFO(app.get());

    win32::g_object_ptr<GDesktopAppInfo> action;
    if ((dwFlags & OAP_NEW_WINDOW) != 0 && has_action(entry, "new-window")) {
        action = action_as_entry(entry, "new-window");
        if (!action)
            return refuse(ERROR_FILE_NOT_FOUND, "the new-window action's program cannot be found");
        // An action that cannot take the URL (a plain "--new-window") would
        // open an empty window; the entry's own command then carries it.
        if (!g_app_info_supports_uris(G_APP_INFO(action.get())))
            action.reset();
    }
    GAppInfo* chosen = action ? G_APP_INFO(action.get()) : app.get();
    if (!g_app_info_supports_uris(chosen))
        return refuse(ERROR_NO_ASSOCIATION, "the program's entry cannot take a URL");

    const win32::system_error error = win32::shell::launch_with_url(chosen, win32::wide_to_utf8(pszUrl));
    if (error.code != ERROR_SUCCESS)
        return refuse(error, "the program could not be started");
    return TRUE;
}
