// What the layer's element scripts answer, with no GTK. A lookup gives back
// each element it found together with what the dialog reads of it (kind,
// value, checked state); a snapshot gives back every element an identifier
// can name, with its id and name, so that a data exchange's reads all come
// from one round trip to the page; a write gives back the element as the
// page then holds it.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace ui {

// The kind the layer sees in an element, as kindOf of
// html/js/script_helpers.js tells it; the letters are its ELEMENT_KIND's.
enum class element_kind : char {
    input = 'i', // an input element that is neither of the next
    check_box_or_radio = 'c',
    other = 'o',
};

// The first letter of an element script's answer, as ELEMENT_ANSWER of
// html/js/script_helpers.js has it; the element follows it, except when
// its document is gone.
enum class element_answer : char {
    done = 'k',
    no_such_property = 'n', // nothing was written
    document_gone = 'x', // the element's document is no longer shown
};

// One element as the page described it.
struct element_state {
    long token = 0; // its place in the per-document list of the layer's script world
    element_kind kind = element_kind::other;
    bool checked = false;
    bool indeterminate = false;
    std::optional<std::wstring> value; // nothing: the element has no value property

    bool operator==(const element_state&) const = default;
};

// Reads one element as describeElement of html/js/script_helpers.js writes
// it: "<token><kind><checked><indeterminate>" (the flags as 0 or 1), then
// "n" when the element has no value, or "s" and the value as
// decode_utf16_hex reads it. Nothing when the text is not of that form.
std::optional<element_state> parse_element_state(const std::string& text);

struct lookup_answer {
    std::string docid; // the document's id in the layer's script world
    std::vector<element_state> elements; // in document order
};

// Reads "<docid>|<element>,<element>,..." as the lookup scripts give it
// (nothing after the bar: nothing found). Nothing when the text is not of
// that form.
std::optional<lookup_answer> parse_lookup(const std::string& text);

// An element that an identifier can name: one with an id or a name.
struct named_element {
    std::wstring id; // empty: none
    std::optional<std::wstring> name; // nothing: no name attribute
    element_state state;

    bool operator==(const named_element&) const = default;
};

struct snapshot_answer {
    std::string docid;
    std::vector<named_element> elements; // in document order
};

// Reads "<docid>|<element>,<element>,..." as js/snapshot_elements.js gives
// it, each element "<id>.<name>.<state>": the id as decode_utf16_hex reads
// it, the name as "-" (none) or "n" and the same, the state as
// parse_element_state reads it. Nothing when the text is not of that form.
std::optional<snapshot_answer> parse_snapshot(const std::string& text);

// What a lookup of identifier would have found when the snapshot was taken:
// every element whose id or name equals it, in document order. An empty
// identifier is not asked here: it would name every element without an id,
// which a snapshot does not hold.
std::vector<element_state> named_by(const std::vector<named_element>& elements, const std::wstring& identifier);

} // namespace ui
