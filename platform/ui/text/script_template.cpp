/*
 * Copies the script and puts a value's text where a quoted placeholder stands, noting which values
 * were used. Inserted text is not scanned again, so a value that looks like a placeholder stays as
 * it is.
 */
#include "text/script_template.h"

namespace ui {

namespace {

// A placeholder: "@NAME@", NAME of upper-case letters, digits and '_'.
bool placeholder_at(std::string_view text, std::size_t at, std::size_t* length)
{
    // The quotes are part of the match, so the expression replaces the whole literal.
    if (text.compare(at, 2, "\"@") != 0)
        return false;
    std::size_t end = at + 2;
    while (end < text.size() && ((text[end] >= 'A' && text[end] <= 'Z') || (text[end] >= '0' && text[end] <= '9') ||
                                 text[end] == '_'))
        ++end;
    if (end == at + 2 || text.compare(end, 2, "@\"") != 0)
        return false;
    *length = end + 2 - at;
    return true;
}

} // namespace

std::optional<std::string> fill_script(std::string_view script, const script_values& values)
{
    std::vector<bool> used(values.size(), false);
    std::string out;
    out.reserve(script.size());
    for (std::size_t i = 0; i < script.size();) {
        std::size_t length = 0;
        if (!placeholder_at(script, i, &length)) {
            out += script[i++];
            continue;
        }
        // Drops a quote and an at sign on either side: "@ID@" is 6 long with its quotes, leaving
        // 2.
        const std::string_view name = script.substr(i + 2, length - 4);
        std::size_t k = 0;
        while (k < values.size() && values[k].first != name)
            ++k;
        if (k == values.size())
            return std::nullopt;
        out += values[k].second;
        used[k] = true;
        i += length;
    }
    for (bool u : used)
        if (!u)
            return std::nullopt;
    return out;
}

} // namespace ui
