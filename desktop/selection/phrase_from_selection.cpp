// The selected text made into a phrase: one line, a bounded length.
#include "desktop/selection/selection_text.h"

#include <glib.h>

#include <memory>

namespace desktop::selection {

phrase phrase_from_selection(std::string_view selected, std::size_t most)
{
    // A zero byte would end the text early: it counts as a blank.
    std::string whole(selected);
    for (char& c : whole) {
        if (c == '\0')
            c = ' ';
    }
    std::unique_ptr<gchar, decltype(&g_free)> valid(g_utf8_make_valid(whole.data(), static_cast<gssize>(whole.size())),
                                                    g_free);
    phrase result;
    // Characters kept, and where the last word boundary within the bound is.
    std::size_t kept = 0, boundary = std::string::npos;
    bool blank = false;
    for (const gchar* c = valid.get(); *c; c = g_utf8_next_char(c)) {
        const gunichar ch = g_utf8_get_char(c);
        if (g_unichar_isspace(ch) || g_unichar_iscntrl(ch) || ch == 0x2028 || ch == 0x2029 ||
            g_unichar_type(ch) == G_UNICODE_SPACE_SEPARATOR) {
            blank = !result.text.empty();
            continue;
        }
        if (blank) {
            ++result.characters;
            if (!result.cut) {
                boundary = result.text.size();
                if (kept < most) {
                    result.text += ' ';
                    ++kept;
                }
            }
            blank = false;
        }
        ++result.characters;
        if (result.cut)
            continue;
        if (kept < most) {
            result.text.append(c, static_cast<std::size_t>(g_utf8_next_char(c) - c));
            ++kept;
        } else {
            result.cut = true;
        }
    }
    if (result.cut) {
        // The word that goes on past the bound goes; a single word is cut.
        if (boundary != std::string::npos)
            result.text.resize(boundary);
    }
    while (!result.text.empty() && result.text.back() == ' ')
        result.text.pop_back();
    return result;
}

} // namespace desktop::selection
