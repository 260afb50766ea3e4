/*
 * Parses the body of a suggestions answer as JSON and copies out the completions that can be
 * listed. The size is checked first, then the shape, one step at a time; the first check that
 * fails puts its reason in problem and leaves entries empty. Elements past the second are not
 * looked at.
 */
#include "desktop/suggestions/suggestion_answer.h"

#include <json-glib/json-glib.h>

#include <algorithm>

namespace desktop::suggestions {

answer read_answer(const std::string& body)
{
    answer result;
    if (body.size() > most_bytes) {
        result.problem = "the answer is larger than 64 KiB";
        return result;
    }
    JsonParser* parser = json_parser_new();
    GError* error = nullptr;
    if (!json_parser_load_from_data(parser, body.data(), static_cast<gssize>(body.size()), &error)) {
        result.problem = std::string("the answer is no JSON (") + (error ? error->message : "unreadable") + ")";
        if (error)
            g_error_free(error);
        g_object_unref(parser);
        return result;
    }
    // An empty document has no root node. Nodes and arrays belong to the parser, which therefore
    // stays until the strings are copied.
    JsonNode* root = json_parser_get_root(parser);
    JsonArray* top = root && JSON_NODE_HOLDS_ARRAY(root) ? json_node_get_array(root) : nullptr;
    if (!top || json_array_get_length(top) < 2) {
        result.problem = "the answer is no array of the phrase and its completions";
    } else if (!JSON_NODE_HOLDS_VALUE(json_array_get_element(top, 0)) ||
               json_node_get_value_type(json_array_get_element(top, 0)) != G_TYPE_STRING) {
        result.problem = "the answer does not begin with the phrase";
    } else if (!JSON_NODE_HOLDS_ARRAY(json_array_get_element(top, 1))) {
        result.problem = "the answer's completions are no array";
    } else {
        JsonArray* completions = json_node_get_array(json_array_get_element(top, 1));
        const guint count = json_array_get_length(completions);
        // The limit counts entries kept, not elements seen: skipped ones make room for later ones.
        for (guint i = 0; i < count && result.entries.size() < most_shown; ++i) {
            JsonNode* node = json_array_get_element(completions, i);
            if (!JSON_NODE_HOLDS_VALUE(node) || json_node_get_value_type(node) != G_TYPE_STRING)
                continue;
            std::string text = json_node_get_string(node);
            std::replace_if(text.begin(), text.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; },
                            ' ');
            if (text.find_first_not_of(' ') == std::string::npos)
                continue;
            // Compared after the replacement, so "a\tb" and "a b" are one entry; the first keeps
            // its place.
            if (std::find(result.entries.begin(), result.entries.end(), text) == result.entries.end())
                result.entries.push_back(std::move(text));
        }
    }
    g_object_unref(parser);
    return result;
}

} // namespace desktop::suggestions
