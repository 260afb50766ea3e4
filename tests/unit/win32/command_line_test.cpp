#include "platform/win32/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct split_case {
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
        split_case{L"", {}},
        split_case{L"   \t ", {}},
        split_case{L"https://example.com/?q=a%20b", {L"https://example.com/?q=a%20b"}},
        // A URL with bare spaces is several arguments, as on Windows.
        split_case{L"https://x/?q=a b", {L"https://x/?q=a", L"b"}},
        split_case{L"  a\t b  c ", {L"a", L"b", L"c"}},
        split_case{L"\"a b\" c", {L"a b", L"c"}},
        split_case{L"a\"b c\"d e", {L"ab cd", L"e"}},
        split_case{L"\"\"", {L""}},
        split_case{L"a \"\" b", {L"a", L"", L"b"}},
        split_case{L"\"unterminated quote", {L"unterminated quote"}},
        // backslashes not before a quote are literal
        split_case{L"C:\\dir\\file.txt", {L"C:\\dir\\file.txt"}},
        split_case{L"a\\\\b", {L"a\\\\b"}},
        split_case{L"trailing\\", {L"trailing\\"}},
        split_case{L"\"dir\\\\\"", {L"dir\\"}},
        // 2n+1 backslashes before a quote: n backslashes and a literal quote
        split_case{L"a\\\"b", {L"a\"b"}},
        split_case{L"a\\\\\\\"b", {L"a\\\"b"}},
        split_case{L"\"x \\\" y\"", {L"x \" y"}},
        // 2n backslashes before a quote: n backslashes, the quote toggles
        split_case{L"a\\\\\"b c\"", {L"a\\b c"}},
        split_case{L"a\\\\\\\\\" b\"", {L"a\\\\ b"}},
        split_case{L"\"a\\\\\" b", {L"a\\", L"b"}},
        // a literal quote inside a quoted run does not end it
        split_case{L"\"a\\\" b\" c", {L"a\" b", L"c"}},
        split_case{L"\u00e9\u691c \"\u00fc x\"", {L"\u00e9\u691c", L"\u00fc x"}}),
    [](const testing::TestParamInfo<split_case>& info) { return "case" + std::to_string(info.index); });

} // namespace
