// The program's own texts in the user's language (the catalogue "zembra",
// which the program binds with UTF-8 output as it starts). Texts are written
// in English, marked with N_() where they are defined so that xgettext finds
// them, and looked up where they are used.
#pragma once

#include <libintl.h>

#define N_(text) text

namespace desktop {

inline const char* translate(const char* english) __attribute__((format_arg(1)));
inline const char* translate(const char* english)
{
    // "" would give the catalogue's header.
    return english && *english ? dgettext("zembra", english) : english;
}

} // namespace desktop
