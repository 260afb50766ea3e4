// An OpenSearch description document, as a site offers it for download.
#include "desktop/engines/address_template.h"
#include "desktop/engines/found_engines.h"
#include "desktop/engines/site_icons.h"
#include "desktop/glib_ptr.h"
#include "desktop/translate.h"

#include <gio/gio.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstring>

namespace desktop::engines {
namespace {

// A description is a few kilobytes; its icon may make it a few hundred.
constexpr goffset largest_description = 1 << 20;

// The loop over an element's children also meets whitespace text and comments, hence the check of
// the node type before the name. The name is compared without its namespace prefix, so a prefixed
// element matches as well.
bool named(const xmlNode* node, const char* name)
{
    return node->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

// Empty both when the attribute is missing and when it is there but empty; the callers treat the
// two alike. libxml2 hands out a copy, which has to be freed here.
std::string attribute(xmlNode* node, const char* name)
{
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    std::string text = value ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
    return text;
}

std::string content(xmlNode* node)
{
    xmlChar* value = xmlNodeGetContent(node);
    std::string text = value ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
    return text;
}

} // namespace

// Yields at most one engine. A file that can't be read or isn't a description is reported through
// add_problem; a proper description without a usable address goes to skipped with its reason
// instead.
engine_source read_opensearch_file(const std::string& path)
{
    engine_source source;
    source.kind = "OpenSearch";
    source.path = path;
    // The path stands in as title for the early returns below; a parsed description replaces it.
    source.title = path;
    const g_object_ptr<GFile> file(g_file_new_for_path(path.c_str()));
    GError* error = nullptr;
    const g_object_ptr<GFileInfo> info(
        g_file_query_info(file.get(), G_FILE_ATTRIBUTE_STANDARD_SIZE, G_FILE_QUERY_INFO_NONE, nullptr, &error));
    if (!info) {
        add_problem(source, path + ": " + error->message);
        g_clear_error(&error);
        return source;
    }
    // Checked before parsing, so that an oversized file is never loaded into a tree. Exactly 1 <<
    // 20 bytes (1048576) still passes.
    if (g_file_info_get_size(info.get()) > largest_description) {
        add_problem(source, path + ": " + translate(N_("it is too large to be an OpenSearch description")));
        return source;
    }
    // No network, no external entities, no DTD: the file alone.
    xmlDoc* doc = xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!doc) {
        const xmlError* last = xmlGetLastError();
        // libxml2 ends its messages with a newline, which would break the line shown to the user;
        // the loop below trims it.
        std::string why = last && last->message ? last->message : translate(N_("it is not an XML document"));
        while (!why.empty() && (why.back() == '\n' || why.back() == ' '))
            why.pop_back();
        if (last && last->line > 0)
            why = translate_format(N_("line %s: %s"), {std::to_string(last->line), why});
        add_problem(source, path + ": " + why);
        return source;
    }
    xmlNode* root = xmlDocGetRootElement(doc);
    if (!root || !named(root, "OpenSearchDescription")) {
        add_problem(source, path + ": " + translate(N_("it is not an OpenSearch description")));
        xmlFreeDoc(doc);
        return source;
    }
    std::string name, charset, icon;
    // Both point into doc, so they are valid only until xmlFreeDoc.
    xmlNode* results = nullptr;
    xmlNode* suggestions = nullptr;
    bool posts = false;
    // The loop only picks out elements. Addresses are built after it, because InputEncoding may
    // come after the Url elements it applies to.
    for (xmlNode* child = root->children; child; child = child->next) {
        // ShortName wins wherever it stands: it replaces a LongName already taken, while a
        // LongName only fills an empty name.
        if (named(child, "ShortName") || (named(child, "LongName") && name.empty()))
            name = content(child);
        else if (named(child, "InputEncoding") && charset.empty())
            charset = content(child);
        else if (named(child, "Image") && icon.empty())
            icon = icon_from_data_address(content(child));
        else if (named(child, "Url")) {
            const std::string type = attribute(child, "type");
            const std::string method = attribute(child, "method");
            const bool get = method.empty() || g_ascii_strcasecmp(method.c_str(), "GET") == 0;
            // Has to come before the type test below, which passes over everything that is not a
            // results page.
            if (type == "application/x-suggestions+json" && get && !suggestions)
                suggestions = child;
            // A Url without a type counts as a results page.
            if (!type.empty() && type != "text/html")
                continue;
            // A POST address is only remembered, to give the right reason if no GET address turns
            // up. With a POST Url followed by a GET one, the GET one becomes results.
            if (!method.empty() && g_ascii_strcasecmp(method.c_str(), "GET") != 0)
                posts = true;
            else if (!results)
                results = child;
        }
    }
    if (name.find_first_not_of(" \t\r\n") == std::string::npos)
        name = path;
    source.title = translate_format(N_("OpenSearch description %s"), {path});
    if (!results) {
        source.skipped.push_back({name, posts
                                            ? translate(N_("it sends the phrase as a form (POST), not in the address"))
                                            : translate(N_("it has no address for results pages"))});
        xmlFreeDoc(doc);
        return source;
    }
    // Parameters given as elements (Mozilla's form) follow the template.
    auto address_of = [](xmlNode* url) {
        std::string address = attribute(url, "template");
        for (xmlNode* param = url->children; param; param = param->next) {
            if (!named(param, "Param"))
                continue;
            address += address.find('?') == std::string::npos ? '?' : '&';
            address += attribute(param, "name") + "=" + attribute(param, "value");
        }
        return address;
    };
    // Both addresses are copied out of the tree here, before it is freed.
    const std::string address = address_of(results);
    const std::string suggest = suggestions ? suggest_address(address_of(suggestions), charset) : std::string();
    xmlFreeDoc(doc);
    const template_result resolved = resolve_template(address, charset);
    if (!resolved.usable())
        source.skipped.push_back({name, resolved.reason});
    else
        source.engines.push_back({name, "", resolved.url, icon, suggest});
    return source;
}

} // namespace desktop::engines
