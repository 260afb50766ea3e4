/*
 * Turns the engines of the person's page into dialogs and brings the answers back. The two make
 * functions read the page, put its engines and the translated texts into one JSON object, wrap it
 * with a form and a script as HTML, and return the path of a temporary file holding that, or an
 * empty string with the problem. In the browser the script draws the dialog from the JSON and on
 * submit puts its answer, a JSON array, into the form's one named field. The two save functions
 * take that array as text, read the page afresh from page_path, apply the changes and write to
 * user_path. The managed answer refers to engines by their place in the page, so page_path must
 * still hold the same engines in the same order when it is saved.
 */
#include "desktop/engines/engines_dialog.h"

#include "desktop/engines/engine_page.h"
#include "desktop/glib_ptr.h"
#include "desktop/translate.h"

#include <gio/gio.h>
#include <glib/gstdio.h>
#include <json-glib/json-glib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <unistd.h>

namespace desktop::engines {
namespace {

// What both pages share: the look (the system's colours and font, as the
// search dialog's), and the list's and the fields' marks.
constexpr const char* style = R"(
:root { color-scheme: light dark; }
body { font: menu; margin: 0; padding: 8px; }
form { display: flex; flex-direction: column; gap: 6px; height: calc(100vh - 16px); }
#list, .source ul { list-style: none; margin: 0; padding: 0; overflow-y: auto; border: 1px solid GrayText; }
#list { flex: 1 1 auto; min-height: 6em; }
#list li, .source li { display: grid; grid-template-columns: 20px minmax(6em, 1fr) minmax(3em, auto) minmax(8em, 2fr);
  gap: 6px; align-items: center; padding: 2px 4px; }
#list li[aria-selected="true"] { background: Highlight; color: HighlightText; }
#list:focus { outline: 2px solid Highlight; outline-offset: 1px; }
.icon { width: 16px; height: 16px; }
.address { overflow: hidden; text-overflow: ellipsis; white-space: nowrap; opacity: 0.8; }
.fault { text-decoration: underline wavy; }
.buttons { display: flex; gap: 6px; flex-wrap: wrap; }
.end { justify-content: flex-end; }
.fields { display: grid; grid-template-columns: auto 1fr; gap: 4px 6px; align-items: center; }
.fields input, .fields select { min-width: 0; }
.problem { color: #c01c28; min-height: 1.2em; margin: 0; grid-column: 2; }
[aria-invalid="true"] { outline: 2px solid #c01c28; }
.sources { flex: 1 1 auto; overflow-y: auto; }
.source h2 { font-size: 1em; margin: 8px 0 2px; }
.source label { display: contents; }
.note, .skipped { font-style: italic; }
)";

// Manage Engines: the list, the selected engine's fields, the buttons. Keys
// on the list: Up and Down select, Alt+Up and Alt+Down move, Delete removes,
// Insert adds; Enter anywhere but on a button is OK.
constexpr const char* manage_script = R"(
(function () {
  "use strict";
  var data = JSON.parse(document.getElementById("data").textContent);
  var t = data.texts;
  var engines = data.engines.map(function (e, i) {
    return { from: i, name: e.name, keyword: e.keyword, url: e.url, icon: e.icon, browser: e.browser };
  });
  var current = engines.length ? 0 : -1;
  var form = document.getElementById("engines");
  var list = document.getElementById("list");
  var result = document.getElementById("result");
  var fields = ["name", "keyword", "url"];
  function el(id) { return document.getElementById(id); }
  function words(text) { return text.trim().split(/\s+/).filter(Boolean).join(" "); }
  function fault(i) {
    var e = engines[i];
    if (!words(e.name)) return { field: "name", text: t.noName };
    if (e.keyword) {
      if (/[\s\u0000-\u001f\u007f]/.test(e.keyword)) return { field: "keyword", text: t.oneWord };
      for (var j = 0; j < engines.length; j++)
        if (j !== i && engines[j].keyword.toLowerCase() === e.keyword.toLowerCase())
          return { field: "keyword", text: t.taken.replace("%s", e.keyword) };
    }
    var m = /^([A-Za-z][A-Za-z0-9+.\-]*):(.*)$/.exec(e.url);
    if (!m) return { field: "url", text: t.notAbsolute };
    var scheme = m[1].toLowerCase();
    if ((scheme === "http" || scheme === "https") && !/^\/\/[^\/?#]+/.test(m[2]))
      return { field: "url", text: t.noSite };
    // An address of the page's own may stay as it is.
    var was = e.from >= 0 ? data.engines[e.from].url : null;
    if (e.url !== was && data.schemes.indexOf(scheme) < 0)
      return { field: "url", text: t.noProgram.replace("%s", scheme) };
    return null;
  }
  function row(e, i) {
    var li = document.createElement("li");
    li.id = "engine-" + i;
    li.setAttribute("role", "option");
    li.setAttribute("aria-selected", i === current ? "true" : "false");
    var icon = document.createElement(/^data:image\//.test(e.icon) ? "img" : "span");
    icon.className = "icon";
    if (icon.tagName === "IMG") {
      icon.alt = "";
      icon.src = e.icon;
    }
    var name = document.createElement("span");
    name.textContent = words(e.name);
    var keyword = document.createElement("span");
    keyword.textContent = e.keyword;
    var address = document.createElement("span");
    address.className = "address";
    address.textContent = e.url;
    li.append(icon, name, keyword, address);
    var f = fault(i);
    if (f) {
      li.classList.add("fault");
      li.setAttribute("aria-description", f.text);
    }
    li.addEventListener("click", function () { select(i); list.focus(); });
    return li;
  }
  function render() {
    list.replaceChildren.apply(list, engines.map(row));
    if (current >= 0) {
      list.setAttribute("aria-activedescendant", "engine-" + current);
      el("engine-" + current).scrollIntoView({ block: "nearest" });
    } else {
      list.removeAttribute("aria-activedescendant");
    }
    el("remove").disabled = current < 0;
    el("up").disabled = current <= 0;
    el("down").disabled = current < 0 || current === engines.length - 1;
    check();
  }
  // The installed browsers to choose from, the desktop's first (no
  // attribute); an engine's browser that is not among them is offered as
  // well, as it stands, so that nothing changes it unasked.
  var browser = el("browser");
  function option(value, text) {
    var o = document.createElement("option");
    o.value = value;
    o.textContent = text;
    return o;
  }
  browser.append(option("", t.defaultBrowser));
  data.browsers.forEach(function (b) { browser.append(option(b.id, b.name)); });
  var listed = browser.options.length;
  function fillBrowser() {
    while (browser.options.length > listed) browser.remove(listed);
    var wanted = current >= 0 ? engines[current].browser : "";
    var found = -1;
    for (var i = 0; i < listed; i++)
      if (browser.options[i].value === wanted || browser.options[i].value === wanted + ".desktop") found = i;
    if (found < 0) {
      browser.append(option(wanted, t.notListed.replace("%s", wanted)));
      found = listed;
    }
    browser.selectedIndex = found;
    browser.disabled = current < 0;
  }
  browser.addEventListener("change", function () {
    if (current < 0) return;
    engines[current].browser = browser.value;
    render();
  });
  function fill() {
    fields.forEach(function (f) {
      el(f).value = current >= 0 ? engines[current][f] : "";
      el(f).disabled = current < 0;
    });
    fillBrowser();
  }
  function check() {
    var f = current >= 0 ? fault(current) : null;
    fields.forEach(function (name) {
      var wrong = !!f && f.field === name;
      el(name).setAttribute("aria-invalid", wrong ? "true" : "false");
      el(name + "-problem").textContent = wrong ? f.text : "";
    });
  }
  function select(i) {
    current = i;
    fill();
    render();
  }
  function move(by) {
    var to = current + by;
    if (current < 0 || to < 0 || to >= engines.length) return;
    var e = engines.splice(current, 1)[0];
    engines.splice(to, 0, e);
    current = to;
    render();
    el("status").textContent = t.moved.replace("%s", words(e.name)).replace("%s", String(to + 1));
  }
  function add() {
    engines.push({ from: -1, name: "", keyword: "", url: "https://", icon: "", browser: "" });
    select(engines.length - 1);
    el("name").focus();
  }
  function remove() {
    if (current < 0) return;
    var gone = engines.splice(current, 1)[0];
    select(Math.min(current, engines.length - 1));
    el("status").textContent = t.removed.replace("%s", words(gone.name));
    list.focus();
  }
  fields.forEach(function (name) {
    el(name).addEventListener("input", function () {
      if (current < 0) return;
      engines[current][name] = el(name).value;
      render();
    });
  });
  list.addEventListener("keydown", function (event) {
    var key = event.key;
    if (key === "ArrowUp" || key === "ArrowDown") {
      if (event.altKey) move(key === "ArrowUp" ? -1 : 1);
      else if (engines.length) select(Math.max(0, Math.min(engines.length - 1, current + (key === "ArrowUp" ? -1 : 1))));
    } else if (key === "Home" && engines.length) {
      select(0);
    } else if (key === "End" && engines.length) {
      select(engines.length - 1);
    } else if (key === "Delete") {
      remove();
    } else if (key === "Insert") {
      add();
    } else {
      return;
    }
    event.preventDefault();
  });
  el("add").addEventListener("click", add);
  el("remove").addEventListener("click", remove);
  el("up").addEventListener("click", function () { move(-1); });
  el("down").addEventListener("click", function () { move(1); });
  form.addEventListener("keydown", function (event) {
    if (event.key === "Enter" && event.target.tagName !== "BUTTON" && !event.altKey) {
      event.preventDefault();
      form.requestSubmit();
    }
  });
  form.addEventListener("submit", function (event) {
    for (var i = 0; i < engines.length; i++) {
      var f = fault(i);
      if (f) {
        event.preventDefault();
        select(i);
        el("status").textContent = "";
        el("status").textContent = words(engines[i].name) + ": " + f.text;
        el(f.field).focus();
        return;
      }
    }
    result.value = JSON.stringify(engines.map(function (e) {
      return { from: e.from, name: words(e.name), keyword: e.keyword, url: e.url, browser: e.browser };
    }));
  });
  fill();
  render();
  list.focus();
})();
)";

// Import Engines: what each source has, ticked unless the page has it.
constexpr const char* import_script = R"(
(function () {
  "use strict";
  var data = JSON.parse(document.getElementById("data").textContent);
  var t = data.texts;
  var form = document.getElementById("engines");
  var box = document.getElementById("sources");
  var boxes = [];
  function text(tag, content, cls) {
    var e = document.createElement(tag);
    e.textContent = content;
    if (cls) e.className = cls;
    return e;
  }
  data.sources.forEach(function (source, s) {
    var section = document.createElement("section");
    section.className = "source";
    var heading = text("h2", source.title);
    heading.id = "source-" + s;
    section.setAttribute("aria-labelledby", heading.id);
    section.append(heading);
    if (source.problem) section.append(text("p", source.problem, "note"));
    var ul = document.createElement("ul");
    source.engines.forEach(function (e) {
      var li = document.createElement("li");
      var label = document.createElement("label");
      var tick = document.createElement("input");
      tick.type = "checkbox";
      tick.checked = !e.present;
      var icon = document.createElement(/^data:image\//.test(e.icon) ? "img" : "span");
      icon.className = "icon";
      if (icon.tagName === "IMG") {
        icon.alt = "";
        icon.src = e.icon;
      }
      var note = e.present ? t.present : e.clash ? t.clash.replace("%s", e.keyword) : "";
      label.append(tick, text("span", e.name), text("span", e.clash ? "" : e.keyword),
                   text("span", e.url, "address"));
      li.append(label);
      if (note) {
        var n = text("span", note, "note");
        n.id = "note-" + boxes.length;
        tick.setAttribute("aria-describedby", n.id);
        li.append(n);
      }
      ul.append(li);
      boxes.push({ tick: tick, engine: e });
    });
    if (source.engines.length) section.append(ul);
    source.skipped.forEach(function (k) {
      section.append(text("p", t.skipped.replace("%s", k.name).replace("%s", k.reason), "skipped"));
    });
    box.append(section);
  });
  if (!data.sources.length) box.append(text("p", t.none));
  form.addEventListener("keydown", function (event) {
    if (event.key === "Enter" && event.target.tagName !== "BUTTON") {
      event.preventDefault();
      form.requestSubmit();
    }
  });
  form.addEventListener("submit", function () {
    document.getElementById("result").value = JSON.stringify(boxes.filter(function (b) {
      return b.tick.checked;
    }).map(function (b) {
      return { name: b.engine.name, keyword: b.engine.keyword, url: b.engine.url, icon: b.engine.icon,
               suggest: b.engine.suggest };
    }));
  });
  var first = boxes.length ? boxes[0].tick : document.getElementById("ok");
  first.focus();
})();
)";

// What builder b built, its outermost object ended here; b is used up.
std::string to_json(JsonBuilder* b)
{
    // Callers leave their outermost object open and close everything inside it; the last
    // end_object happens here. A caller that closed it too would unbalance the builder.
    json_builder_end_object(b);
    // The root is a reference of our own, so it outlives the builder released on the next line and
    // has to be released after the text is made.
    JsonNode* root = json_builder_get_root(b);
    g_object_unref(b);
    JsonGenerator* generator = json_generator_new();
    json_generator_set_root(generator, root);
    const gchar_ptr text(json_generator_to_data(generator, nullptr));
    g_object_unref(generator);
    json_node_unref(root);
    // Inside a <script> element: no "</script>" or "<!--" can end it early.
    std::string out;
    for (const char* p = text.get(); *p; ++p) {
        if (*p == '<')
            out += "\\u003c";
        else if (*p == '>')
            out += "\\u003e";
        else if (*p == '&')
            out += "\\u0026";
        else
            out += *p;
    }
    return out;
}

// For text that goes into the HTML itself, in an element or a quoted attribute: the two quote
// characters are escaped as well as &, < and >. The JSON data does not go through here, because
// entities are not decoded inside a script element; to_json has its own escapes for that.
std::string escaped(const char* text)
{
    // With -1 the text is read up to its terminating NUL. The returned string is a copy, made
    // before gchar_ptr frees GLib's buffer.
    const gchar_ptr out(g_markup_escape_text(text, -1));
    return out.get();
}

// Adds one string member to the object now open in b. The value is passed as a C string, so it
// ends at its first NUL.
void add_string(JsonBuilder* b, const char* name, const std::string& value)
{
    json_builder_set_member_name(b, name);
    json_builder_add_string_value(b, value.c_str());
}

// Schemes the desktop has a program for: those any program says it takes,
// checked against GIO's defaults, and the web's.
std::vector<std::string> openable_schemes()
{
    // A set, so that a scheme claimed by several programs is asked about once and the result comes
    // out sorted. http and https are candidates even when no program lists them, but they have to
    // pass desktop_opens_scheme below like the others.
    std::set<std::string> candidates = {"http", "https"};
    GList* programs = g_app_info_get_all();
    // A program that declares no types gives null here and is passed over. What follows the prefix
    // is the scheme: x-scheme-handler/mailto adds mailto. The type arrays belong to the programs,
    // so the names are copied into the set before the list is freed.
    for (GList* p = programs; p; p = p->next)
        if (const char** types = g_app_info_get_supported_types(G_APP_INFO(p->data)))
            for (; *types; ++types)
                if (g_str_has_prefix(*types, "x-scheme-handler/"))
                    candidates.insert(*types + std::strlen("x-scheme-handler/"));
    g_list_free_full(programs, g_object_unref);
    // A program that claims a scheme is not enough: the scheme is kept only if GIO also names a
    // default handler. The same test is made again in save_managed, so the dialog and the saving
    // go by one rule.
    std::vector<std::string> schemes;
    for (const std::string& scheme : candidates)
        if (desktop_opens_scheme(scheme))
            schemes.push_back(scheme);
    return schemes;
}

// One choice in the dialog's browser list. The id is the one GIO gives; the script also matches it
// when the page names the same entry without its .desktop ending, so an engine with data-browser
// foo selects foo.desktop.
struct browser_entry {
    std::string id; // the desktop entry's, as data-browser names it
    std::string name;
};

// The programs the desktop has for web addresses that it shows in its menus,
// by name.
std::vector<browser_entry> installed_browsers()
{
    std::vector<browser_entry> browsers;
    // The ids taken so far. A browser usually handles both https and http and would otherwise be
    // listed twice.
    std::set<std::string> seen;
    // The https programs come first, so one that takes both is entered in that round, and the http
    // round adds just those that take http alone.
    for (const char* type : {"x-scheme-handler/https", "x-scheme-handler/http"}) {
        GList* programs = g_app_info_get_all_for_type(type);
        for (GList* p = programs; p; p = p->next) {
            GAppInfo* program = G_APP_INFO(p->data);
            const char* id = g_app_info_get_id(program);
            // The order of the tests matters. A program may have no id, and a null must not reach
            // the set, which would build a string from it. The insert comes last, so a program
            // that is not shown in menus is not recorded as seen; insert's second value is false
            // when the id was there already.
            if (!id || !g_app_info_should_show(program) || !seen.insert(id).second)
                continue;
            const char* name = g_app_info_get_name(program);
            // A program with a null or empty name is listed by its id, so that its line in the
            // dialog is not blank. Both strings are copied here, before the programs that own them
            // are released.
            browsers.push_back({id, name && *name ? name : id});
        }
        g_list_free_full(programs, g_object_unref);
    }
    // Sorted by the collation rules of the person's locale rather than by bytes. Two programs
    // whose names compare equal keep the order they were found in, https before http.
    std::stable_sort(browsers.begin(), browsers.end(), [](const browser_entry& a, const browser_entry& b) {
        return g_utf8_collate(a.name.c_str(), b.name.c_str()) < 0;
    });
    return browsers;
}

// Puts the whole page together. Only the title is escaped here: data must come from to_json, body
// must have its texts escaped already, and script goes in as it stands. The script element with
// the code comes last because it runs as soon as it is parsed and looks up the data and the form's
// elements by their ids at once; placed earlier, it would find none of them. The data element's
// type keeps the browser from running it as code.
std::string page_html(const char* title, const std::string& data, const std::string& body, const char* script)
{
    // The language code is itself a translatable text, so a translation can give its own code and
    // the lang attribute then agrees with the texts shown.
    return std::string("<!DOCTYPE html>\n<html lang=\"") + escaped(translate(N_("en"))) +
           "\">\n<head>\n<meta charset=\"UTF-8\"/>\n<title>" + escaped(title) + "</title>\n<style>" + style +
           "</style>\n</head>\n<body>\n<script type=\"application/json\" id=\"data\">" + data + "</script>\n" + body +
           "<script>" + script + "</script>\n</body>\n</html>\n";
}

// Reads a whole file. The size is used rather than a terminating NUL, so the bytes arrive
// unchanged, which the page's byte for byte promise rests on. On failure text keeps what it had
// and problem gets the system's message.
bool read_text(const std::string& path, std::string& text, std::string& problem)
{
    gchar* contents = nullptr;
    gsize size = 0;
    // GLib wants the error pointer to be null going in. It is set only on failure, where its
    // message is copied before it is cleared; contents is ours to free only on success.
    GError* error = nullptr;
    if (!g_file_get_contents(path.c_str(), &contents, &size, &error)) {
        problem = error->message;
        g_clear_error(&error);
        return false;
    }
    text.assign(contents, size);
    g_free(contents);
    return true;
}

// A private file for the page, in the session's own folder.
std::string write_private(const std::string& html, std::string& problem)
{
    // g_mkstemp_full replaces the six X with characters that make the name unused; they may stand
    // before an ending. The .html ending stays, so the file is recognised as a web page.
    const std::string path = std::string(g_get_user_runtime_dir()) + "/zembra-engines-XXXXXX.html";
    // The template is changed in place, so it needs a writable buffer with its own terminating
    // NUL. After the call name holds the real path.
    std::vector<char> name(path.begin(), path.end());
    name.push_back('\0');
    // Mode 0600 creates the file readable and writable for its owner alone, and creating it here
    // also claims the name, so that no other program is given the same one.
    const int fd = g_mkstemp_full(name.data(), O_RDWR, 0600);
    if (fd < 0) {
        problem = std::string(name.data()) + ": " + g_strerror(errno);
        return "";
    }
    // Only the name was needed: write_page works by path, writing a new file and renaming it over
    // this one, so the descriptor is closed first.
    close(fd);
    std::string error;
    if (!write_page(name.data(), html, error)) {
        // Without this a failed write would leave the empty file behind in the runtime folder.
        // After a success the file stays, since the browser has yet to load it; removing it later
        // is up to the caller.
        g_unlink(name.data());
        problem = error;
        return "";
    }
    return name.data();
}

// The dialog's answer as a JSON array, or null with error set. The caller owns the node and must
// release it with json_node_unref after copying what it needs. A caller can go straight on to
// json_node_get_array, because anything but an array at the top, such as {}, is turned down here.
JsonNode* parse_result(const std::string& result, std::string& error)
{
    JsonParser* parser = json_parser_new();
    GError* failure = nullptr;
    JsonNode* root = nullptr;
    if (json_parser_load_from_data(parser, result.c_str(), static_cast<gssize>(result.size()), &failure)) {
        // The parser can finish without a root, hence the test for null before the type. Its root
        // belongs to the parser and goes with it below, so a copy is handed out.
        if (JsonNode* top = json_parser_get_root(parser); top && JSON_NODE_HOLDS_ARRAY(top))
            root = json_node_copy(json_parser_get_root(parser));
    } else {
        // The parser's own message is dropped; the person gets the one translated sentence below,
        // whether the text was no JSON or JSON of the wrong shape.
        g_clear_error(&failure);
    }
    g_object_unref(parser);
    if (!root)
        error = translate(N_("The dialog gave back nothing Zembra could read; your page is unchanged."));
    return root;
}

// A string member of one engine in the answer. A missing member gives an empty string, so callers
// need not tell it from one that was left blank.
std::string member(JsonObject* object, const char* name)
{
    if (!json_object_has_member(object, name))
        return "";
    // The default covers a missing member, but a JSON null can still come back as a null pointer,
    // from which a std::string must not be built.
    const char* value = json_object_get_string_member_with_default(object, name, "");
    return value ? value : "";
}

// The last step of both save functions. The error is used twice: write_page puts the system's text
// in it, and that text then becomes the %s of the sentence the person sees.
bool save(const std::string& user_path, const std::string& text, std::string& error)
{
    if (write_page(user_path, text, error))
        return true;
    error = translate_format(N_("Your page could not be saved, and is unchanged:\n\n%s"), {error});
    return false;
}

} // namespace

// Writes the Manage Engines dialog for the page at page_path and returns the path of the HTML
// file, or an empty string with problem set. Nothing is written before the page has been read and
// its engines understood, so a page in another form yields its problem and no dialog.
std::string make_manage_page(const std::string& page_path, std::string& problem)
{
    std::string text;
    if (!read_text(page_path, text, problem))
        return "";
    const page_engines read = read_page_engines(text);
    if (!read.problem.empty()) {
        problem = read.problem;
        return "";
    }
    // The outermost object has four members, engines, browsers, schemes and texts, which the
    // script reads by these names. It is left open for to_json to close.
    JsonBuilder* b = json_builder_new();
    json_builder_begin_object(b);
    json_builder_set_member_name(b, "engines");
    json_builder_begin_array(b);
    // Every engine goes in, in page order, because the script takes an engine's index in this
    // array as its from value and save_managed uses that as an index into the page. Leaving one
    // out, say the second of three, would make an edit to the third land on the second.
    for (const page_engine& engine : read.engines) {
        json_builder_begin_object(b);
        add_string(b, "name", engine.name);
        add_string(b, "keyword", engine.keyword);
        add_string(b, "url", engine.url);
        add_string(b, "icon", engine.icon);
        add_string(b, "browser", engine.browser);
        json_builder_end_object(b);
    }
    json_builder_end_array(b);
    json_builder_set_member_name(b, "browsers");
    json_builder_begin_array(b);
    for (const browser_entry& browser : installed_browsers()) {
        json_builder_begin_object(b);
        add_string(b, "id", browser.id);
        add_string(b, "name", browser.name);
        json_builder_end_object(b);
    }
    json_builder_end_array(b);
    json_builder_set_member_name(b, "schemes");
    json_builder_begin_array(b);
    // The script compares an address's scheme, lower-cased, with this list. It spares the person a
    // refusal after the dialog has closed; the check that decides is the one in save_managed.
    for (const std::string& scheme : openable_schemes())
        json_builder_add_string_value(b, scheme.c_str());
    json_builder_end_array(b);
    json_builder_set_member_name(b, "texts");
    // The script looks these up by key, so a key changed here must be changed there too. It fills
    // each %s with a replace that takes the first one left. In the text about moving, the name
    // goes in first and the place second, so a translation has to keep that order.
    json_builder_begin_object(b);
    add_string(b, "noName", translate(N_("An engine needs a name.")));
    add_string(b, "oneWord", translate(N_("A keyword is one word, without spaces.")));
    add_string(b, "taken", translate(N_("Another engine has the keyword %s already.")));
    add_string(b, "notAbsolute",
               translate(N_("The address must be a whole address with its scheme, like https://example.org/?q=.")));
    add_string(b, "noSite", translate(N_("The address must name a site, like https://example.org/?q=.")));
    // The scheme is put in without its colon, which the sentence supplies: for Foo:bar the script
    // lower-cases the scheme and shows foo:.
    add_string(b, "noProgram", translate(N_("No program on this desktop opens addresses beginning with %s:.")));
    // TRANSLATORS: the engine's name, then its place in the list.
    add_string(b, "moved", translate(N_("%s moved to place %s.")));
    add_string(b, "removed", translate(N_("%s removed.")));
    add_string(b, "defaultBrowser", translate(N_("The default browser")));
    // TRANSLATORS: a desktop entry's file name, as the page names it.
    add_string(b, "notListed", translate(N_("%s (not among the installed browsers)")));
    // Ends texts alone; the outermost object is still open, as to_json expects.
    json_builder_end_object(b);
    const std::string data = to_json(b);

    // The form has no action, so submitting it loads the page's own address again with the answer
    // as its query. The hidden result is the one control with a name, and controls without a name
    // are not sent, so the query holds the JSON and nothing else. The keys' description is hidden
    // from view, but a screen reader still gets it through aria-describedby.
    const std::string body =
        std::string("<form id=\"engines\" method=\"get\">\n") +
        "<input type=\"hidden\" id=\"result\" name=\"result\"/>\n" + "<span id=\"list-label\">" +
        escaped(translate(N_("Engines, in the order the dialog shows them:"))) +
        "</span>\n<ul id=\"list\" role=\"listbox\" tabindex=\"0\" aria-labelledby=\"list-label\" "
        "aria-describedby=\"list-keys\"></ul>\n<span id=\"list-keys\" hidden=\"hidden\">" +
        escaped(translate(N_("Alt+Up and Alt+Down move the engine, Delete removes it, Insert adds one."))) +
        "</span>\n<div class=\"fields\">\n";
    std::string fields;
    // N_ only marks the labels for the translators; the translation is looked up in the loop. The
    // first of each pair is at once the input's id, the script's name for the field and the
    // member's name in the JSON, so the three have to agree.
    const std::pair<const char*, const char*> names[] = {
        {"name", N_("Name:")}, {"keyword", N_("Keyword:")}, {"url", N_("Address:")}};
    // Each input is tied to the paragraph below it by its id plus -problem, where the script's
    // check function puts the fault. The address has the hint as a second description: for url the
    // attribute reads url-problem url-hint, for name just name-problem.
    for (const auto& [id, label] : names)
        fields += std::string("<label for=\"") + id + "\">" + escaped(translate(label)) + "</label><input id=\"" + id +
                  "\" type=\"" + (std::string(id) == "url" ? "url" : "text") +
                  "\" autocomplete=\"off\" spellcheck=\"false\" aria-describedby=\"" + id + "-problem" +
                  (std::string(id) == "url" ? " url-hint" : "") + "\"/>\n<p class=\"problem\" id=\"" + id +
                  "-problem\" aria-live=\"polite\"></p>\n";
    // The hint borrows the problem class for its place in the grid's second column, and the inline
    // style takes back the red that the class brings.
    fields += "<p class=\"problem\" id=\"url-hint\" style=\"color: inherit\">" +
              escaped(translate(N_("{searchTerms} in the address stands for what you search for; without it, the "
                                   "search is added at the end."))) +
              "</p>\n<label for=\"browser\">" + escaped(translate(N_("Open in:"))) +
              "</label><select id=\"browser\"></select>\n";
    // The fields come right after the list, the buttons after them: Tab
    // from the list reaches the name, then the keyword.
    const std::string buttons = std::string("</div>\n<div class=\"buttons\">\n<button type=\"button\" id=\"add\">") +
                                escaped(translate(N_("Add"))) + "</button>\n<button type=\"button\" id=\"remove\">" +
                                escaped(translate(N_("Remove"))) + "</button>\n<button type=\"button\" id=\"up\">" +
                                escaped(translate(N_("Move Up"))) + "</button>\n<button type=\"button\" id=\"down\">" +
                                escaped(translate(N_("Move Down"))) + "</button>\n";
    // Closes what body opened: buttons begins by ending the fields box, and this ends the form.
    // The other four buttons are of type button, so OK is the one that submits. The status line is
    // a live region where the script announces what was moved or removed and the fault that
    // stopped an OK.
    const std::string end = buttons +
                            "</div>\n<p id=\"status\" role=\"status\"></p>\n<div class=\"buttons end\">\n"
                            "<button type=\"submit\" id=\"ok\">" +
                            escaped(translate(N_("OK"))) + "</button>\n</div>\n</form>\n";
    // The order of the three pieces matters, since the form and the fields box are opened in the
    // first and closed in the last.
    const std::string html = page_html(translate(N_("Manage Engines")), data, body + fields + end, manage_script);
    return write_private(html, problem);
}

// Writes the Import Engines dialog: what the sources have, set against the page at page_path. It
// returns the file's path, or an empty string with problem set, as make_manage_page does. The page
// is not changed here; it is read so that engines it has already, and keywords that clash, can be
// marked.
std::string make_import_page(const std::string& page_path, const std::vector<engine_source>& sources,
                             std::string& problem)
{
    std::string text;
    if (!read_text(page_path, text, problem))
        return "";
    const page_engines read = read_page_engines(text);
    if (!read.problem.empty()) {
        problem = read.problem;
        return "";
    }
    // The plan runs parallel to sources: plan[s] holds the engines of sources[s] with their marks.
    // This is why the loop below counts with an index, which stays right even when a source is
    // passed over.
    const auto plan = plan_import(read.engines, sources);
    JsonBuilder* b = json_builder_new();
    json_builder_begin_object(b);
    json_builder_set_member_name(b, "sources");
    json_builder_begin_array(b);
    for (std::size_t s = 0; s < sources.size(); ++s) {
        const engine_source& source = sources[s];
        // A source with nothing to say gets no heading. One that has only a problem, or only
        // skipped engines, is still shown, so the person learns why nothing can be ticked there.
        // When no source is left the script shows the text none instead.
        if (source.engines.empty() && source.skipped.empty() && source.problem.empty())
            continue;
        json_builder_begin_object(b);
        // The heading falls back to the source's kind, so that a section without a title still has
        // a name, on screen and for aria-labelledby.
        add_string(b, "title", source.title.empty() ? source.kind : source.title);
        add_string(b, "problem", source.problem);
        json_builder_set_member_name(b, "engines");
        json_builder_begin_array(b);
        for (const planned_engine& planned : plan[s]) {
            json_builder_begin_object(b);
            // The name is put into its plain form before it is shown, and the script sends that
            // same form back, so the name added to the page is the one the person saw.
            add_string(b, "name", plain_name(planned.engine.name));
            add_string(b, "keyword", planned.engine.keyword);
            add_string(b, "url", planned.engine.url);
            add_string(b, "icon", planned.engine.icon);
            add_string(b, "suggest", planned.engine.suggest);
            json_builder_set_member_name(b, "present");
            // An engine the page has already starts unticked, but it can be ticked by hand and is
            // then sent like the others.
            json_builder_add_boolean_value(b, planned.present);
            json_builder_set_member_name(b, "clash");
            // This only changes what is shown: a note, and an empty place for the keyword. The
            // keyword is still sent back, and add_engines decides anew among the ticked engines.
            // If two found engines share the keyword w and only the second is ticked, it no longer
            // clashes with the first and can keep w.
            json_builder_add_boolean_value(b, planned.keyword_clashes);
            json_builder_end_object(b);
        }
        json_builder_end_array(b);
        json_builder_set_member_name(b, "skipped");
        json_builder_begin_array(b);
        // Engines that cannot be imported are listed with their reason as plain text, without a
        // box to tick.
        for (const skipped_engine& skipped : source.skipped) {
            json_builder_begin_object(b);
            add_string(b, "name", plain_name(skipped.name));
            add_string(b, "reason", skipped.reason);
            json_builder_end_object(b);
        }
        json_builder_end_array(b);
        json_builder_end_object(b);
    }
    json_builder_end_array(b);
    json_builder_set_member_name(b, "texts");
    // Keys for the import script, to be kept in step with it. The text for skipped engines has two
    // %s, filled from the left, the name and then the reason.
    json_builder_begin_object(b);
    add_string(b, "present", translate(N_("Already in your page")));
    add_string(b, "clash", translate(N_("Another engine has the keyword %s: added without a keyword")));
    // TRANSLATORS: the engine's name, then why it cannot be imported.
    add_string(b, "skipped", translate(N_("Skipped: %s (%s)")));
    add_string(b, "none", translate(N_("No browser on this computer has engines to import.")));
    json_builder_end_object(b);
    const std::string data = to_json(b);
    // As in the manage dialog, the hidden result is the one named control. The boxes to tick are
    // made by the script without names, so they do not reach the query on their own; the script
    // gathers the ticked ones into the JSON.
    const std::string body =
        std::string(
            "<form id=\"engines\" method=\"get\">\n<input type=\"hidden\" id=\"result\" name=\"result\"/>\n"
            "<p id=\"intro\">") +
        escaped(translate(N_("Tick the engines to add to your page; those it has already are not ticked."))) +
        "</p>\n<div id=\"sources\" class=\"sources\" aria-describedby=\"intro\"></div>\n"
        "<div class=\"buttons end\">\n<button type=\"submit\" id=\"ok\">" +
        escaped(translate(N_("Add Ticked Engines"))) + "</button>\n</div>\n</form>\n";
    const std::string html = page_html(translate(N_("Import Engines")), data, body, import_script);
    return write_private(html, problem);
}

// Applies the Manage Engines answer to the page read from page_path and saves it at user_path; the
// two may be different files. False comes with error set and nothing written. The whole answer is
// checked before the page is touched, so one faulty engine holds back the other changes as well.
bool save_managed(const std::string& page_path, const std::string& user_path, const std::string& result,
                  std::string& error)
{
    std::string text;
    if (!read_text(page_path, text, error))
        return false;
    // The engines as they stand in the page now, needed to tell an address the person left alone
    // from a new or changed one.
    const page_engines before = read_page_engines(text);
    JsonNode* root = parse_result(result, error);
    if (!root)
        return false;
    std::vector<edited_engine> engines;
    JsonArray* list = json_node_get_array(root);
    // The order of the array is the new order of the engines. An engine the person removed is
    // simply not in it, and set_engines takes its absence as the removal.
    for (guint i = 0; i < json_array_get_length(list); ++i) {
        JsonObject* object = json_array_get_object_element(list, i);
        if (!object)
            continue;
        edited_engine engine;
        // The place the engine had in the page. Without the member it is -1, which marks a new
        // engine.
        engine.from = static_cast<int>(json_object_get_int_member_with_default(object, "from", -1));
        engine.name = member(object, "name");
        engine.keyword = member(object, "keyword");
        engine.url = member(object, "url");
        engine.browser = member(object, "browser");
        engines.push_back(std::move(engine));
    }
    // The list belongs to this node, so it can go only now that the members have been copied into
    // engines.
    json_node_unref(root);
    // A new or changed address must be one the desktop can open.
    for (std::size_t k = 0; k < engines.size(); ++k) {
        const edited_engine& engine = engines[k];
        // The tests run from left to right, so from is known to be a valid index before it is
        // used. In a page of three engines a from of 3 or -1 stops short, counts as not the same,
        // and its address must then be one the desktop can open.
        const bool same = engine.from >= 0 && static_cast<std::size_t>(engine.from) < before.engines.size() &&
                          before.engines[engine.from].url == engine.url;
        // The keywords of all engines but this one; with its own among them, any engine with a
        // keyword would clash with itself.
        std::vector<std::string> others;
        for (std::size_t j = 0; j < engines.size(); ++j)
            if (j != k)
                others.push_back(engines[j].keyword);
        // An address left as it was passes for any scheme, as it does in the script. Otherwise a
        // page with one address whose program is not installed could not be saved after any other
        // change. The unary + turns the lambda into a plain function pointer, the type
        // engine_problem takes.
        const engine_fault fault =
            engine_problem(engine.name, engine.keyword, engine.url, others,
                           same ? +[](const std::string&) { return true; } : desktop_opens_scheme);
        if (fault.field != engine_field::none) {
            // The name goes in front because the message is shown away from the list, where
            // nothing else would tell which engine is meant.
            error = plain_name(engine.name) + ": " + fault.text;
            return false;
        }
    }
    // This gets the same text that was read above, since the from values count the engines in it.
    const edited_page edited = set_engines(text, engines);
    if (!edited.problem.empty()) {
        error = edited.problem;
        return false;
    }
    // Nothing changed: no copy of a page the person did not change.
    return edited.text == text || save(user_path, edited.text, error);
}

// Adds the ticked engines to the page read from page_path and saves it at user_path. False comes
// with error set and nothing written. The answer carries the engines whole, so the sources need
// not be searched again.
bool save_imported(const std::string& page_path, const std::string& user_path, const std::string& result,
                   std::string& error)
{
    std::string text;
    if (!read_text(page_path, text, error))
        return false;
    JsonNode* root = parse_result(result, error);
    if (!root)
        return false;
    std::vector<found_engine> engines;
    JsonArray* list = json_node_get_array(root);
    // The values in the braces are taken by position, so they must follow the order of
    // found_engine's members: name, keyword, address, icon, suggest. Entries that give no object
    // are passed over.
    for (guint i = 0; i < json_array_get_length(list); ++i)
        if (JsonObject* object = json_array_get_object_element(list, i))
            engines.push_back(
                {member(object, "name"), member(object, "keyword"), member(object, "url"), member(object, "icon"),
                 member(object, "suggest")});
    json_node_unref(root);
    // Nothing ticked counts as success, and no file is written at user_path for it.
    if (engines.empty())
        return true;
    // The page's text and the engines in the order of the dialog. The order counts: of two ticked
    // engines with the same keyword, the earlier one keeps it and the later one is added without.
    const added_engines added = add_engines(text, engines);
    if (!added.problem.empty()) {
        error = added.problem;
        return false;
    }
    return save(user_path, added.text, error);
}

} // namespace desktop::engines
