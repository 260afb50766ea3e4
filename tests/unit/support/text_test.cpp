/*
 * Checks the wide-string helpers that cut, join, trim and convert numbers, mostly by running
 * tables of inputs against expected results. Cutting and joining are also checked against each
 * other: rejoining cut text gives it back except for one closing separator, and a list of integers
 * survives being written and read again. Bad arguments, an empty separator or a radix outside 2 to
 * 36, must raise std::invalid_argument. Bad digits raise nothing and yield a number instead. The
 * tests share no state, so a new case is normally just a new row.
 */
#include "support/text.h"

#include <gtest/gtest.h>

#include <climits>
#include <cwctype>
#include <stdexcept>

namespace {

using zeph::join;
using zeph::join_ints;
using zeph::split;
using zeph::split_ints;
using pieces = std::vector<std::wstring>;

struct split_case {
    std::wstring text;
    std::wstring separator;
    pieces expected;
};

TEST(Split, CutsAtTheWholeSeparator)
{
    // An empty piece is kept at the front and in the middle but dropped once at the end: "a,,"
    // gives "a" and "", not three pieces. Matching runs from the left, so "x:::y" cut at "::"
    // leaves the third colon with "y".
    const split_case cases[] = {
        {L"", L",", {}},
        {L"a", L",", {L"a"}},
        {L"a,b", L",", {L"a", L"b"}},
        {L"a,", L",", {L"a"}},
        {L",a", L",", {L"", L"a"}},
        {L"a,,b", L",", {L"a", L"", L"b"}},
        {L",", L",", {L""}},
        {L"a,,", L",", {L"a", L""}},
        {L",,", L",", {L"", L""}},
        {L"x::y", L"::", {L"x", L"y"}},
        {L"x:y", L"::", {L"x:y"}},
        {L"x:::y", L"::", {L"x", L":y"}},
        {L"x::", L"::", {L"x"}},
        {L"10,20,-5", L",", {L"10", L"20", L"-5"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(split(c.text, c.separator), c.expected) << "text \"" << std::string(c.text.begin(), c.text.end())
                                                           << "\"";
}

TEST(Split, RefusesAnEmptySeparator)
{
    EXPECT_THROW(split(L"abc", L""), std::invalid_argument);
    EXPECT_THROW(split_ints(L"1,2", L""), std::invalid_argument);
}

TEST(Join, PutsTheSeparatorBetweenNeighbours)
{
    const struct {
        pieces input;
        std::wstring separator;
        std::wstring expected;
    } cases[] = {
        {{}, L",", L""},
        {{L"a"}, L",", L"a"},
        {{L"a", L"", L"b"}, L",", L"a,,b"},
        {{L"", L""}, L",", L","},
        {{L"x", L"y", L"z"}, L"::", L"x::y::z"},
        {{L"a", L"b"}, L"", L"ab"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(join(c.input, c.separator), c.expected);
}

TEST(Join, RestoresWhatSplitCutExceptAClosingSeparator)
{
    // One closing separator is lost per round trip because split drops the last empty piece: "a,,"
    // becomes {"a", ""} and joins to "a,". For the same reason "," and "" both come back empty.
    const struct {
        std::wstring text;
        std::wstring rejoined;
    } cases[] = {
        {L"a,b,c", L"a,b,c"}, {L",a,,b", L",a,,b"}, {L"a,,", L"a,"}, {L"a,", L"a"}, {L",", L""}, {L"", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(join(split(c.text, L","), L","), c.rejoined);
}

TEST(SplitInts, ReadsEachPieceAsADecimalNumber)
{
    // Reading stops at the first character that cannot continue the number, so "4px" is 4 and "12
    // 34" is 12. A piece without leading digits counts as 0, which keeps later numbers at their
    // positions: "1,,2" gives three values.
    const struct {
        std::wstring text;
        std::vector<int32_t> expected;
    } cases[] = {
        {L"10,20,-5", {10, 20, -5}},
        {L"", {}},
        {L"1,,2", {1, 0, 2}},
        {L"4px", {4}},
        {L"x", {0}},
        {L"+7", {7}},
        {L"  12,\t-3", {12, -3}},
        {L"-", {0}},
        {L"- 5", {0}},
        {L"12 34", {12}},
        {L"1,2,", {1, 2}},
        {L"0012", {12}},
        {L"-2147483648,2147483647", {INT32_MIN, INT32_MAX}},
        // Out of range saturates rather than wrapping.
        {L"99999999999,-99999999999", {INT32_MAX, INT32_MIN}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(split_ints(c.text, L","), c.expected)
            << "text \"" << std::string(c.text.begin(), c.text.end()) << "\"";
}

TEST(SplitInts, BlanksBeforeDigitsChangeNothing)
{
    for (const wchar_t* text : {L"42", L" 42", L"\t42", L"\r\n 42", L"\v\f42"})
        EXPECT_EQ(split_ints(text, L","), std::vector<int32_t>{42});
}

TEST(JoinInts, WritesDecimalsJoinedBySeparator)
{
    EXPECT_EQ(join_ints({-1, 0, 25}, L","), L"-1,0,25");
    EXPECT_EQ(join_ints({}, L","), L"");
    EXPECT_EQ(join_ints({INT32_MIN, INT32_MAX}, L";"), L"-2147483648;2147483647");
    const std::vector<int32_t> rect{-8, 30, 1288, 1040};
    EXPECT_EQ(split_ints(join_ints(rect, L","), L","), rect);
}

TEST(IntToWstring, FormatsInTheGivenRadix)
{
    // Only radix 10 writes a minus sign. In the other radixes shown a negative value appears as
    // its unsigned 32-bit pattern, so -8 in octal is 4294967288, written 37777777770.
    const struct {
        int32_t value;
        int radix;
        std::wstring expected;
    } cases[] = {
        {0, 10, L"0"},
        {7, 10, L"7"},
        {-12, 10, L"-12"},
        {100, 10, L"100"},
        {INT32_MIN, 10, L"-2147483648"},
        {INT32_MAX, 10, L"2147483647"},
        {255, 16, L"ff"},
        {-1, 16, L"ffffffff"},
        {0, 16, L"0"},
        {5, 2, L"101"},
        {-1, 2, L"11111111111111111111111111111111"},
        {35, 36, L"z"},
        {-8, 8, L"37777777770"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zeph::int_to_wstring(c.value, c.radix), c.expected) << c.value << " radix " << c.radix;
}

TEST(IntToWstring, RefusesRadixOutsideTwoToThirtySix)
{
    for (int radix : {-10, 0, 1, 37})
        EXPECT_THROW(zeph::int_to_wstring(5, radix), std::invalid_argument) << radix;
}

TEST(Trim, RemovesWhiteSpaceAtBothEndsOnly)
{
    const struct {
        std::wstring text;
        std::wstring expected;
    } cases[] = {
        {L"  abc  ", L"abc"},
        {L"Access is denied.\r\n", L"Access is denied."},
        {L"\t\v\f a b \r\n", L"a b"},
        {L"a \t b", L"a \t b"},
        {L"   ", L""},
        {L"\r\n", L""},
        {L"", L""},
        {L"x", L"x"},
    };
    for (const auto& c : cases) {
        // trim changes its argument in place, so each row works on a copy and the table stays
        // constant.
        std::wstring text = c.text;
        std::wstring& same = zeph::trim(text);
        EXPECT_EQ(&same, &text) << "trim gives back the string it was given";
        EXPECT_EQ(text, c.expected);
    }
}

} // namespace
