// The engines of a page in the usual form (the default page's): each a
// <label class="engine"> holding its "engine" radio, its "url" input,
// perhaps an icon, and its name as text, side by side in one box. Read and
// added to with libxml2; everything else in the page stays byte for byte.
#pragma once

#include "desktop/engines/found_engines.h"

#include <string>
#include <vector>

namespace desktop::engines {

struct page_engine {
    std::string id; // the radio's
    std::string name;
    std::string keyword;
    std::string url;
    std::string icon; // the icon's src, or empty
    std::string browser; // the radio's data-browser (a desktop entry), or empty
};

struct page_engines {
    std::vector<page_engine> engines;
    std::string problem; // the page is not in the usual form, or no XML: why
};

page_engines read_page_engines(const std::string& page_text);

struct added_engines {
    std::string text; // the new page
    std::vector<std::string> keywords_left_off; // clashing, one per engine added ("" when kept)
    std::string problem;
};

// The page with the engines added after its last engine. A keyword that the
// page or an engine before it has already (letter case ignored), or that is
// not one word, is left off.
added_engines add_engines(const std::string& page_text, const std::vector<found_engine>& engines);

// The page's engines as the person left them in the dialog: each either one
// of the page's (from: its place among them), perhaps edited, or new (from:
// -1). Engines left out are removed. The blocks fill the places the page's
// blocks had, in the new order, the rest after the last; a block unchanged
// keeps its bytes, an edited one is written again from its own elements (its
// radio's id and any other markup in it stay), and nothing outside the
// blocks changes. Names, keywords and addresses are checked as
// engine_problem does; the first fault is the problem.
struct edited_engine {
    int from = -1;
    std::string name;
    std::string keyword;
    std::string url;
    std::string icon; // a new engine's; the page's keep theirs
    std::string browser; // its data-browser: empty for the desktop's browser
};
struct edited_page {
    std::string text;
    std::string problem;
};
edited_page set_engines(const std::string& page_text, const std::vector<edited_engine>& engines);

// Single steps, for callers that need no more.
edited_page edit_engine(const std::string& page_text, std::size_t index, const page_engine& engine);
edited_page remove_engine(const std::string& page_text, std::size_t index);
edited_page move_engine(const std::string& page_text, std::size_t index, std::size_t to);

// What is wrong with one engine among others (keywords compared without
// letter case), in the user's language; empty when nothing is. An address
// must be absolute, and its scheme one that can_open allows.
enum class engine_field { none, name, keyword, url };
struct engine_fault {
    engine_field field = engine_field::none;
    std::string text;
};
engine_fault engine_problem(const std::string& name, const std::string& keyword, const std::string& url,
                            const std::vector<std::string>& other_keywords,
                            bool (*can_open)(const std::string& scheme));

// Whether the desktop has a program for addresses of that scheme (GIO's
// default handler for it).
bool desktop_opens_scheme(const std::string& scheme);

// A name as the page shows it: valid UTF-8 with its white space made single
// spaces, without control characters.
std::string plain_name(const std::string& name);

// Whether two addresses are the same engine's: a prefix and the same
// address with the slot at its end are.
bool same_address(const std::string& a, const std::string& b);

// What an import would do with each engine found.
struct planned_engine {
    found_engine engine;
    bool present = false; // its address is in the page already
    bool keyword_clashes = false; // it would be added without its keyword
};
std::vector<std::vector<planned_engine>> plan_import(const std::vector<page_engine>& page,
                                                     const std::vector<engine_source>& sources);

// Writes the page atomically (a new file, then renamed over the old one,
// which stays as it was until then); false with the system's text.
bool write_page(const std::string& path, const std::string& text, std::string& error);

} // namespace desktop::engines
