/*
 * Reads and rewrites the list of search engines held in an XML page. The page is parsed with
 * libxml2 to find the engine labels, while SAX callbacks note the byte offsets of their elements;
 * changes are then spliced into the original text, so markup outside the touched blocks is not
 * written anew. Reading, adding and setting engines go through read_blocks, which yields a tree
 * and blocks pointing into it, or a problem text. Editing, removing and moving one engine read the
 * list, change it and hand it whole to set_engines. Saving the resulting text is a separate step
 * for the caller.
 */
#include "desktop/engines/engine_page.h"
#include "desktop/glib_ptr.h"
#include "desktop/translate.h"

#include <gio/gio.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <set>

namespace desktop::engines {
namespace {

// same_address appends this where an address lacks it, and engine_problem swaps it for a plain
// word before parsing the address.
constexpr const char* slot = "{searchTerms}";

// libxml2 takes its strings as unsigned char. The pointer is the same one, so the text must live
// until the call it is passed to returns.
const xmlChar* x(const char* text)
{
    return reinterpret_cast<const xmlChar*>(text);
}

// A null node is simply not a match, so callers can pass a parent without testing it. The
// namespace is not compared, so a page with a default xmlns matches as well.
bool is_element(const xmlNode* node, const char* name)
{
    return node && node->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

// A missing attribute and an empty one both come back as an empty string. xmlGetProp hands out a
// copy, which has to be freed here.
std::string attribute(const xmlNode* node, const char* name)
{
    xmlChar* value = xmlGetProp(node, x(name));
    std::string text = value ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
    return text;
}

// The class attribute is a list of words, so whole words are compared: "engine big" has the class
// engine, while "engines" does not.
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

// The page parsed, with where in its bytes each element starts (its '<')
// and ends (just past its end tag), which the tree itself does not keep.
struct parsed_page {
    // Owned here and freed with the struct. The nodes in the maps and in engine_blocks belong to
    // this tree, so the page must outlive its blocks.
    xmlDoc* doc = nullptr;
    // Borrowed from the caller of parse; start_element searches it backwards for the '<'.
    const std::string* text = nullptr;
    std::map<const xmlNode*, std::size_t> starts;
    std::map<const xmlNode*, std::size_t> ends;
    std::string problem;
    ~parsed_page() { xmlFreeDoc(doc); }
};

// The parser drops text it has finished with from its buffer. consumed counts those bytes and cur
// - base the ones read since, so 4000 dropped and 120 into the buffer make offset 4120.
std::size_t read_so_far(const xmlParserCtxt* parser)
{
    return static_cast<std::size_t>(parser->input->consumed) +
           static_cast<std::size_t>(parser->input->cur - parser->input->base);
}

void end_element(void* context, const xmlChar* name, const xmlChar* prefix, const xmlChar* uri)
{
    auto* parser = static_cast<xmlParserCtxt*>(context);
    auto* page = static_cast<parsed_page*>(parser->_private);
    // The parser has just read the end tag's '>'.
    if (parser->node && parser->input)
        page->ends[parser->node] = read_so_far(parser);
    // The standard handler moves parser->node up to the parent, so the end has to be noted before
    // this call or it would be filed under the wrong element.
    xmlSAX2EndElementNs(context, name, prefix, uri);
}

void start_element(void* context, const xmlChar* name, const xmlChar* prefix, const xmlChar* uri, int namespaces,
                   const xmlChar** namespace_list, int attributes, int defaulted, const xmlChar** attribute_list)
{
    auto* parser = static_cast<xmlParserCtxt*>(context);
    auto* page = static_cast<parsed_page*>(parser->_private);
    // The standard handler creates the node and makes it parser->node, so it has to run before the
    // start can be filed under it.
    xmlSAX2StartElementNs(context, name, prefix, uri, namespaces, namespace_list, attributes, defaulted,
                          attribute_list);
    // The parser is at the tag's end ('>' or "/>", or just past it); no '<'
    // can stand inside a tag, so the last one before is its start.
    if (parser->node && parser->input) {
        const std::size_t at = read_so_far(parser);
        // With at above zero, at - 1 cannot wrap round; it is the last byte read, where the
        // backward search begins.
        if (at > 0 && at <= page->text->size())
            if (const std::size_t start = page->text->rfind('<', at - 1); start != std::string::npos)
                page->starts[parser->node] = start;
    }
}

// Leaves either page.doc or page.problem set. The page keeps a pointer to text, so text must stay
// in place while parsing runs.
void parse(const std::string& text, parsed_page& page)
{
    page.text = &text;
    xmlParserCtxt* parser = xmlCreateMemoryParserCtxt(text.data(), static_cast<int>(text.size()));
    if (!parser) {
        page.problem = translate(N_("there is not enough memory to read it"));
        return;
    }
    // The two handlers wrap libxml2's own, which still build the tree. They find the page through
    // _private, so all three must be set before xmlParseDocument.
    parser->sax->startElementNs = start_element;
    parser->sax->endElementNs = end_element;
    parser->_private = &page;
    // The page alone: no network, no entities from elsewhere, no DTD.
    xmlCtxtUseOptions(parser, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    xmlParseDocument(parser);
    if (!parser->wellFormed || !parser->myDoc) {
        const xmlError* error = xmlCtxtGetLastError(parser);
        std::string why = error && error->message ? error->message : translate(N_("it is not well-formed XML"));
        // libxml2 ends its messages with a newline, which would break the one-line problem shown
        // to the user.
        while (!why.empty() && (why.back() == '\n' || why.back() == ' '))
            why.pop_back();
        page.problem = translate_format(N_("line %s: %s"), {std::to_string(error ? error->line : 0), why});
        // A malformed page can still leave a partial tree behind, or none; xmlFreeDoc accepts
        // both.
        xmlFreeDoc(parser->myDoc);
    } else if (parser->input && parser->input->buf && parser->input->buf->encoder) {
        // Offsets are of the converted text; only UTF-8 is written back.
        page.problem = translate(N_("it is not written in UTF-8"));
        xmlFreeDoc(parser->myDoc);
    } else {
        page.doc = parser->myDoc;
    }
    // Freeing the context does not free the tree. By now the tree is either owned by page or
    // already freed, so the context lets go of its pointer.
    parser->myDoc = nullptr;
    xmlFreeParserCtxt(parser);
}

// Walks node, its later siblings and their children in document order. An engine or url input must
// be a direct child of the label: one wrapped in a span lands in loose. The ids of the elements
// walked are gathered too, since new_id has to avoid the whole page's ids, not just those of
// engines.
void collect(xmlNode* node, std::vector<xmlNode*>& labels, std::vector<xmlNode*>& loose, std::set<std::string>& ids)
{
    for (; node; node = node->next) {
        if (node->type != XML_ELEMENT_NODE)
            continue;
        if (const std::string id = attribute(node, "id"); !id.empty())
            ids.insert(id);
        const std::string name = attribute(node, "name");
        if (is_element(node, "input") && (name == "engine" || name == "url")) {
            // Both inputs of an engine lead to the same label. The first one pushes it, and the
            // second finds it at the back of the list and adds nothing.
            const xmlNode* label = node->parent;
            if (!(is_element(label, "label") && has_class(label, "engine")))
                loose.push_back(node);
            else if (labels.empty() || labels.back() != label)
                labels.push_back(node->parent);
        }
        collect(node->children, labels, loose, ids);
    }
}

// Depth first, an element before its children, so the first match in document order wins. Null
// when there is none.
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

// What find_engines gathers. labels[i] and engines[i] describe the same block, and set_engines
// indexes both with one number; after a problem engines may be the shorter of the two.
struct engine_blocks {
    std::vector<xmlNode*> labels;
    std::vector<page_engine> engines;
    // Grows as new_id hands out ids, so that engines added in one go cannot get the same one.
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
    // With engines present the box is whatever holds the first of them, whatever its class. The
    // class "engines" matters only for a page that has no engine yet.
    found.box = found.labels.empty() ? find_box(xmlDocGetRootElement(doc)) : found.labels.front()->parent;
    if (!found.box) {
        found.problem = translate(N_("it has no box of engines (an element of class \"engines\")"));
        return found;
    }
    for (xmlNode* label : found.labels) {
        // New blocks are placed and indented relative to their neighbours, which works only while
        // the labels are siblings.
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
                // The name is pieced together from loose text and from the text inside other
                // elements, then tidied by plain_name: "Foo ", a <b> holding "Web" and a line
                // break give "Foo Web".
                name += reinterpret_cast<const char*>(child->content);
            } else if (is_element(child, "input") && attribute(child, "name") == "engine") {
                ++radios;
                engine.id = attribute(child, "id");
                engine.keyword = attribute(child, "data-keyword");
                engine.browser = attribute(child, "data-browser");
            } else if (is_element(child, "input") && attribute(child, "name") == "url") {
                ++urls;
                engine.url = attribute(child, "value");
            } else if (is_element(child, "img") && engine.icon.empty()) {
                // The first img gives the icon. A later one falls through to the next branch,
                // where an img without content adds nothing to the name.
                engine.icon = attribute(child, "src");
            } else if (child->type == XML_ELEMENT_NODE) {
                xmlChar* text = xmlNodeGetContent(child);
                name += text ? reinterpret_cast<const char*>(text) : "";
                xmlFree(text);
            }
        }
        // collect takes a label with just one of the two inputs, so a missing partner or a doubled
        // one shows up here.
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

// A key for comparing keywords, not for showing them. Case folding reaches beyond ASCII: "DDG" and
// "ddg" give the same key, and so do "Straße" and "STRASSE".
std::string lower(const std::string& text)
{
    const gchar_ptr down(g_utf8_casefold(text.c_str(), -1));
    return down.get();
}

// Spaces are judged by Unicode, so an ideographic space splits a keyword as a plain one does. An
// empty keyword is refused too; callers for whom having none is fine test for that first.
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
    // A run of other characters becomes one dash, and dashes at the ends are dropped: "Foo & Bar!"
    // gives foo-bar and the id e-foo-bar.
    std::string stem;
    for (const char c : name) {
        if (g_ascii_isalnum(c))
            stem += g_ascii_tolower(c);
        else if (!stem.empty() && stem.back() != '-')
            stem += '-';
    }
    while (!stem.empty() && stem.back() == '-')
        stem.pop_back();
    // A name without ASCII letters or digits, such as one in Cyrillic, leaves nothing to build on.
    if (stem.empty())
        stem = "engine";
    std::string id = "e-" + stem;
    // The first taker gets e-foo, the next e-foo-2, then e-foo-3. The id is entered in the set at
    // once, so the next call sees it.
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
        // Below 0x20 XML allows just tab, line feed and carriage return. Surrogates need no test,
        // since valid UTF-8 holds none.
        if (c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c != 0xFFFE && c != 0xFFFF))
            out.append(p, static_cast<std::size_t>(g_utf8_next_char(p) - p));
    }
    return out;
}

// One engine block, indented as the page's are, as libxml2 writes it.
std::string engine_block(xmlDoc* doc, xmlNode* box, const std::string& indent, const found_engine& engine,
                         const std::string& id, const std::string& keyword, const std::string& browser = "")
{
    // The label hangs in the box only while it is built and written out, then it is unlinked and
    // freed, so the tree ends as it was. It takes the box's namespace, as do the elements inside
    // it.
    xmlNode* label = xmlNewDocNode(doc, box->ns, x("label"), nullptr);
    xmlAddChild(box, label);
    xmlSetProp(label, x("class"), x("engine"));
    xmlSetProp(label, x("for"), x(id.c_str()));
    const std::string inner = "\n" + indent + "  ";
    // Puts a line break and the inner indent before the element, as text nodes: the dump below is
    // unformatted and adds no white space of its own.
    auto add_element = [&](const char* name) {
        xmlAddChild(label, xmlNewDocText(doc, x(inner.c_str())));
        return xmlAddChild(label, xmlNewDocNode(doc, box->ns, x(name), nullptr));
    };
    xmlNode* radio = add_element("input");
    xmlSetProp(radio, x("type"), x("radio"));
    xmlSetProp(radio, x("name"), x("engine"));
    xmlSetProp(radio, x("id"), x(id.c_str()));
    // The value is the id without its "e-", so e-foo-2 gives foo-2. The id must therefore come
    // from new_id.
    xmlSetProp(radio, x("value"), x(id.substr(2).c_str()));
    if (!keyword.empty())
        xmlSetProp(radio, x("data-keyword"), x(xml_text(keyword).c_str()));
    // Nothing is sent there until the person agrees for its host.
    if (!engine.suggest.empty())
        xmlSetProp(radio, x("data-suggest"), x(xml_text(engine.suggest).c_str()));
    if (!browser.empty())
        xmlSetProp(radio, x("data-browser"), x(xml_text(browser).c_str()));
    xmlNode* url = add_element("input");
    xmlSetProp(url, x("type"), x("hidden"));
    xmlSetProp(url, x("name"), x("url"));
    // The value is set unescaped, and writing the node out escapes it: an & in the address becomes
    // &amp; in the page.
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

// What stands between the last line break before the label and the label itself: "\n\n    " gives
// four spaces. Empty when no text node precedes it or that text has no line break.
std::string indent_before(const xmlNode* label)
{
    if (!label->prev || label->prev->type != XML_TEXT_NODE)
        return "";
    const std::string before = reinterpret_cast<const char*>(label->prev->content);
    const std::size_t line = before.rfind('\n');
    return line == std::string::npos ? "" : before.substr(line + 1);
}

// A node without content counts as blank.
bool blank(const xmlNode* node)
{
    for (const xmlChar* c = node->content; c && *c; ++c)
        if (!g_ascii_isspace(*c))
            return false;
    return true;
}

// An engine of the page with its keyword, address and name written into its
// own elements; any other markup in it stays.
std::string edited_block(xmlDoc* doc, xmlNode* label, const edited_engine& engine, const page_engine& was)
{
    // The tree is changed in place, but the label node itself stays, so the offsets and the
    // preceding text that set_engines looks up by label still hold.
    for (xmlNode* child = label->children; child; child = child->next) {
        if (is_element(child, "input") && attribute(child, "name") == "engine") {
            // Taken away rather than emptied, so the page does not gather empty attributes;
            // attribute() reads both the same way.
            if (engine.keyword.empty())
                xmlUnsetProp(child, x("data-keyword"));
            else
                xmlSetProp(child, x("data-keyword"), x(xml_text(engine.keyword).c_str()));
            // No attribute is the desktop's browser.
            if (engine.browser.empty())
                xmlUnsetProp(child, x("data-browser"));
            else
                xmlSetProp(child, x("data-browser"), x(xml_text(engine.browser).c_str()));
        } else if (is_element(child, "input") && attribute(child, "name") == "url") {
            xmlSetProp(child, x("value"), x(xml_text(engine.url).c_str()));
        }
    }
    // Names are compared in their tidied form. When the name is unchanged its markup, such as a
    // <b> around a word, is left alone.
    if (plain_name(engine.name) != was.name) {
        // The name's own text takes the place of what made it, keeping the
        // white space around it; the white space between the inputs stays.
        std::vector<xmlNode*> parts;
        for (xmlNode* child = label->children; child; child = child->next) {
            const bool text = child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE;
            const bool input = is_element(child, "input") || is_element(child, "img");
            // The name is made of the text that is not blank and of the elements that are neither
            // input nor img, the same pieces find_engines reads it from.
            if ((text && !blank(child)) || (!text && !input && child->type == XML_ELEMENT_NODE))
                parts.push_back(child);
        }
        // A single part "\n    Foo\n  " gives the lead "\n    " and the trail "\n  ". Where the
        // name begins or ends with an element there is no white space to copy, and the line break
        // stands.
        std::string lead = "\n", trail = "\n";
        if (!parts.empty() && parts.front()->type == XML_TEXT_NODE) {
            const std::string first = reinterpret_cast<const char*>(parts.front()->content);
            lead = first.substr(0, first.find_first_not_of(" \t\r\n"));
        }
        if (!parts.empty() && parts.back()->type == XML_TEXT_NODE) {
            const std::string last = reinterpret_cast<const char*>(parts.back()->content);
            trail = last.substr(last.find_last_not_of(" \t\r\n") + 1);
        }
        xmlNode* name = xmlNewDocText(doc, x((lead + xml_text(plain_name(engine.name)) + trail).c_str()));
        if (parts.empty()) {
            xmlAddChild(label, name);
        } else {
            // Replaced, not added beside: libxml2 would merge two texts.
            xmlReplaceNode(parts.front(), name);
            // The first part is already out of the tree after the replacement; unlinking it again
            // does nothing, and it still has to be freed with the others.
            for (xmlNode* part : parts) {
                xmlUnlinkNode(part);
                xmlFreeNode(part);
            }
        }
    }
    xmlBuffer* buffer = xmlBufferCreate();
    xmlNodeDump(buffer, doc, label, 0, 0);
    std::string text(reinterpret_cast<const char*>(xmlBufferContent(buffer)),
                     static_cast<std::size_t>(xmlBufferLength(buffer)));
    xmlBufferFree(buffer);
    return text;
}

// Given to engine_problem by set_engines, so that writing a page does not depend on which programs
// this desktop has. An http or https address must still name a host.
bool any_scheme(const std::string&)
{
    return true;
}

// The page read and its engine blocks found; the problem that stops it,
// otherwise empty.
std::string read_blocks(const std::string& text, parsed_page& page, engine_blocks& blocks)
{
    // On success blocks holds pointers into page's tree, so the caller must keep page for as long
    // as it uses blocks.
    parse(text, page);
    if (!page.doc)
        return page.problem;
    blocks = find_engines(page.doc);
    return blocks.problem;
}

} // namespace

// Runs of white space and control characters become one space, and none is left at the ends: "
// Foo \n\t Bar " gives "Foo Bar". A name of nothing else comes back empty, which engine_problem
// refuses.
std::string plain_name(const std::string& name)
{
    const gchar_ptr valid(g_utf8_make_valid(name.c_str(), static_cast<gssize>(name.size())));
    std::string out;
    bool space = false;
    for (const char* p = valid.get(); *p; p = g_utf8_next_char(p)) {
        const gunichar c = g_utf8_get_char(p);
        if (g_unichar_isspace(c) || g_unichar_iscntrl(c)) {
            // A gap is only remembered here and written before the next visible character, so a
            // gap at the start or the end leaves nothing.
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
    engine_blocks blocks;
    result.problem = read_blocks(page_text, page, blocks);
    // The engines read before a problem are not handed out: the result has either a problem or the
    // complete list.
    if (result.problem.empty())
        result.engines = std::move(blocks.engines);
    return result;
}

// The new blocks go into the page's own text at one place, and the bytes before and after it are
// copied unchanged. A keyword that cannot be used does not stop the engine, which is added without
// it.
added_engines add_engines(const std::string& page_text, const std::vector<found_engine>& engines)
{
    added_engines result;
    parsed_page page;
    engine_blocks blocks;
    result.problem = read_blocks(page_text, page, blocks);
    if (!result.problem.empty())
        return result;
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
        // The insert both tests the keyword and reserves it. Of two new engines with the keywords
        // g and G, the first keeps its own and the second goes without.
        if (!keyword.empty() && (!one_word(keyword) || !keywords.insert(lower(keyword)).second)) {
            left_off = keyword;
            keyword.clear();
        }
        // One entry for each engine given, in the same order, empty where nothing was dropped, so
        // callers can match the two lists by index.
        result.keywords_left_off.push_back(left_off);
        const std::string id = new_id(engine.name, blocks.ids);
        blocks_text += "\n" + indent + engine_block(page.doc, blocks.box, indent, engine, id, keyword);
    }
    // For a box that was empty the indent is the two spaces set above; without them this is a bare
    // line break that puts the box's end tag on its own line.
    if (blocks.labels.empty())
        blocks_text += "\n" + indent.substr(2);
    result.text = page_text.substr(0, at) + blocks_text + page_text.substr(at);
    return result;
}

// Foretells what adding the found engines would do, without touching the page. The result mirrors
// sources: plan[i][j] is about sources[i].engines[j]. Keywords are judged as add_engines judges
// them.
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
            // An engine is known by its address alone; a different name does not make it a new
            // one.
            for (const std::string& url : urls)
                next.present = next.present || same_address(url, engine.url);
            if (!next.present) {
                // An engine found twice (two profiles) is added once.
                urls.push_back(engine.url);
                // Reached just for engines not yet present, so one that will not be added reserves
                // no keyword. If the page has g, a new engine with G clashes.
                next.keyword_clashes = !engine.keyword.empty() &&
                                       (!one_word(engine.keyword) || !keywords.insert(lower(engine.keyword)).second);
            }
            planned.push_back(std::move(next));
        }
    }
    return plan;
}

// Gives the first fault found, in the order name, keyword, address; a result whose field is none
// means there is none. other_keywords must leave out the engine's own, or it would clash with
// itself.
engine_fault engine_problem(const std::string& name, const std::string& keyword, const std::string& url,
                            const std::vector<std::string>& other_keywords, bool (*can_open)(const std::string& scheme))
{
    if (plain_name(name).empty())
        return {engine_field::name, translate(N_("An engine needs a name."))};
    if (!keyword.empty()) {
        if (!one_word(keyword))
            return {engine_field::keyword, translate(N_("A keyword is one word, without spaces."))};
        for (const std::string& other : other_keywords)
            if (!other.empty() && lower(other) == lower(keyword))
                return {engine_field::keyword,
                        translate_format(N_("Another engine has the keyword %s already."), {keyword})};
    }
    // The slot stands for the phrase, which is escaped: any word will do.
    std::string address = url;
    for (std::size_t at; (at = address.find(slot)) != std::string::npos;)
        address.replace(at, std::strlen(slot), "x");
    GUri* uri = g_uri_parse(address.c_str(), G_URI_FLAGS_NONE, nullptr);
    if (!uri)
        return {engine_field::url,
                translate(N_("The address must be a whole address with its scheme, like https://example.org/?q=."))};
    // Both strings belong to uri: the scheme is copied and the host reduced to a yes or no before
    // uri is released.
    const std::string scheme = g_uri_get_scheme(uri);
    const char* host = g_uri_get_host(uri);
    // A host is demanded of web addresses alone; a scheme such as mailto has none and is left to
    // can_open.
    const bool web = scheme == "http" || scheme == "https";
    const bool hosted = host && *host;
    g_uri_unref(uri);
    if (web && !hosted)
        return {engine_field::url, translate(N_("The address must name a site, like https://example.org/?q=."))};
    if (!can_open(scheme))
        return {engine_field::url,
                translate_format(N_("No program on this desktop opens addresses beginning with %s:."), {scheme})};
    return {};
}

// Has the shape engine_problem expects for can_open. GIO returns a reference of our own to the
// program, which is released once its existence is known.
bool desktop_opens_scheme(const std::string& scheme)
{
    GAppInfo* program = g_app_info_get_default_for_uri_scheme(scheme.c_str());
    if (!program)
        return false;
    g_object_unref(program);
    return true;
}

// Makes the page's engines match the given list. An entry's from is the index of an engine on the
// page, or negative for a new one, and page engines that no entry names are removed. The whole
// list is checked before a block is built, so a fault returns a problem and no text.
edited_page set_engines(const std::string& page_text, const std::vector<edited_engine>& engines)
{
    edited_page result;
    parsed_page page;
    engine_blocks blocks;
    result.problem = read_blocks(page_text, page, blocks);
    if (!result.problem.empty())
        return result;
    const std::size_t count = blocks.labels.size();
    std::vector<bool> taken(count, false);
    for (std::size_t k = 0; k < engines.size(); ++k) {
        const edited_engine& engine = engines[k];
        // A page engine can fill one entry only, and its index must exist, since it is used below
        // to look up the label.
        if (engine.from >= 0 && (static_cast<std::size_t>(engine.from) >= count || taken[engine.from])) {
            result.problem = "an engine of the page is not there, or is there twice"; // the caller's fault
            return result;
        }
        if (engine.from >= 0)
            taken[engine.from] = true;
        // Keywords are compared within the new list, not with the page as it was, so two engines
        // can swap theirs in one go.
        std::vector<std::string> others;
        for (std::size_t j = 0; j < engines.size(); ++j)
            if (j != k)
                others.push_back(engines[j].keyword);
        const engine_fault fault = engine_problem(engine.name, engine.keyword, engine.url, others, any_scheme);
        if (fault.field != engine_field::none) {
            result.problem = plain_name(engine.name) + ": " + fault.text;
            return result;
        }
    }
    const std::string last_indent = count ? indent_before(blocks.labels.back()) : "  ";
    std::vector<std::string> texts;
    for (std::size_t k = 0; k < engines.size(); ++k) {
        const edited_engine& engine = engines[k];
        // The indent goes by position in the list, not by the engine's old place; past the page's
        // own count, the last engine's indent serves.
        const std::string indent = k < count ? indent_before(blocks.labels[k]) : last_indent;
        if (engine.from < 0) {
            const found_engine found{engine.name, engine.keyword, engine.url, engine.icon, ""};
            texts.push_back(engine_block(page.doc, blocks.box, indent, found, new_id(engine.name, blocks.ids),
                                         engine.keyword, engine.browser));
            continue;
        }
        xmlNode* label = blocks.labels[engine.from];
        const page_engine& was = blocks.engines[engine.from];
        if (plain_name(engine.name) == was.name && engine.keyword == was.keyword && engine.url == was.url &&
            engine.browser == was.browser) {
            // An engine left as it was is copied byte for byte, so its quotes and entities are not
            // rewritten by libxml2.
            const std::size_t start = page.starts.at(label);
            texts.push_back(page_text.substr(start, page.ends.at(label) - start));
        } else {
            texts.push_back(edited_block(page.doc, label, engine, was));
        }
    }
    // The page's engines still there keep their places, taking them in their
    // new order; a new engine goes after the one before it in the list (the
    // first ones, before the first kept).
    std::vector<int> kept;
    for (const edited_engine& engine : engines)
        if (engine.from >= 0)
            kept.push_back(engine.from);
    // Sorted, these are the places that stay filled. For a page A B C and the list C, new, A: kept
    // is 2, 0 and places is 0, 2, so C fills place 0 with the new one after it, A fills place 2,
    // and place 1 goes.
    std::vector<int> places = kept;
    std::sort(places.begin(), places.end());
    std::map<int, std::size_t> text_at; // place -> the text that fills it
    std::map<int, std::vector<std::size_t>> after; // place -> new texts after it
    std::vector<std::size_t> leading;
    // Stays negative until the first kept engine is met, which is how the leading new ones are
    // told apart.
    int previous = -1;
    for (std::size_t k = 0, j = 0; k < engines.size(); ++k) {
        if (engines[k].from >= 0) {
            previous = places[j++];
            text_at[previous] = k;
        } else if (previous < 0) {
            leading.push_back(k);
        } else {
            after[previous].push_back(k);
        }
    }
    std::string out;
    std::size_t at = 0;
    if (count == 0 && !texts.empty()) {
        at = page_text.rfind("</", page.ends.at(blocks.box));
        if (at == std::string::npos) {
            result.problem = translate(N_("its box of engines is an empty element"));
            return result;
        }
        out = page_text.substr(0, at);
        for (const std::string& text : texts)
            out += "\n" + last_indent + text;
        out += "\n";
    }
    // Goes through the old blocks in page order, with at just past the last one handled. The text
    // between blocks, comments included, is the gap and is carried over.
    for (std::size_t i = 0; i < count; ++i) {
        const int place = static_cast<int>(i);
        const std::size_t start = page.starts.at(blocks.labels[i]);
        std::string gap = page_text.substr(at, start - at);
        const std::string indent = indent_before(blocks.labels[i]);
        if (text_at.count(place)) {
            out += gap;
            if (!places.empty() && place == places.front())
                for (const std::size_t k : leading)
                    out += texts[k] + "\n" + indent;
            out += texts[text_at[place]];
            for (const std::size_t k : after[place])
                out += "\n" + indent + texts[k];
        } else {
            // Gone, with the white space that set it apart.
            while (!gap.empty() && g_ascii_isspace(gap.back()))
                gap.pop_back();
            out += gap;
            // With no engine kept there is no first place to put the new ones before, so they go
            // where the last old block stood.
            if (places.empty() && i + 1 == count)
                for (const std::size_t k : leading)
                    out += "\n" + indent + texts[k];
        }
        at = page.ends.at(blocks.labels[i]);
    }
    // The rest of the page follows as it was. With no engines before and none asked for, at is
    // still 0 and the page comes back unchanged.
    result.text = out + page_text.substr(at);
    return result;
}

namespace {

// The page's list as set_engines takes it, with from set to each engine's own index. Passed on
// unaltered, it would copy the blocks as they stand, so callers change just what they mean to.
std::vector<edited_engine> as_they_are(const std::string& page_text, std::string& problem)
{
    const page_engines read = read_page_engines(page_text);
    problem = read.problem;
    std::vector<edited_engine> engines;
    for (std::size_t i = 0; i < read.engines.size(); ++i) {
        const page_engine& engine = read.engines[i];
        engines.push_back({static_cast<int>(i), engine.name, engine.keyword, engine.url, engine.icon, engine.browser});
    }
    return engines;
}

} // namespace

// Keyword, address, name and browser are written. The id and icon given in engine are not: the
// block keeps the ones it has.
edited_page edit_engine(const std::string& page_text, std::size_t index, const page_engine& engine)
{
    edited_page result;
    std::vector<edited_engine> engines = as_they_are(page_text, result.problem);
    if (!result.problem.empty() || index >= engines.size()) {
        result.problem = result.problem.empty() ? "no such engine" : result.problem;
        return result;
    }
    engines[index] = {static_cast<int>(index), engine.name, engine.keyword, engine.url, engine.icon, engine.browser};
    return set_engines(page_text, engines);
}

edited_page remove_engine(const std::string& page_text, std::size_t index)
{
    edited_page result;
    std::vector<edited_engine> engines = as_they_are(page_text, result.problem);
    if (!result.problem.empty() || index >= engines.size()) {
        result.problem = result.problem.empty() ? "no such engine" : result.problem;
        return result;
    }
    // Leaving the entry out is what makes set_engines drop its block.
    engines.erase(engines.begin() + static_cast<std::ptrdiff_t>(index));
    return set_engines(page_text, engines);
}

// to is the place the engine has afterwards: moving index 0 to 2 in A B C D gives B C A D.
edited_page move_engine(const std::string& page_text, std::size_t index, std::size_t to)
{
    edited_page result;
    std::vector<edited_engine> engines = as_they_are(page_text, result.problem);
    if (!result.problem.empty() || index >= engines.size() || to >= engines.size()) {
        result.problem = result.problem.empty() ? "no such engine" : result.problem;
        return result;
    }
    // Copied first, since erasing destroys the entry. The list is then one shorter, and to can at
    // most equal its size, which still is a valid place to insert.
    const edited_engine moved = engines[index];
    engines.erase(engines.begin() + static_cast<std::ptrdiff_t>(index));
    engines.insert(engines.begin() + static_cast<std::ptrdiff_t>(to), moved);
    return set_engines(page_text, engines);
}

// Creates the folder when it is missing, open to its owner alone. On failure error says why; on
// success it is left as it was.
bool write_page(const std::string& path, const std::string& text, std::string& error)
{
    const gchar_ptr folder(g_path_get_dirname(path.c_str()));
    if (g_mkdir_with_parents(folder.get(), 0700) != 0) {
        error = std::string(folder.get()) + ": " + g_strerror(errno);
        return false;
    }
    GError* failure = nullptr;
    // GLib writes a temporary file and renames it over the old one, so a failed write does not
    // leave half a page in its place.
    if (!g_file_set_contents(path.c_str(), text.data(), static_cast<gssize>(text.size()), &failure)) {
        error = failure->message;
        g_clear_error(&failure);
        return false;
    }
    return true;
}

} // namespace desktop::engines
