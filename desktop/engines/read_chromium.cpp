// The Chromium family's profiles: the engines of each profile's "Web Data"
// (table keywords), with the icons of its "Favicons".
#include "desktop/engines/address_template.h"
#include "desktop/engines/found_engines.h"
#include "desktop/engines/site_icons.h"
#include "desktop/engines/snapshot_db.h"
#include "desktop/glib_ptr.h"
#include "desktop/translate.h"

#include <json-glib/json-glib.h>

#include <algorithm>
#include <map>
#include <memory>

namespace desktop::engines {
namespace {

struct browser {
    const char* kind;
    const char* folder; // below XDG_CONFIG_HOME
};

constexpr browser browsers[] = {
    {"Chromium", "chromium"},
    {"Google Chrome", "google-chrome"},
    {"Google Chrome Beta", "google-chrome-beta"},
    {"Google Chrome Dev", "google-chrome-unstable"},
    {"Brave", "BraveSoftware/Brave-Browser"},
    {"Vivaldi", "vivaldi"},
    {"Microsoft Edge", "microsoft-edge"},
    {"Microsoft Edge Beta", "microsoft-edge-beta"},
    {"Microsoft Edge Dev", "microsoft-edge-dev"},
};

// The names the person gave the profiles, from "Local State"; folder names
// where it has none.
std::map<std::string, std::string> profile_names(const std::string& root)
{
    // Each failure below returns what has been gathered, perhaps nothing; the caller then falls
    // back on folder names, so a damaged file costs only the titles.
    std::map<std::string, std::string> names;
    const g_object_ptr<JsonParser> parser(json_parser_new());
    const std::string state = root + "/Local State";
    if (!json_parser_load_from_file(parser.get(), state.c_str(), nullptr))
        return names;
    JsonNode* node = json_parser_get_root(parser.get());
    JsonObject* top = node && JSON_NODE_HOLDS_OBJECT(node) ? json_node_get_object(node) : nullptr;
    JsonObject* profile =
        top && json_object_has_member(top, "profile") ? json_object_get_object_member(top, "profile") : nullptr;
    JsonObject* cache = profile && json_object_has_member(profile, "info_cache")
                            ? json_object_get_object_member(profile, "info_cache")
                            : nullptr;
    if (!cache)
        return names;
    // The list belongs to us but the names in it belong to the object, so g_list_free releases the
    // list alone.
    GList* members = json_object_get_members(cache);
    for (GList* m = members; m; m = m->next) {
        const char* folder = static_cast<const char*>(m->data);
        JsonNode* entry = json_object_get_member(cache, folder);
        if (!JSON_NODE_HOLDS_OBJECT(entry))
            continue;
        JsonObject* info = json_node_get_object(entry);
        if (json_object_has_member(info, "name") && JSON_NODE_HOLDS_VALUE(json_object_get_member(info, "name")))
            names[folder] = json_object_get_string_member(info, "name");
    }
    g_list_free(members);
    return names;
}

bool has(const std::vector<std::string>& columns, const char* name)
{
    return std::find(columns.begin(), columns.end(), name) != columns.end();
}

// Reads one profile's engines into source. Each row ends up either in engines or in skipped with
// its reason; trouble with the whole file goes into source.problem, and the caller lists the
// source all the same.
void read_web_data(const std::string& folder, engine_source& source)
{
    const std::string path = folder + "/Web Data";
    snapshot_db db(path);
    const std::vector<std::string> columns = db.columns("keywords");
    // These three columns are needed for any engine, so a table without one of them is refused. A
    // database that did open but has other tables has no error text of its own, hence the two
    // messages.
    if (!db.get() || !has(columns, "short_name") || !has(columns, "keyword") || !has(columns, "url")) {
        // Not SQLite, or SQLite of another kind.
        add_problem(source,
                    path + ": " +
                        (db.error().empty() ? translate(N_("it is not a database of search engines")) : db.error()));
        return;
    }
    // Columns that older versions lack read as empty.
    auto optional = [&](const char* name) { return std::string(has(columns, name) ? name : "''"); };
    // The order of the columns is what the numbers in column_text below refer to, from 0 for
    // short_name to 6 for suggest_url. A missing column is replaced by '' in its place, so the
    // later ones keep their numbers.
    const std::string query = "SELECT short_name, keyword, url, " + optional("favicon_url") + ", " +
                              optional("input_encodings") + ", " + optional("search_url_post_params") +
                              ", " + optional("suggest_url") + " FROM keywords ORDER BY id";
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db.get(), query.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
        add_problem(source, path + ": " + sqlite3_errmsg(db.get()));
        return;
    }
    const std::unique_ptr<icon_store> icons = chromium_icons(folder);
    while (sqlite3_step(statement) == SQLITE_ROW) {
        const std::string name = column_text(statement, 0);
        // Parameters for a POST body mean that the address alone would not carry the phrase.
        if (!column_text(statement, 5).empty()) {
            source.skipped.push_back({name, translate(N_("it sends the phrase as a form (POST), not in the address"))});
            continue;
        }
        // The first of the encodings is the one the phrase is sent in.
        std::string charset = column_text(statement, 4);
        // "UTF-8;ISO-8859-1" becomes "UTF-8". Without a semicolon find gives npos, and substr
        // keeps the whole text.
        charset = charset.substr(0, charset.find(';'));
        const template_result resolved = resolve_template(column_text(statement, 2), charset);
        if (!resolved.usable()) {
            source.skipped.push_back({name, resolved.reason});
            continue;
        }
        // The values follow the order of found_engine's fields: name, keyword, url, icon, suggest.
        // The icon is left empty here because its lookup needs the resolved address.
        found_engine found{name, column_text(statement, 1), resolved.url, "",
                           suggest_address(column_text(statement, 6), charset)};
        if (icons)
            found.icon = icons->find(found.url, column_text(statement, 3));
        source.engines.push_back(std::move(found));
    }
    // The statement has to be finalized while db is still open; db closes only when it goes out of
    // scope after this.
    sqlite3_finalize(statement);
}

} // namespace

// Makes one source for each profile folder of each installed browser, in the order of the browsers
// table. A browser without a folder is passed over silently, as it is simply not installed.
std::vector<engine_source> read_chromium_family(const search_places& places)
{
    std::vector<engine_source> sources;
    for (const browser& b : browsers) {
        const std::string root = places.config_home + "/" + b.folder;
        GDir* dir = g_dir_open(root.c_str(), 0, nullptr);
        if (!dir)
            continue;
        const std::map<std::string, std::string> names = profile_names(root);
        std::vector<std::string> folders;
        while (const char* entry = g_dir_read_name(dir)) {
            const std::string web_data = root + "/" + entry + "/Web Data";
            // A folder counts as a profile when it holds "Web Data"; the other folders and files
            // beside the profiles drop out here.
            if (g_file_test(web_data.c_str(), G_FILE_TEST_EXISTS))
                folders.push_back(entry);
        }
        g_dir_close(dir);
        // The directory is read in no fixed order, so sorting keeps the report the same from run
        // to run. The order is by bytes: "Profile 10" comes before "Profile 2".
        std::sort(folders.begin(), folders.end());
        for (const std::string& folder : folders) {
            engine_source source;
            source.kind = b.kind;
            source.path = root + "/" + folder;
            // The folder "Profile 1" that the person named Work is titled "Chromium, profile
            // Work"; without a name it is "Chromium, profile Profile 1".
            const auto named = names.find(folder);
            source.title =
                translate_format(N_("%s, profile %s"), {b.kind, named != names.end() ? named->second : folder});
            read_web_data(source.path, source);
            sources.push_back(std::move(source));
        }
    }
    return sources;
}

} // namespace desktop::engines
