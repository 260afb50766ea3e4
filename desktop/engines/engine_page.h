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
