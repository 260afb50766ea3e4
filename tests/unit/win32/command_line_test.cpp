#include "platform/win32/command_line.h"
#include "tests/common/param_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct split_case {
    const char* name;
    std::wstring parameters;
    std::vector<std::wstring> expected;
};

class SplitCommandLine : public testing::TestWithParam<split_case> {};

TEST_P(SplitCommandLine, FollowsTheWindowsRules)
{
    const auto& c = GetParam();
    EXPECT_EQ(win32::split_command_line(c.parameters), c.expected) << "parameters: [" << testing::PrintToString(c.parameters) << "]";
}

// Backslashes are written doubled in these C++ literals: L"a\\\"b" is the
// four characters a \ " b.
INSTANTIATE_TEST_SUITE_P(Table, SplitCommandLine,
    testing::Values(
        split_case{"empty", L"", {}},
        split_case{"blanks_only", L"   \t ", {}},
        split_case{"url_with_escaped_space", L"https://example.com/?q=a%20b", {L"https://example.com/?q=a%20b"}},
        // A URL with bare spaces is several arguments, as on Windows.
        split_case{"url_with_bare_space", L"https://x/?q=a b", {L"https://x/?q=a", L"b"}},
        split_case{"blanks_separate", L"  a\t b  c ", {L"a", L"b", L"c"}},
        split_case{"quotes_group", L"\"a b\" c", {L"a b", L"c"}},
        split_case{"quotes_inside_a_word", L"a\"b c\"d e", {L"ab cd", L"e"}},
        split_case{"empty_quotes", L"\"\"", {L""}},
        split_case{"empty_quotes_between_words", L"a \"\" b", {L"a", L"", L"b"}},
        split_case{"unterminated_quote", L"\"unterminated quote", {L"unterminated quote"}},
        // backslashes not before a quote are literal
        split_case{"backslashes_in_a_path", L"C:\\dir\\file.txt", {L"C:\\dir\\file.txt"}},
        split_case{"two_backslashes_not_before_a_quote", L"a\\\\b", {L"a\\\\b"}},
        split_case{"trailing_backslash", L"trailing\\", {L"trailing\\"}},
        split_case{"quoted_path_ending_in_a_backslash", L"\"dir\\\\\"", {L"dir\\"}},
        // 2n+1 backslashes before a quote: n backslashes and a literal quote
        split_case{"one_backslash_before_a_quote", L"a\\\"b", {L"a\"b"}},
        split_case{"three_backslashes_before_a_quote", L"a\\\\\\\"b", {L"a\\\"b"}},
        split_case{"escaped_quote_inside_quotes", L"\"x \\\" y\"", {L"x \" y"}},
        // 2n backslashes before a quote: n backslashes, the quote toggles
        split_case{"two_backslashes_before_a_quote", L"a\\\\\"b c\"", {L"a\\b c"}},
        split_case{"four_backslashes_before_a_quote", L"a\\\\\\\\\" b\"", {L"a\\\\ b"}},
        split_case{"two_backslashes_before_a_closing_quote", L"\"a\\\\\" b", {L"a\\", L"b"}},
        // a literal quote inside a quoted run does not end it
        split_case{"literal_quote_inside_a_quoted_run", L"\"a\\\" b\" c", {L"a\" b", L"c"}},
        split_case{"non_ascii", L"\u00e9\u691c \"\u00fc x\"", {L"\u00e9\u691c", L"\u00fc x"}}),
    zembra_test::row_name{});

struct quote_case {
    const char* name;
    std::wstring argument;
    std::wstring quoted;
};

class QuoteCommandLineArgument : public testing::TestWithParam<quote_case> {};

TEST_P(QuoteCommandLineArgument, SplitsBackToTheSameArgument)
{
    const auto& c = GetParam();
    const std::wstring quoted = win32::quote_command_line_argument(c.argument);
    EXPECT_EQ(quoted, c.quoted);
    EXPECT_EQ(win32::split_command_line(quoted), std::vector<std::wstring>{c.argument});
    // Between other arguments it is still one argument of its own.
    EXPECT_EQ(win32::split_command_line(L"first " + quoted + L" last"),
              (std::vector<std::wstring>{L"first", c.argument, L"last"}));
}

// As in the splitting table, backslashes are doubled in the literals.
INSTANTIATE_TEST_SUITE_P(Table, QuoteCommandLineArgument,
    testing::Values(
        quote_case{"plain_word", L"word", L"word"},
        quote_case{"url_without_blanks", L"https://x/?q=c%23%20tutorial", L"https://x/?q=c%23%20tutorial"},
        quote_case{"empty", L"", L"\"\""},
        quote_case{"spaces", L"x? y z", L"\"x? y z\""},
        quote_case{"switch_after_a_space", L"https://x/?q=x? --some-flag", L"\"https://x/?q=x? --some-flag\""},
        quote_case{"tab", L"a\tb", L"\"a\tb\""},
        quote_case{"only_blanks", L"  ", L"\"  \""},
        quote_case{"quote", L"say \"hi\"", L"\"say \\\"hi\\\"\""},
        quote_case{"quote_without_blanks", L"a\"b", L"\"a\\\"b\""},
        quote_case{"backslash_not_before_a_quote", L"C:\\dir x\\f", L"\"C:\\dir x\\f\""},
        quote_case{"backslashes_kept_without_blanks", L"a\\\\b", L"a\\\\b"},
        quote_case{"one_backslash_before_a_quote", L"a\\\"b", L"\"a\\\\\\\"b\""},
        quote_case{"two_backslashes_before_a_quote", L"a\\\\\" b", L"\"a\\\\\\\\\\\" b\""},
        quote_case{"trailing_backslash", L"dir x\\", L"\"dir x\\\\\""},
        quote_case{"trailing_backslashes", L"d \\\\", L"\"d \\\\\\\\\""},
        quote_case{"only_a_quote", L"\"", L"\"\\\"\""},
        quote_case{"non_ascii", L"\u00fc \u691c", L"\"\u00fc \u691c\""}),
    zembra_test::row_name{});

} // namespace
