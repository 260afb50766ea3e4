#include "desktop/engines/engine_page.h"
#include "desktop/glib_ptr.h"
#include "desktop/translate.h"

#include <glib.h>
#include <glib/gstdio.h>
#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <set>

namespace desktop::engines {
namespace {

constexpr const char* slot = "{searchTerms}";

const xmlChar* x(const char* text)
{
    return reinterpret_cast<const xmlChar*>(text);
}

bool is_element(const xmlNode* node, const char* name)
{
    return node && node->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

std::string attribute(const xmlNode* node, const char* name)
{
    xmlChar* value = xmlGetProp(node, x(name));
    std::string text = value ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
    return text;
}

bool has_class(const xmlNode* node, const char* name)
{
    const gchar_ptr classes(g_strdup(attribute(node, "class").c_str()));
    gchar** words = g_strsplit_set(classes.get(), " \t\r\n", -1);
    bool found = false;
    for (gchar** w = words; *w && !found; ++w)
        found = std::strcmp(*w, name) == 0;
    g_strfreev(words);
    return found;
}

// The page parsed, with where in its bytes each element ends (just past its
// end tag), which the tree itself does not keep.
struct parsed_page {
    xmlDoc* doc = nullptr;
    std::map<const xmlNode*, std::size_t> ends;
    std::string problem;
    ~parsed_page() { xmlFreeDoc(doc); }
};

void end_element(void* context, const xmlChar* name, const xmlChar* prefix, const xmlChar* uri)
{
    auto* parser = static_cast<xmlParserCtxt*>(context);
    auto* page = static_cast<parsed_page*>(parser->_private);
    // The parser has just read the end tag's '>'.
    if (parser->node && parser->input)
        page->ends[parser->node] = static_cast<std::size_t>(parser->input->consumed) +
                                   static_cast<std::size_t>(parser->input->cur - parser->input->base);
    xmlSAX2EndElementNs(context, name, prefix, uri);
}

void parse(const std::string& text, parsed_page& page)
{
    xmlParserCtxt* parser = xmlCreateMemoryParserCtxt(text.data(), static_cast<int>(text.size()));
    if (!parser) {
        page.problem = translate(N_("there is not enough memory to read it"));
        return;
    }
    parser->sax->endElementNs = end_element;
    parser->_private = &page;
    // The page alone: no network, no entities from elsewhere, no DTD.
    xmlCtxtUseOptions(parser, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    xmlParseDocument(parser);
    if (!parser->wellFormed || !parser->myDoc) {
        const xmlError* error = xmlCtxtGetLastError(parser);
        std::string why = error && error->message ? error->message : translate(N_("it is not well-formed XML"));
        while (!why.empty() && (why.back() == '\n' || why.back() == ' '))
            why.pop_back();
        page.problem = translate_format(N_("line %s: %s"), {std::to_string(error ? error->line : 0), why});
        xmlFreeDoc(parser->myDoc);
    } else if (parser->input && parser->input->buf && parser->input->buf->encoder) {
        // Offsets are of the converted text; only UTF-8 is written back.
        page.problem = translate(N_("it is not written in UTF-8"));
        xmlFreeDoc(parser->myDoc);
    } else {
        page.doc = parser->myDoc;
    }
    parser->myDoc = nullptr;
    xmlFreeParserCtxt(parser);
}

void collect(xmlNode* node, std::vector<xmlNode*>& labels, std::vector<xmlNode*>& loose, std::set<std::string>& ids)
{
    for (; node; node = node->next) {
        if (node->type != XML_ELEMENT_NODE)
            continue;
        if (const std::string id = attribute(node, "id"); !id.empty())
            ids.insert(id);
        const std::string name = attribute(node, "name");
        if (is_element(node, "input") && (name == "engine" || name == "url")) {
            const xmlNode* label = node->parent;
            if (!(is_element(label, "label") && has_class(label, "engine")))
                loose.push_back(node);
            else if (labels.empty() || labels.back() != label)
                labels.push_back(node->parent);
        }
        collect(node->children, labels, loose, ids);
    }
}

xmlNode* find_box(xmlNode* node)
{
    for (; node; node = node->next) {
        if (node->type != XML_ELEMENT_NODE)
            continue;
        if (has_class(node, "engines"))
            return node;
        if (xmlNode* inner = find_box(node->children))
            return inner;
    }
    return nullptr;
}

struct engine_blocks {
    std::vector<xmlNode*> labels;
    std::vector<page_engine> engines;
    std::set<std::string> ids;
    xmlNode* box = nullptr;
    std::string problem;
};

engine_blocks find_engines(xmlDoc* doc)
{
    engine_blocks found;
    std::vector<xmlNode*> loose;
    collect(xmlDocGetRootElement(doc), found.labels, loose, found.ids);
    if (!loose.empty()) {
        found.problem =
            translate_format(N_("line %s: an \"engine\" or \"url\" input outside a <label class=\"engine\">"),
                             {std::to_string(xmlGetLineNo(loose.front()))});
        return found;
    }
    found.box = found.labels.empty() ? find_box(xmlDocGetRootElement(doc)) : found.labels.front()->parent;
    if (!found.box) {
        found.problem = translate(N_("it has no box of engines (an element of class \"engines\")"));
        return found;
    }
    for (xmlNode* label : found.labels) {
        if (label->parent != found.box) {
            found.problem = translate_format(N_("line %s: the engines are not side by side in one box"),
                                             {std::to_string(xmlGetLineNo(label))});
            return found;
        }
        page_engine engine;
        int radios = 0, urls = 0;
        std::string name;
        for (xmlNode* child = label->children; child; child = child->next) {
            if (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) {
                name += reinterpret_cast<const char*>(child->content);
            } else if (is_element(child, "input") && attribute(child, "name") == "engine") {
                ++radios;
                engine.id = attribute(child, "id");
                engine.keyword = attribute(child, "data-keyword");
            } else if (is_element(child, "input") && attribute(child, "name") == "url") {
                ++urls;
                engine.url = attribute(child, "value");
            } else if (is_element(child, "img") && engine.icon.empty()) {
                engine.icon = attribute(child, "src");
            } else if (child->type == XML_ELEMENT_NODE) {
                xmlChar* text = xmlNodeGetContent(child);
                name += text ? reinterpret_cast<const char*>(text) : "";
                xmlFree(text);
            }
        }
        if (radios != 1 || urls != 1) {
            found.problem = translate_format(
                N_("line %s: an engine's label does not hold one \"engine\" radio and one \"url\" input"),
                {std::to_string(xmlGetLineNo(label))});
            return found;
        }
        engine.name = plain_name(name);
        found.engines.push_back(std::move(engine));
    }
    return found;
}

std::string lower(const std::string& text)
{
    const gchar_ptr down(g_utf8_casefold(text.c_str(), -1));
    return down.get();
}

bool one_word(const std::string& keyword)
{
    if (keyword.empty())
        return false;
    for (const char* p = keyword.c_str(); *p; p = g_utf8_next_char(p))
        if (g_unichar_isspace(g_utf8_get_char(p)) || g_unichar_iscntrl(g_utf8_get_char(p)))
            return false;
    return true;
}

// A radio id made of the name: "e-" and its letters and digits.
std::string new_id(const std::string& name, std::set<std::string>& ids)
{
    std::string stem;
    for (const char c : name) {
        if (g_ascii_isalnum(c))
            stem += g_ascii_tolower(c);
        else if (!stem.empty() && stem.back() != '-')
            stem += '-';
    }
    while (!stem.empty() && stem.back() == '-')
        stem.pop_back();
    if (stem.empty())
        stem = "engine";
    std::string id = "e-" + stem;
    for (int n = 2; ids.count(id); ++n)
        id = "e-" + stem + "-" + std::to_string(n);
    ids.insert(id);
    return id;
}

// Text fit for an attribute or a text node: valid UTF-8 and only the
// characters XML allows.
std::string xml_text(const std::string& text)
{
    const gchar_ptr valid(g_utf8_make_valid(text.c_str(), static_cast<gssize>(text.size())));
    std::string out;
    for (const char* p = valid.get(); *p; p = g_utf8_next_char(p)) {
        const gunichar c = g_utf8_get_char(p);
        if (c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c != 0xFFFE && c != 0xFFFF))
            out.append(p, static_cast<std::size_t>(g_utf8_next_char(p) - p));
    }
    return out;
}

// One engine block, indented as the page's are, as libxml2 writes it.
std::string engine_block(xmlDoc* doc, xmlNode* box, const std::string& indent, const found_engine& engine,
                         const std::string& id, const std::string& keyword)
{
    xmlNode* label = xmlNewDocNode(doc, box->ns, x("label"), nullptr);
    xmlAddChild(box, label);
    xmlSetProp(label, x("class"), x("engine"));
    xmlSetProp(label, x("for"), x(id.c_str()));
    const std::string inner = "\n" + indent + "  ";
    auto add_element = [&](const char* name) {
        xmlAddChild(label, xmlNewDocText(doc, x(inner.c_str())));
        return xmlAddChild(label, xmlNewDocNode(doc, box->ns, x(name), nullptr));
    };
    xmlNode* radio = add_element("input");
    xmlSetProp(radio, x("type"), x("radio"));
    xmlSetProp(radio, x("name"), x("engine"));
    xmlSetProp(radio, x("id"), x(id.c_str()));
    xmlSetProp(radio, x("value"), x(id.substr(2).c_str()));
    if (!keyword.empty())
        xmlSetProp(radio, x("data-keyword"), x(xml_text(keyword).c_str()));
    xmlNode* url = add_element("input");
    xmlSetProp(url, x("type"), x("hidden"));
    xmlSetProp(url, x("name"), x("url"));
    xmlSetProp(url, x("value"), x(xml_text(engine.url).c_str()));
    if (!engine.icon.empty()) {
        // 32 pixels drawn at 16: sharp at scale 2.
        xmlNode* icon = add_element("img");
        xmlSetProp(icon, x("class"), x("icon"));
        xmlSetProp(icon, x("src"), x(xml_text(engine.icon).c_str()));
        xmlSetProp(icon, x("width"), x("16"));
        xmlSetProp(icon, x("height"), x("16"));
        xmlSetProp(icon, x("alt"), x(""));
    }
    // The name is a text node: whatever it holds is written as text.
    const std::string name = inner + xml_text(plain_name(engine.name)) + "\n" + indent;
    xmlAddChild(label, xmlNewDocText(doc, x(name.c_str())));
    xmlBuffer* buffer = xmlBufferCreate();
    xmlNodeDump(buffer, doc, label, 0, 0);
    std::string text(reinterpret_cast<const char*>(xmlBufferContent(buffer)),
                     static_cast<std::size_t>(xmlBufferLength(buffer)));
    xmlBufferFree(buffer);
    xmlUnlinkNode(label);
    xmlFreeNode(label);
    return text;
}

} // namespace

std::string plain_name(const std::string& name)
{
    const gchar_ptr valid(g_utf8_make_valid(name.c_str(), static_cast<gssize>(name.size())));
    std::string out;
    bool space = false;
    for (const char* p = valid.get(); *p; p = g_utf8_next_char(p)) {
        const gunichar c = g_utf8_get_char(p);
        if (g_unichar_isspace(c) || g_unichar_iscntrl(c)) {
            space = !out.empty();
            continue;
        }
        if (space)
            out += ' ';
        space = false;
        out.append(p, static_cast<std::size_t>(g_utf8_next_char(p) - p));
    }
    return out;
}

bool same_address(const std::string& a, const std::string& b)
{
    auto with_slot = [](const std::string& url) { return url.find(slot) == std::string::npos ? url + slot : url; };
    return with_slot(a) == with_slot(b);
}

page_engines read_page_engines(const std::string& page_text)
{
    page_engines result;
    parsed_page page;
    parse(page_text, page);
    if (!page.doc) {
        result.problem = page.problem;
        return result;
    }
    engine_blocks blocks = find_engines(page.doc);
    result.problem = blocks.problem;
    if (result.problem.empty())
        result.engines = std::move(blocks.engines);
    return result;
}

added_engines add_engines(const std::string& page_text, const std::vector<found_engine>& engines)
{
    added_engines result;
    parsed_page page;
    parse(page_text, page);
    if (!page.doc) {
        result.problem = page.problem;
        return result;
    }
    engine_blocks blocks = find_engines(page.doc);
    if (!blocks.problem.empty()) {
        result.problem = blocks.problem;
        return result;
    }
    // After the last engine, indented as it is; into an empty box, before
    // its end tag.
    std::size_t at = 0;
    std::string indent;
    if (!blocks.labels.empty()) {
        xmlNode* last = blocks.labels.back();
        at = page.ends.at(last);
        if (last->prev && last->prev->type == XML_TEXT_NODE) {
            const std::string before = reinterpret_cast<const char*>(last->prev->content);
            const std::size_t line = before.rfind('\n');
            indent = line == std::string::npos ? "" : before.substr(line + 1);
        }
    } else {
        const std::size_t end = page.ends.at(blocks.box);
        at = page_text.rfind("</", end);
        if (at == std::string::npos) {
            // <div class="engines"/>: there is no inside to add to.
            result.problem = translate(N_("its box of engines is an empty element"));
            return result;
        }
        indent = "  ";
    }
    std::set<std::string> keywords;
    for (const page_engine& engine : blocks.engines)
        if (!engine.keyword.empty())
            keywords.insert(lower(engine.keyword));
    std::string blocks_text;
    for (const found_engine& engine : engines) {
        std::string keyword = engine.keyword;
        std::string left_off;
        if (!keyword.empty() && (!one_word(keyword) || !keywords.insert(lower(keyword)).second)) {
            left_off = keyword;
            keyword.clear();
        }
        result.keywords_left_off.push_back(left_off);
        const std::string id = new_id(engine.name, blocks.ids);
        blocks_text += "\n" + indent + engine_block(page.doc, blocks.box, indent, engine, id, keyword);
    }
    if (blocks.labels.empty())
        blocks_text += "\n" + indent.substr(2);
    result.text = page_text.substr(0, at) + blocks_text + page_text.substr(at);
    return result;
}

std::vector<std::vector<planned_engine>> plan_import(const std::vector<page_engine>& page,
                                                     const std::vector<engine_source>& sources)
{
    std::vector<std::string> urls;
    std::set<std::string> keywords;
    for (const page_engine& engine : page) {
        urls.push_back(engine.url);
        if (!engine.keyword.empty())
            keywords.insert(lower(engine.keyword));
    }
    std::vector<std::vector<planned_engine>> plan;
    for (const engine_source& source : sources) {
        std::vector<planned_engine>& planned = plan.emplace_back();
        for (const found_engine& engine : source.engines) {
            planned_engine next{engine, false, false};
            for (const std::string& url : urls)
                next.present = next.present || same_address(url, engine.url);
            if (!next.present) {
                // An engine found twice (two profiles) is added once.
                urls.push_back(engine.url);
                next.keyword_clashes = !engine.keyword.empty() &&
                                       (!one_word(engine.keyword) || !keywords.insert(lower(engine.keyword)).second);
            }
            planned.push_back(std::move(next));
        }
    }
    return plan;
}

bool write_page(const std::string& path, const std::string& text, std::string& error)
{
    const gchar_ptr folder(g_path_get_dirname(path.c_str()));
    if (g_mkdir_with_parents(folder.get(), 0700) != 0) {
        error = std::string(folder.get()) + ": " + g_strerror(errno);
        return false;
    }
    GError* failure = nullptr;
    if (!g_file_set_contents(path.c_str(), text.data(), static_cast<gssize>(text.size()), &failure)) {
        error = failure->message;
        g_clear_error(&failure);
        return false;
    }
    return true;
}

} // namespace desktop::engines
