/*
 * Turns a parameter string into arguments and an argument back into parameter text, each in one
 * left-to-right scan. A run of backslashes is counted first and settled by what follows it;
 * quoting doubles the runs that splitting halves, so the two must change together.
 */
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
        // Further blanks in a run find in_argument false and add no empty arguments.
        if ((c == L' ' || c == L'\t') && !quoted) {
            if (in_argument) {
                args.push_back(std::move(current));
                // A moved-from string has unspecified contents, so it is emptied before reuse.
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
                // Three backslashes and a quote give 3 / 2 = 1 backslash, then a literal quote as
                // 3 is odd.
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
    // An unclosed quote is no error: the rest of the text, blanks included, ends the last
    // argument.
    if (in_argument)
        args.push_back(std::move(current));
    return args;
}

std::wstring quote_command_line_argument(std::wstring_view argument)
{
    // Backslashes alone need no quoting, since they are literal unless a quote follows.
    if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring_view::npos)
        return std::wstring(argument);
    std::wstring quoted(1, L'"');
    std::size_t i = 0;
    while (i < argument.size()) {
        std::size_t backslashes = 0;
        while (i < argument.size() && argument[i] == L'\\') {
            ++backslashes;
            ++i;
        }
        if (i == argument.size()) {
            // Before the closing quote: doubled, so that the quote still closes.
            quoted.append(backslashes * 2, L'\\');
            break;
        }
        if (argument[i] == L'"') {
            // One backslash before a quote becomes 1 * 2 + 1 = 3, which splitting reads back as
            // one and a literal quote.
            quoted.append(backslashes * 2 + 1, L'\\');
            quoted.push_back(L'"');
        } else {
            quoted.append(backslashes, L'\\');
            quoted.push_back(argument[i]);
        }
        ++i;
    }
    quoted.push_back(L'"');
    return quoted;
}

} // namespace win32
