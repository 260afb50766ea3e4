// The program's own texts in the user's language (the catalogue "zembra",
// which the program binds with UTF-8 output as it starts). Texts are written
// in English, marked with N_() where they are defined so that xgettext finds
// them, and looked up where they are used.
#pragma once

#include <libintl.h>

#include <string>
#include <vector>

#define N_(text) text

namespace desktop {

inline const char* translate(const char* english) __attribute__((format_arg(1)));
inline const char* translate(const char* english)
{
    // "" would give the catalogue's header.
    return english && *english ? dgettext("zembra", english) : english;
}

// pattern with %s replaced by the arguments in order ("%%" stands for "%").
// Unlike printf, a translation with too many or other conversions cannot
// read past the arguments: those are left as they are.
inline std::string fill_placeholders(const std::string& pattern, const std::vector<std::string>& arguments)
{
    std::string text;
    auto next = arguments.begin();
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%' || i + 1 == pattern.size()) {
            text += pattern[i];
            continue;
        }
        const char c = pattern[++i];
        if (c == 's' && next != arguments.end())
            text += *next++;
        else if (c == '%')
            text += '%';
        else
            text.append({'%', c});
    }
    return text;
}

// The translated text with its placeholders filled (fill_placeholders).
inline std::string translate_format(const char* english, const std::vector<std::string>& arguments)
{
    return fill_placeholders(translate(english), arguments);
}

} // namespace desktop
