// KDE's web shortcuts: kf5/searchproviders/*.desktop (and KF6's folder) in
// the XDG data folders, the user's own file overriding the system's of the
// same name. KDE installs about a hundred; of the system's, only those the
// person made their preferred shortcuts (kuriikwsfilterrc) come in, and the
// rest are listed as skipped: nobody wants a hundred engines in the dialog.
#include "desktop/engines/address_template.h"
#include "desktop/engines/found_engines.h"
#include "desktop/glib_ptr.h"
#include "desktop/translate.h"

#include <algorithm>
#include <map>
#include <set>

namespace desktop::engines {

namespace {

// The shortcuts named in PreferredWebShortcuts, by file name without
// ".desktop".
std::set<std::string> preferred_shortcuts(const search_places& places)
{
    std::set<std::string> preferred;
    GKeyFile* keys = g_key_file_new();
    g_key_file_set_list_separator(keys, ','); // KDE's lists, unlike the desktop entries'
    const std::string path = places.config_home + "/kuriikwsfilterrc";
    if (g_key_file_load_from_file(keys, path.c_str(), G_KEY_FILE_NONE, nullptr)) {
        gsize count = 0;
        gchar** names = g_key_file_get_string_list(keys, "General", "PreferredWebShortcuts", &count, nullptr);
        for (gsize i = 0; i < count; ++i)
            preferred.insert(g_strstrip(names[i]));
        g_strfreev(names);
    }
    g_key_file_free(keys);
    return preferred;
}

} // namespace

std::vector<engine_source> read_kde_shortcuts(const search_places& places)
{
    const std::set<std::string> preferred = preferred_shortcuts(places);
    // The first folder that has a file of a name is where it is read from.
    std::map<std::string, std::string> files;
    std::vector<std::string> folders{places.data_home};
    folders.insert(folders.end(), places.data_dirs.begin(), places.data_dirs.end());
    for (const std::string& folder : folders) {
        for (const char* below : {"/kf6/searchproviders", "/kf5/searchproviders"}) {
            const std::string path = folder + below;
            GDir* dir = g_dir_open(path.c_str(), 0, nullptr);
            if (!dir)
                continue;
            while (const char* name = g_dir_read_name(dir))
                if (g_str_has_suffix(name, ".desktop"))
                    files.emplace(name, path + "/" + name);
            g_dir_close(dir);
        }
    }
    if (files.empty())
        return {};
    engine_source source;
    source.kind = "KDE";
    source.title = translate(N_("KDE web shortcuts"));
    source.path = places.data_home + "/kf5/searchproviders";
    for (const auto& [name, path] : files) {
        GKeyFile* keys = g_key_file_new();
        GError* error = nullptr;
        if (!g_key_file_load_from_file(keys, path.c_str(), G_KEY_FILE_NONE, &error)) {
            source.skipped.push_back({name, path + ": " + error->message});
            g_clear_error(&error);
            g_key_file_free(keys);
            continue;
        }
        const char* group = "Desktop Entry";
        const gchar_ptr title(g_key_file_get_locale_string(keys, group, "Name", nullptr, nullptr));
        const std::string shown = title ? title.get() : name;
        const gchar_ptr query(g_key_file_get_string(keys, group, "Query", nullptr));
        const gchar_ptr charset(g_key_file_get_string(keys, group, "Charset", nullptr));
        // Keys are separated by commas; the first is the keyword.
        const gchar_ptr words(g_key_file_get_string(keys, group, "Keys", nullptr));
        std::string keyword = words ? words.get() : "";
        keyword = keyword.substr(0, keyword.find(','));
        // Hidden: the user removed the system's shortcut of this name.
        const bool hidden = g_key_file_get_boolean(keys, group, "Hidden", nullptr);
        g_key_file_free(keys);
        if (hidden)
            continue;
        const bool own = g_str_has_prefix(path.c_str(), (places.data_home + "/").c_str());
        if (!own && !preferred.count(name.substr(0, name.size() - std::string(".desktop").size()))) {
            source.skipped.push_back({shown, translate(N_("not among your preferred web shortcuts"))});
            continue;
        }
        if (!query) {
            source.skipped.push_back({shown, translate(N_("it has no address"))});
            continue;
        }
        const template_result resolved = resolve_kde_query(query.get(), charset ? charset.get() : "");
        if (!resolved.usable()) {
            source.skipped.push_back({shown, resolved.reason});
            continue;
        }
        source.engines.push_back({shown, keyword, resolved.url, "", ""});
    }
    return {source};
}

} // namespace desktop::engines
