/*
 * Brings engines found elsewhere into the user's page and reports the outcome per source, as text
 * or JSON. import_command reads the user's page, or else the default one, collects the sources,
 * asks plan_import which engines the page already has, and hands the rest to add_engines and
 * write_page in one batch. The printers run last and only read the source_report list. Its
 * pointers lead into the vector of sources, so that vector must stay unchanged until printing is
 * done. An error with the page itself ends the command before a report is printed.
 */
#include "desktop/engines/import_command.h"
#include "desktop/engines/engine_page.h"
#include "desktop/glib_ptr.h"
#include "desktop/translate.h"

#include <json-glib/json-glib.h>

#include <cstdio>

namespace desktop::engines {
namespace {

// What one source contributed. The pointers borrow from import_command's vector of sources and own
// nothing. left_off stays empty until add_engines has answered, and from then on left_off[i]
// belongs to added[i].
struct source_report {
    const engine_source* source;
    std::vector<const found_engine*> added;
    std::vector<std::string> left_off; // beside added
    std::vector<const found_engine*> present;
};

void print_text(const std::vector<source_report>& reports, const std::string& page, std::size_t added)
{
    for (const source_report& report : reports) {
        const engine_source& source = *report.source;
        // The path follows in brackets unless the title already contains it, so it is not shown
        // twice. An empty path is found in every title, which leaves the title alone.
        if (source.title.find(source.path) == std::string::npos)
            std::printf("%s (%s)\n", source.title.c_str(), source.path.c_str());
        else
            std::printf("%s\n", source.title.c_str());
        for (std::size_t i = 0; i < report.added.size(); ++i) {
            const found_engine& engine = *report.added[i];
            // An empty entry means that no keyword was refused; the branches below then only ask
            // whether the engine has one.
            if (!report.left_off[i].empty())
                std::printf("  %s\n",
                            translate_format(N_("added without its keyword \"%s\", which another engine has: %s, %s"),
                                             {report.left_off[i], engine.name, engine.url})
                                .c_str());
            else if (!engine.keyword.empty())
                std::printf("  %s\n", translate_format(N_("added: %s (keyword %s), %s"),
                                                       {engine.name, engine.keyword, engine.url})
                                          .c_str());
            else
                std::printf("  %s\n", translate_format(N_("added: %s, %s"), {engine.name, engine.url}).c_str());
        }
        for (const found_engine* engine : report.present)
            std::printf("  %s\n", translate_format(N_("already in the page: %s"), {engine->name}).c_str());
        for (const skipped_engine& skipped : source.skipped)
            std::printf("  %s\n", translate_format(N_("skipped: %s: %s"), {skipped.name, skipped.reason}).c_str());
        if (!source.problem.empty())
            std::printf("  %s\n", translate_format(N_("could not be read: %s"), {source.problem}).c_str());
    }
    if (reports.empty())
        std::printf("%s\n", translate(N_("No browser profiles, web shortcuts or files with engines were found.")));
    // dngettext picks the singular or plural form by the count, as the language of the catalogue
    // requires, and the placeholders are filled in afterwards.
    if (added > 0)
        std::printf("%s\n",
                    fill_placeholders(dngettext("zembra", "%s engine added to %s", "%s engines added to %s", added),
                                      {std::to_string(added), page})
                        .c_str());
    else
        std::printf("%s\n", translate(N_("Nothing was added: the page has every engine found.")));
}

void print_json(const std::vector<source_report>& reports, const std::string& page, std::size_t added)
{
    // The builder is driven in strict order: each value inside an object needs its member name set
    // just before it, and each begin needs its end, or the tree comes out incomplete.
    JsonBuilder* b = json_builder_new();
    json_builder_begin_object(b);
    json_builder_set_member_name(b, "page");
    json_builder_add_string_value(b, page.c_str());
    json_builder_set_member_name(b, "added");
    json_builder_add_int_value(b, static_cast<gint64>(added));
    json_builder_set_member_name(b, "sources");
    json_builder_begin_array(b);
    for (const source_report& report : reports) {
        const engine_source& source = *report.source;
        json_builder_begin_object(b);
        // The values are pointers, so no string is copied. All four pairs have to deduce to the
        // same type, or the braced list would not compile.
        for (const auto& [key, value] : {std::pair{"kind", &source.kind}, std::pair{"title", &source.title},
                                         std::pair{"path", &source.path}, std::pair{"problem", &source.problem}}) {
            json_builder_set_member_name(b, key);
            json_builder_add_string_value(b, value->c_str());
        }
        json_builder_set_member_name(b, "added");
        json_builder_begin_array(b);
        for (std::size_t i = 0; i < report.added.size(); ++i) {
            const found_engine& engine = *report.added[i];
            json_builder_begin_object(b);
            json_builder_set_member_name(b, "name");
            json_builder_add_string_value(b, engine.name.c_str());
            json_builder_set_member_name(b, "keyword");
            // The keyword is given as it stands in the page. If "w" was refused, keyword is "" and
            // keyword_left_off is "w"; if it was kept, keyword is "w" and keyword_left_off is "".
            json_builder_add_string_value(b, report.left_off[i].empty() ? engine.keyword.c_str() : "");
            json_builder_set_member_name(b, "keyword_left_off");
            json_builder_add_string_value(b, report.left_off[i].c_str());
            json_builder_set_member_name(b, "url");
            json_builder_add_string_value(b, engine.url.c_str());
            json_builder_set_member_name(b, "icon");
            // Only whether there is an icon is told, which keeps the image data out of the output.
            json_builder_add_boolean_value(b, !engine.icon.empty());
            json_builder_end_object(b);
        }
        json_builder_end_array(b);
        json_builder_set_member_name(b, "present");
        json_builder_begin_array(b);
        for (const found_engine* engine : report.present) {
            json_builder_begin_object(b);
            json_builder_set_member_name(b, "name");
            json_builder_add_string_value(b, engine->name.c_str());
            json_builder_set_member_name(b, "url");
            json_builder_add_string_value(b, engine->url.c_str());
            json_builder_end_object(b);
        }
        json_builder_end_array(b);
        json_builder_set_member_name(b, "skipped");
        json_builder_begin_array(b);
        for (const skipped_engine& skipped : source.skipped) {
            json_builder_begin_object(b);
            json_builder_set_member_name(b, "name");
            json_builder_add_string_value(b, skipped.name.c_str());
            json_builder_set_member_name(b, "reason");
            json_builder_add_string_value(b, skipped.reason.c_str());
            json_builder_end_object(b);
        }
        json_builder_end_array(b);
        json_builder_end_object(b);
    }
    json_builder_end_array(b);
    json_builder_end_object(b);
    // json_builder_get_root passes ownership to the caller and the generator keeps its own copy,
    // so root, generator and builder are each released once.
    JsonNode* root = json_builder_get_root(b);
    JsonGenerator* generator = json_generator_new();
    json_generator_set_root(generator, root);
    json_generator_set_pretty(generator, TRUE);
    const gchar_ptr text(json_generator_to_data(generator, nullptr));
    std::printf("%s\n", text.get());
    g_object_unref(generator);
    json_node_unref(root);
    g_object_unref(b);
}

// Errors go to stderr, so that a reader of the JSON on stdout never finds them mixed in.
void fail(const std::string& text)
{
    std::fprintf(stderr, "%s: %s\n", g_get_prgname(), text.c_str());
}

} // namespace

page_paths session_page_paths()
{
    page_paths paths;
    const gchar_ptr own(g_build_filename(g_get_user_config_dir(), "Varnholt Software", "Zembra.xml", nullptr));
    paths.own = own.get();
    // If the link cannot be read, fallback stays empty; import_command then fails on reading it,
    // unless the user has a page of their own.
    const gchar_ptr program(g_file_read_link("/proc/self/exe", nullptr));
    if (program) {
        const gchar_ptr folder(g_path_get_dirname(program.get()));
        const gchar_ptr page(g_build_filename(folder.get(), "Zembra.xml", nullptr));
        paths.fallback = page.get();
    }
    return paths;
}

int import_command(const std::string& file, bool json, const page_paths& pages, const search_places& places)
{
    // The user's page, or the default one that becomes theirs.
    const bool own = g_file_test(pages.own.c_str(), G_FILE_TEST_EXISTS);
    // The choice rests on existence alone. A user's page that exists but cannot be read ends in an
    // error below and is not replaced by the default one.
    const std::string& from = own ? pages.own : pages.fallback;
    gchar* contents = nullptr;
    gsize length = 0;
    GError* error = nullptr;
    if (!g_file_get_contents(from.c_str(), &contents, &length, &error)) {
        fail(error->message);
        g_clear_error(&error);
        return 1;
    }
    const std::string page(contents, length);
    g_free(contents);
    // The form of the page is checked before any source is read, so an unusual page costs no
    // search and is not written to.
    const page_engines in_page = read_page_engines(page);
    if (!in_page.problem.empty()) {
        fail(translate_format(N_("the engines of %s are not in the usual form, so nothing was added (%s)"),
                              {from, in_page.problem}));
        return 1;
    }

    std::vector<engine_source> sources;
    // A named file replaces the search: the browsers and shortcuts are not read at all then.
    if (!file.empty())
        sources.push_back(read_opensearch_file(file));
    else
        sources = read_all(places);
    // This has to come before the engines are copied into wanted, or the copies would go into the
    // page without the icons found here.
    add_missing_icons(sources);

    // The plan is indexed like the sources: plan[s][e] speaks of sources[s].engines[e].
    const auto plan = plan_import(in_page.engines, sources);
    std::vector<source_report> reports;
    std::vector<found_engine> wanted;
    for (std::size_t s = 0; s < sources.size(); ++s) {
        source_report& report = reports.emplace_back();
        report.source = &sources[s];
        for (std::size_t e = 0; e < plan[s].size(); ++e) {
            if (plan[s][e].present) {
                report.present.push_back(&sources[s].engines[e]);
            } else {
                // added and wanted grow together, so wanted is the added lists of all reports laid
                // end to end.
                report.added.push_back(&sources[s].engines[e]);
                wanted.push_back(sources[s].engines[e]);
            }
        }
    }
    // With nothing new the page is not written, so a user without a page of their own does not get
    // one from such a run.
    if (!wanted.empty()) {
        const added_engines added = add_engines(page, wanted);
        if (!added.problem.empty()) {
            fail(translate_format(N_("the engines of %s are not in the usual form, so nothing was added (%s)"),
                                  {from, added.problem}));
            return 1;
        }
        std::string why;
        if (!write_page(pages.own, added.text, why)) {
            fail(translate_format(N_("the page %s could not be written, so nothing was added (%s)"), {pages.own, why}));
            return 1;
        }
        // Deals the flat answer back to the reports in the order wanted was filled. If the first
        // source adds two engines and the second one, entries 0 and 1 go to the first and entry 2
        // to the second.
        std::size_t next = 0;
        for (source_report& report : reports)
            for (std::size_t i = 0; i < report.added.size(); ++i)
                report.left_off.push_back(added.keywords_left_off[next++]);
    }
    if (json)
        print_json(reports, pages.own, wanted.size());
    else
        print_text(reports, wanted.empty() ? from : pages.own, wanted.size());
    // Only a problem with the named file makes the status 1 here. A browser profile that could not
    // be read is told in the report and leaves it at 0.
    return !file.empty() && !sources.front().problem.empty() ? 1 : 0;
}

} // namespace desktop::engines
