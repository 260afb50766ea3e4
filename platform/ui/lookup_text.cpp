/*
 * Splits the text at its first bar, then reads comma-separated pieces, each a decimal token
 * followed by one kind character.
 */
#include "lookup_text.h"

#include <cstdlib>

namespace ui {

bool parse_lookup(const std::string& text, std::string* docid, std::vector<element_ref>* out)
{
    const auto bar = text.find('|');
    if (bar == std::string::npos)
        return false;
    *docid = text.substr(0, bar);
    std::size_t p = bar + 1;
    while (p < text.size()) {
        std::size_t end = text.find(',', p);
        if (end == std::string::npos)
            end = text.size();
        const std::string piece = text.substr(p, end - p);
        if (piece.size() < 2)
            return false;
        char* stop = nullptr;
        const long token = std::strtol(piece.c_str(), &stop, 10);
        // The number must end just before the kind: for "12i" strtol has to stop at index 2.
        if (stop != piece.c_str() + piece.size() - 1)
            return false;
        out->push_back({token, piece.back()});
        p = end + 1;
    }
    return true;
}

} // namespace ui
