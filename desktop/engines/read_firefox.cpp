// Firefox's profiles: the engines of search.json.mozlz4 and the keyword
// bookmarks of places.sqlite, with the icons of favicons.sqlite.
#include "desktop/engines/address_template.h"
#include "desktop/engines/found_engines.h"
#include "desktop/engines/mozlz4.h"
#include "desktop/engines/site_icons.h"
#include "desktop/engines/snapshot_db.h"
#include "desktop/glib_ptr.h"
#include "desktop/translate.h"

#include <json-glib/json-glib.h>

#include <memory>

namespace desktop::engines {
namespace {

// search.json.mozlz4 is a few hundred kilobytes at most.
constexpr gsize largest_search_file = 16u << 20;

// The member as text, or "" when the object is null, the member is absent or it is not a string.
// Callers can therefore chain lookups without checking each step, but cannot tell an absent member
// from an empty one.
std::string member_string(JsonObject* object, const char* name)
{
    if (!object || !json_object_has_member(object, name))
        return "";
    JsonNode* node = json_object_get_member(object, name);
    if (!JSON_NODE_HOLDS_VALUE(node) || json_node_get_value_type(node) != G_TYPE_STRING)
        return "";
    return json_node_get_string(node);
}

// Null stands for a null object, an absent member and a member of another type alike. The result
// is borrowed from the parser's tree and lives only as long as the parser.
JsonObject* member_object(JsonObject* object, const char* name)
{
    if (!object || !json_object_has_member(object, name))
        return nullptr;
    JsonNode* node = json_object_get_member(object, name);
    return JSON_NODE_HOLDS_OBJECT(node) ? json_node_get_object(node) : nullptr;
}

JsonArray* member_array(JsonObject* object, const char* name)
{
    if (!object || !json_object_has_member(object, name))
        return nullptr;
    JsonNode* node = json_object_get_member(object, name);
    return JSON_NODE_HOLDS_ARRAY(node) ? json_node_get_array(node) : nullptr;
}

// Only a real JSON true counts; a number 1 or the text "true" is false here.
bool member_true(JsonObject* object, const char* name)
{
    if (!object || !json_object_has_member(object, name))
        return false;
    JsonNode* node = json_object_get_member(object, name);
    return JSON_NODE_HOLDS_VALUE(node) && json_node_get_value_type(node) == G_TYPE_BOOLEAN &&
           json_node_get_boolean(node);
}

// The first usable-looking address of the engine: the one for results
// pages (type text/html, or no type).
JsonObject* results_url(JsonArray* urls)
{
    // A null array, which member_array gives for an absent member, ends the loop at once.
    for (guint i = 0; urls && i < json_array_get_length(urls); ++i) {
        JsonObject* url = json_array_get_object_element(urls, i);
        const std::string type = member_string(url, "type");
        if (url && (type.empty() || type == "text/html"))
            return url;
    }
    return nullptr;
}

// The engine's suggestions address (type application/x-suggestions+json,
// by GET), with its parameters; empty when it has none.
std::string suggestions_url(JsonArray* urls, const std::string& charset)
{
    for (guint i = 0; urls && i < json_array_get_length(urls); ++i) {
        JsonObject* url = json_array_get_object_element(urls, i);
        if (!url || member_string(url, "type") != "application/x-suggestions+json")
            continue;
        const std::string method = member_string(url, "method");
        // The first suggestions entry decides: if it is not sent by GET the engine gets no
        // suggestions address, and later entries are not tried.
        if (!method.empty() && g_ascii_strcasecmp(method.c_str(), "GET") != 0)
            return {};
        std::string address = member_string(url, "template");
        JsonArray* params = member_array(url, "params");
        for (guint j = 0; params && j < json_array_get_length(params); ++j) {
            JsonObject* param = json_array_get_object_element(params, j);
            const std::string key = member_string(param, "name");
            if (key.empty())
                continue;
            // The separator is looked up afresh for each parameter, so the first one adds '?' if
            // the template has none and the following ones add '&'.
            address += address.find('?') == std::string::npos ? '?' : '&';
            address += key + "=" + member_string(param, "value");
        }
        return suggest_address(address, charset);
    }
    return {};
}

// One engine of search.json: found or skipped.
void read_search_engine(JsonObject* engine, engine_source& source, icon_store* icons)
{
    const std::string name = member_string(engine, "_name");
    JsonObject* meta = member_object(engine, "_metaData");
    // Hidden engines are told as skipped before their address is looked at, so this reason wins
    // over any other.
    if (member_true(meta, "hidden")) {
        source.skipped.push_back({name, translate(N_("it is hidden in Firefox"))});
        return;
    }
    JsonObject* url = results_url(member_array(engine, "_urls"));
    if (!url) {
        // Firefox's own engines carry their addresses in the program, not
        // in the profile.
        source.skipped.push_back(
            {name, member_true(engine, "_isAppProvided") || member_true(engine, "_isConfigEngine")
                       ? translate(N_("it is built into Firefox, which keeps its address to itself"))
                       : translate(N_("it has no address for results pages"))});
        return;
    }
    const std::string method = member_string(url, "method");
    // An absent method means GET, and the comparison ignores case.
    if (!method.empty() && g_ascii_strcasecmp(method.c_str(), "GET") != 0) {
        source.skipped.push_back({name, translate(N_("it sends the phrase as a form (POST), not in the address"))});
        return;
    }
    // The parameters of a GET address follow its template.
    std::string address = member_string(url, "template");
    JsonArray* params = member_array(url, "params");
    for (guint i = 0; params && i < json_array_get_length(params); ++i) {
        JsonObject* param = json_array_get_object_element(params, i);
        const std::string key = member_string(param, "name");
        if (key.empty())
            continue;
        // A template ending in "/find" with the parameters q={searchTerms} and l=en ends up as
        // "/find?q={searchTerms}&l=en".
        address += address.find('?') == std::string::npos ? '?' : '&';
        address += key + "=" + member_string(param, "value");
    }
    // Resolved only now, because the slot for the phrase may stand in a parameter and not in the
    // template.
    const template_result resolved = resolve_template(address, member_string(engine, "queryCharset"));
    if (!resolved.usable()) {
        source.skipped.push_back({name, resolved.reason});
        return;
    }
    // The alias under _metaData takes precedence; the engine's own _definedAliases are consulted
    // only when it is empty.
    found_engine found{name, member_string(meta, "alias"), resolved.url, "",
                       suggestions_url(member_array(engine, "_urls"), member_string(engine, "queryCharset"))};
    if (found.keyword.empty()) {
        JsonArray* aliases = member_array(engine, "_definedAliases");
        // Only the first alias is considered. If it is not a string the keyword stays empty, which
        // found_engine allows.
        if (aliases && json_array_get_length(aliases) > 0) {
            JsonNode* first = json_array_get_element(aliases, 0);
            if (JSON_NODE_HOLDS_VALUE(first) && json_node_get_value_type(first) == G_TYPE_STRING)
                found.keyword = json_node_get_string(first);
        }
    }
    // The icon held in the list itself comes first, and the profile's icon store is asked only
    // when that gives nothing.
    found.icon = icon_from_data_address(member_string(engine, "_iconURL"));
    if (found.icon.empty() && icons)
        found.icon = icons->find(found.url, "");
    source.engines.push_back(std::move(found));
}

// Works through the file in stages: size, reading, decompression, JSON, list of engines. A failure
// at one stage adds one problem to the source and stops this reader only, so the keyword bookmarks
// are still read.
void read_search_json(const std::string& folder, engine_source& source, icon_store* icons)
{
    const std::string path = folder + "/search.json.mozlz4";
    // A profile without this file is no problem; it merely adds no engines here.
    if (!g_file_test(path.c_str(), G_FILE_TEST_EXISTS))
        return;
    gchar* contents = nullptr;
    gsize length = 0;
    GError* error = nullptr;
    const g_object_ptr<GFile> file(g_file_new_for_path(path.c_str()));
    g_object_ptr<GFileInfo> info(
        g_file_query_info(file.get(), G_FILE_ATTRIBUTE_STANDARD_SIZE, G_FILE_QUERY_INFO_NONE, nullptr, nullptr));
    // The size is asked before the file is loaded, so a huge one never fills memory. Exactly 16
    // MiB still passes. If the size cannot be had, reading goes ahead and reports its own error.
    if (info && g_file_info_get_size(info.get()) > static_cast<goffset>(largest_search_file)) {
        add_problem(source, translate_format(N_("%s: it is too large to be a list of engines"), {path}));
        return;
    }
    if (!g_file_get_contents(path.c_str(), &contents, &length, &error)) {
        add_problem(source, path + ": " + error->message);
        g_clear_error(&error);
        return;
    }
    // Copied with its length, since the data holds zero bytes, the first of them already in the
    // magic.
    const std::string bytes(contents, length);
    g_free(contents);
    std::string text, reason;
    if (!decode_mozlz4(bytes, text, reason)) {
        add_problem(source, path + ": " + reason);
        return;
    }
    const g_object_ptr<JsonParser> parser(json_parser_new());
    // error can be used again because it is still null after the successful read; GLib requires
    // that of an error it is to fill.
    if (!json_parser_load_from_data(parser.get(), text.data(), static_cast<gssize>(text.size()), &error)) {
        add_problem(source, path + ": " + error->message);
        g_clear_error(&error);
        return;
    }
    JsonNode* root = json_parser_get_root(parser.get());
    JsonArray* engines =
        root && JSON_NODE_HOLDS_OBJECT(root) ? member_array(json_node_get_object(root), "engines") : nullptr;
    // Covers a root that is not an object as well as an engines member that is absent or not an
    // array.
    if (!engines) {
        add_problem(source, path + ": " + translate(N_("it holds no list of engines")));
        return;
    }
    for (guint i = 0; i < json_array_get_length(engines); ++i)
        if (JsonObject* engine = json_array_get_object_element(engines, i))
            read_search_engine(engine, source, icons);
}

// Keyword bookmarks: a keyword, an address with %s, perhaps form data.
void read_keyword_bookmarks(const std::string& folder, engine_source& source, icon_store* icons)
{
    const std::string path = folder + "/places.sqlite";
    if (!g_file_test(path.c_str(), G_FILE_TEST_EXISTS))
        return;
    snapshot_db db(path);
    // A database that could not be opened and one without the table both end here. An empty
    // db.error() tells them apart and selects the text.
    if (!db.get() || db.columns("moz_keywords").empty()) {
        const std::string why = db.error().empty() ? translate(N_("it has no keyword bookmarks table")) : db.error();
        add_problem(source, path + ": " + why);
        return;
    }
    sqlite3_stmt* statement = nullptr;
    // The join drops keywords whose address row is gone. The inner query takes the title of the
    // bookmark with the lowest id, so a page bookmarked as 7 and 12 is named after 7 and still
    // gives one row.
    const char* query =
        "SELECT k.keyword, p.url, k.post_data, "
        "(SELECT b.title FROM moz_bookmarks b WHERE b.fk = p.id ORDER BY b.id LIMIT 1) "
        "FROM moz_keywords k JOIN moz_places p ON p.id = k.place_id ORDER BY k.id";
    if (sqlite3_prepare_v2(db.get(), query, -1, &statement, nullptr) != SQLITE_OK) {
        add_problem(source, path + ": " + sqlite3_errmsg(db.get()));
        return;
    }
    while (sqlite3_step(statement) == SQLITE_ROW) {
        const std::string keyword = column_text(statement, 0);
        // A keyword whose address has no titled bookmark goes by the keyword itself, so that the
        // report and the page have something to show.
        std::string name = column_text(statement, 3);
        if (name.empty())
            name = keyword;
        // Form data stored with the keyword means the phrase travels in the body, which an address
        // cannot express.
        if (!column_text(statement, 2).empty()) {
            source.skipped.push_back({name, translate(N_("it sends the phrase as a form (POST), not in the address"))});
            continue;
        }
        // Bookmarks mark the phrase with %s where search engines use {searchTerms}, hence a
        // resolver of their own.
        const template_result resolved = resolve_keyword_bookmark(column_text(statement, 1));
        if (!resolved.usable()) {
            source.skipped.push_back({name, resolved.reason});
            continue;
        }
        found_engine found{name, keyword, resolved.url, "", ""};
        if (icons)
            found.icon = icons->find(found.url, "");
        source.engines.push_back(std::move(found));
    }
    sqlite3_finalize(statement);
}

// Where Firefox keeps its profiles: its classic folder, the XDG one of
// newer versions, and those of the Snap and Flatpak packages.
std::vector<std::string> firefox_roots(const search_places& places)
{
    return {places.home + "/.mozilla/firefox", places.config_home + "/mozilla/firefox",
            places.home + "/snap/firefox/common/.mozilla/firefox",
            places.home + "/.var/app/org.mozilla.firefox/.mozilla/firefox"};
}

} // namespace

// Goes through each root that has a profiles.ini and makes one source per profile listed there.
// Profiles are taken from the ini and not from the folders, so one stored outside the root is
// found too.
std::vector<engine_source> read_firefox(const search_places& places)
{
    std::vector<engine_source> sources;
    for (const std::string& root : firefox_roots(places)) {
        const std::string ini = root + "/profiles.ini";
        if (!g_file_test(ini.c_str(), G_FILE_TEST_EXISTS))
            continue;
        GKeyFile* keys = g_key_file_new();
        GError* error = nullptr;
        if (!g_key_file_load_from_file(keys, ini.c_str(), G_KEY_FILE_NONE, &error)) {
            // The unreadable ini becomes a source of its own with only a problem, so the report
            // tells of it, and the remaining roots are still read.
            sources.push_back({"Firefox", "Firefox", ini, {}, {}, ini + ": " + error->message});
            g_clear_error(&error);
            g_key_file_free(keys);
            continue;
        }
        gchar** groups = g_key_file_get_groups(keys, nullptr);
        for (gchar** group = groups; *group; ++group) {
            // Other groups of the file, such as General, describe no profile.
            if (!g_str_has_prefix(*group, "Profile"))
                continue;
            const gchar_ptr path(g_key_file_get_string(keys, *group, "Path", nullptr));
            if (!path)
                continue;
            const gchar_ptr name(g_key_file_get_string(keys, *group, "Name", nullptr));
            // IsRelative is 1 unless it says otherwise.
            GError* absent = nullptr;
            // For an absent key the call returns 0 and sets absent, so the second half makes it
            // true; IsRelative=0 returns 0 without an error and gives false. The call must stand
            // on the left, since absent is set by it.
            const bool relative = g_key_file_get_integer(keys, *group, "IsRelative", &absent) != 0 || absent;
            g_clear_error(&absent);
            engine_source source;
            source.kind = "Firefox";
            // A relative Path of "abc.default" is appended to the root, while an absolute one is
            // used as it is.
            source.path = relative ? root + "/" + path.get() : path.get();
            source.title = translate_format(N_("Firefox, profile %s"), {name ? name.get() : path.get()});
            // Checked here because both readers return silently when their file is missing, and a
            // vanished profile would otherwise look like one without engines.
            if (!g_file_test(source.path.c_str(), G_FILE_TEST_IS_DIR)) {
                source.problem =
                    translate_format(N_("%s names the profile folder %s, which does not exist"), {ini, source.path});
                sources.push_back(std::move(source));
                continue;
            }
            // One store serves both readers of the profile. They only borrow the pointer, which
            // may be null, and test it before use.
            const std::unique_ptr<icon_store> icons = firefox_icons(source.path);
            read_search_json(source.path, source, icons.get());
            read_keyword_bookmarks(source.path, source, icons.get());
            // Added even when nothing was found, so that each existing profile shows up in the
            // report.
            sources.push_back(std::move(source));
        }
        g_strfreev(groups);
        g_key_file_free(keys);
    }
    return sources;
}

} // namespace desktop::engines
