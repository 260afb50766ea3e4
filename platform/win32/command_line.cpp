#include "platform/win32/command_line.h"

namespace win32 {

std::vector<std::wstring> split_command_line(std::wstring_view s)
{
    std::vector<std::wstring> args;
    std::wstring current;
    bool in_argument = false; // a quote alone starts an (empty) argument
    bool quoted = false;
    std::size_t i = 0;
    while (i < s.size()) {
        const wchar_t c = s[i];
        if ((c == L' ' || c == L'\t') && !quoted) {
            if (in_argument) {
                args.push_back(std::move(current));
                current.clear();
                in_argument = false;
            }
            ++i;
            continue;
        }
        in_argument = true;
        if (c == L'\\') {
            std::size_t n = 0;
            while (i < s.size() && s[i] == L'\\') {
                ++n;
                ++i;
            }
            if (i < s.size() && s[i] == L'"') {
                current.append(n / 2, L'\\');
                if (n % 2 == 1) {
                    current.push_back(L'"');
                    ++i;
                }
                // An even run leaves the quote for the next round, which toggles.
            } else {
                current.append(n, L'\\');
            }
            continue;
        }
        if (c == L'"') {
            quoted = !quoted;
            ++i;
            continue;
        }
        current.push_back(c);
        ++i;
    }
    if (in_argument)
        args.push_back(std::move(current));
    return args;
}

} // namespace win32
