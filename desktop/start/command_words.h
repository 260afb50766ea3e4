// The words of a command line as zembra-start and zembra-ask read them
// before the full program would.
#pragma once

#include <cstring>

namespace handover {

// Whether a word of [first, last) before the first "--" is an option
// (--help, --background, ...): the full program's to answer, and nothing
// is asked of a running Zembra for it.
inline bool has_options(char* const* first, char* const* last)
{
    for (; first != last && std::strcmp(*first, "--") != 0; ++first)
        if (**first == '-')
            return true;
    return false;
}

} // namespace handover
