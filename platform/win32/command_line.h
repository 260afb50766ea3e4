// Splitting a Windows-style parameter string into an argument vector, so that
// programs started with parameters see the arguments a Windows program would.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace win32 {

// Splits the arguments that follow the program name on a Windows command
// line: blanks (space, tab) separate, double quotes group and toggle,
// 2n backslashes before a quote give n backslashes and the quote toggles,
// 2n+1 backslashes before a quote give n backslashes and a literal quote,
// other backslashes are literal. A pair of quotes with nothing between them
// is an empty argument.
std::vector<std::wstring> split_command_line(std::wstring_view parameters);

// The inverse for one argument: the text to put in a parameter string so that
// split_command_line gives exactly argument back. Text without blanks or
// quotes stays as it is; anything else (the empty argument too) is put in
// double quotes, quotes inside escaped with a backslash and the backslashes
// before a quote, or before the closing quote, doubled.
std::wstring quote_command_line_argument(std::wstring_view argument);

} // namespace win32
