// A file type's program, or a browser, started from its desktop entry through
// GIO, with the entry's "new-window" action when asked for and the action can
// take the URL, or in a private window.
#include "desktop/glib_ptr.h"
#include "desktop/launch/gio_launch.h"
#include "desktop/launch/launch.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <cstring>
#include <string>
#include <vector>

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
// With add_url, an action whose command has no place for a URL gets one at
// its end: its program is then given the URL as its last argument.
desktop::g_object_ptr<GDesktopAppInfo> action_as_entry(GDesktopAppInfo* entry, const char* action, bool add_url = false)
{
    const char* filename = g_desktop_app_info_get_filename(entry);
    if (!filename || !has_action(entry, action))
        return nullptr;
    GKeyFile* keys = g_key_file_new();
    desktop::g_object_ptr<GDesktopAppInfo> result;
    const std::string group = std::string("Desktop Action ") + action;
    if (g_key_file_load_from_file(keys, filename, G_KEY_FILE_NONE, nullptr)) {
        desktop::gchar_ptr exec(g_key_file_get_string(keys, group.c_str(), G_KEY_FILE_DESKTOP_KEY_EXEC, nullptr));
        if (exec && add_url && !std::strstr(exec.get(), "%u") && !std::strstr(exec.get(), "%U"))
            exec.reset(g_strconcat(exec.get(), " %u", nullptr));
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

// The private-window switches of browsers that document one, by the name
// of their program.
struct private_switch {
    const char* program;
    const char* option;
};
constexpr private_switch private_switches[] = {
    {"chromium", "--incognito"},
    {"chromium-browser", "--incognito"},
    {"google-chrome", "--incognito"},
    {"google-chrome-stable", "--incognito"},
    {"brave-browser", "--incognito"},
    {"vivaldi", "--incognito"},
    {"vivaldi-stable", "--incognito"},
    {"microsoft-edge", "--inprivate"},
    {"microsoft-edge-stable", "--inprivate"},
    {"firefox", "--private-window"},
    {"firefox-esr", "--private-window"},
};

const char* private_option(const char* word)
{
    const desktop::gchar_ptr base(g_path_get_basename(word));
    for (const private_switch& known : private_switches) {
        if (std::strcmp(base.get(), known.program) == 0)
            return known.option;
    }
    return nullptr;
}

// A word of an Exec line as the desktop entry format quotes it.
std::string exec_word(const char* word)
{
    if (*word && !std::strpbrk(word, " \t\n\"'\\><~|&;$*?#()`"))
        return word;
    std::string quoted = "\"";
    for (const char* c = word; *c; ++c) {
        if (std::strchr("\"`$\\", *c))
            quoted += '\\';
        quoted += *c;
    }
    return quoted + "\"";
}

// The entry with its browser's private-window switch right after the
// browser's program in its command, which a wrapper (env, a launcher) may
// come before; null when the command names no browser known to have one.
desktop::g_object_ptr<GDesktopAppInfo> with_private_switch(GDesktopAppInfo* entry)
{
    const char* filename = g_desktop_app_info_get_filename(entry);
    if (!filename)
        return nullptr;
    GKeyFile* keys = g_key_file_new();
    desktop::g_object_ptr<GDesktopAppInfo> result;
    gchar** words = nullptr;
    desktop::gchar_ptr exec;
    if (g_key_file_load_from_file(keys, filename, G_KEY_FILE_NONE, nullptr))
        exec.reset(g_key_file_get_string(keys, G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_EXEC, nullptr));
    if (exec && g_shell_parse_argv(exec.get(), nullptr, &words, nullptr)) {
        std::string line;
        bool added = false, past_program = false;
        for (gchar** word = words; *word; ++word) {
            const bool field_code = **word == '%';
            if (!line.empty())
                line += ' ';
            line += field_code ? std::string(*word) : exec_word(*word);
            // Only a word before the first field code can be the program.
            past_program = past_program || field_code;
            if (!added && !past_program) {
                if (const char* option = private_option(*word)) {
                    line += std::string(" ") + option;
                    added = true;
                }
            }
        }
        if (added) {
            g_key_file_set_string(keys, G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_EXEC, line.c_str());
            g_key_file_remove_key(keys, G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_DBUS_ACTIVATABLE, nullptr);
            result.reset(g_desktop_app_info_new_from_keyfile(keys));
        }
        g_strfreev(words);
    }
    g_key_file_unref(keys);
    return result;
}

// The browser's way to a private window: its entry's action, else its
// program's known switch; null when it has neither.
desktop::g_object_ptr<GDesktopAppInfo> private_window_entry(GDesktopAppInfo* entry)
{
    if (has_action(entry, "new-private-window"))
        return action_as_entry(entry, "new-private-window", true);
    return with_private_switch(entry);
}

} // namespace

failure open_in_browser(const browser_choice& browser, const std::vector<std::string>& urls, std::string* name)
{
    if (name)
        name->clear();
    if (urls.empty())
        return refuse(failure::kind::no_program, "nothing to open");
    desktop::g_object_ptr<GAppInfo> app;
    if (!browser.entry_id.empty()) {
        std::string id = browser.entry_id;
        if (!g_str_has_suffix(id.c_str(), ".desktop"))
            id += ".desktop";
        // An entry whose program is missing is no browser either.
        app.reset(G_APP_INFO(g_desktop_app_info_new(id.c_str())));
        if (!app)
            return refuse(failure::kind::no_entry, "the named browser's entry is not installed");
    } else if (browser.html_program) {
        app.reset(g_app_info_get_default_for_type("text/html", FALSE));
    } else {
        const desktop::gchar_ptr scheme(g_uri_parse_scheme(urls.front().c_str()));
        if (scheme)
            app.reset(g_app_info_get_default_for_uri_scheme(scheme.get()));
    }
    if (!app)
        return refuse(failure::kind::no_program, "no browser takes the address");
    if (name)
        *name = g_app_info_get_display_name(app.get());

    GAppInfo* chosen = app.get();
    desktop::g_object_ptr<GDesktopAppInfo> variant;
    GDesktopAppInfo* entry = G_IS_DESKTOP_APP_INFO(app.get()) ? G_DESKTOP_APP_INFO(app.get()) : nullptr;
    if (browser.window == browser_window::private_window) {
        if (entry)
            variant = private_window_entry(entry);
        if (!variant)
            return refuse(failure::kind::no_private_window, "the browser has no private window");
        chosen = G_APP_INFO(variant.get());
    } else if (browser.window == browser_window::new_window && entry && has_action(entry, "new-window")) {
        variant = action_as_entry(entry, "new-window");
        if (!variant)
            return refuse(failure::kind::not_found, "the new-window action's program cannot be found");
        // As for the file type's program: an action with no place for the
        // URL leaves the entry's own command to carry it.
        if (g_app_info_supports_uris(G_APP_INFO(variant.get())))
            chosen = G_APP_INFO(variant.get());
    }
    if (!g_app_info_supports_uris(chosen))
        return refuse(failure::kind::no_program, "the browser's entry cannot take a URL");
    return launch_with_urls(chosen, urls, "the browser could not be started");
}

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
