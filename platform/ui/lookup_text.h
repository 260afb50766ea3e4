// What the layer's element lookups answer, with no GTK: the scripts that
// look elements up in the page give them back as text, and this reads it.
#pragma once

#include <string>
#include <vector>

namespace ui {

// One element a lookup found.
struct element_ref {
    long token; // its place in the per-document list of the layer's script world
    char kind; // 'i' input, 'c' check box or radio button, 'o' other
};

// Reads "<docid>|<token><kind>,..." as the lookup scripts give it: the
// document's id in the layer's script world and the elements found, in
// document order (none after the bar: nothing found). False when the text
// is not of that form.
bool parse_lookup(const std::string& text, std::string* docid, std::vector<element_ref>* out);

} // namespace ui
