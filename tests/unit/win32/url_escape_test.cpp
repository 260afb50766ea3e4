/*
 * Checks UrlEscapeW where one wchar_t can hold a whole code point, so text may arrive as single
 * code points or as surrogate pairs. A table of inputs runs through one parameterized test that
 * compares the escaped text and the reported length. Separate tests cover the size contract,
 * in-place use and refused arguments. They share the rule that the size argument is read as
 * capacity and written back, so it has to be set before a call that needs a different value.
 */
#include <shlwapi.h>

#include "tests/common/param_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct escape_case {
    const char* name;
    std::wstring input;
    std::wstring expected;
    // Rows that leave out the fourth initializer get this value, so only the segment rows name
    // their flags.
    DWORD flags = URL_ESCAPE_PERCENT;
};

class UrlEscape : public testing::TestWithParam<escape_case> {};

TEST_P(UrlEscape, EscapesAsTheSearchUrlNeeds)
{
    const auto& c = GetParam();
    // Far longer than any escaped row in the table, so a failure here is never caused by lack of
    // room.
    std::vector<wchar_t> buffer(2049, L'\0');
    DWORD capacity = static_cast<DWORD>(buffer.size());
    ASSERT_EQ(UrlEscapeW(c.input.c_str(), buffer.data(), &capacity, c.flags), S_OK);
    // Building the string from the pointer stops at the first null and so drops the zero fill. The
    // length check below then shows that the reported count agrees with the text.
    EXPECT_EQ(std::wstring(buffer.data()), c.expected);
    EXPECT_EQ(capacity, c.expected.size()) << "length written, without the terminator";
}

// 0x1F600 (grinning face) is one wchar_t here; the same character as a
// surrogate pair, as UTF-16 text would carry it, must come out the same.
const std::wstring emoji(1, static_cast<wchar_t>(0x1F600));
// The pair decodes as 0x10000 + (0xD83D - 0xD800) * 0x400 + (0xDE00 - 0xDC00) = 0x1F600, the value
// held by the single wchar_t above.
const std::wstring emoji_pair{static_cast<wchar_t>(0xD83D), static_cast<wchar_t>(0xDE00)};

// With the segment flag, '?' and '#' are escaped like other reserved characters. Without it, the
// first of them ends the escaping and the rest is copied as is.
constexpr DWORD segment = URL_ESCAPE_PERCENT | URL_ESCAPE_SEGMENT_ONLY;

// Non-ASCII characters are escaped as their UTF-8 bytes, one %XX per byte: U+00E9 is C3 A9 and
// gives %C3%A9. Lone surrogates and values above 0x10FFFF have no UTF-8 form and become U+FFFD,
// hence %EF%BF%BD. In the last row the percent flag is absent, so the input's own '%' stays and is
// followed by the %20 of the space.
INSTANTIATE_TEST_SUITE_P(Table, UrlEscape,
    testing::Values(
        escape_case{"space and percent", L"a b%c", L"a%20b%25c"},
        escape_case{"reserved characters", L"C++ & AT&T", L"C%2B%2B%20%26%20AT%26T"},
        escape_case{"unreserved kept", L"Az09-._~", L"Az09-._~"},
        escape_case{"slash colon at", L"a/b:c@d", L"a%2Fb%3Ac%40d"},
        escape_case{"white space only", L"  \t", L"%20%20%09"},
        escape_case{"two-byte UTF-8", L"caf\u00e9", L"caf%C3%A9"},
        escape_case{"three-byte UTF-8 (CJK)", L"\u691c\u7d22", L"%E6%A4%9C%E7%B4%A2"},
        escape_case{"four-byte UTF-8 (emoji)", emoji, L"%F0%9F%98%80"},
        escape_case{"emoji as surrogate pair", emoji_pair, L"%F0%9F%98%80"},
        escape_case{"unpaired high surrogate", std::wstring{L'a', static_cast<wchar_t>(0xD800), L'b'}, L"a%EF%BF%BDb"},
        escape_case{"unpaired low surrogate", std::wstring{static_cast<wchar_t>(0xDC00)}, L"%EF%BF%BD"},
        escape_case{"beyond Unicode", std::wstring{static_cast<wchar_t>(0x110000)}, L"%EF%BF%BD"},
        escape_case{"rest after question mark as is", L"a b?c d#e%f", L"a%20b?c d#e%f"},
        escape_case{"rest after hash as is", L"x y#z ?w", L"x%20y#z ?w"},
        escape_case{"leading question mark", L"?a b", L"?a b"},
        escape_case{"non-ASCII after question mark as is", L"\u00e9?\u00e9", L"%C3%A9?\u00e9"},
        escape_case{"empty", L"", L""},
        // One segment: the whole text is escaped, as a query value must be.
        escape_case{"segment hash", L"c# tutorial", L"c%23%20tutorial", segment},
        escape_case{"segment leading hash", L"#tag", L"%23tag", segment},
        escape_case{"segment question mark", L"what is 1+1? really", L"what%20is%201%2B1%3F%20really", segment},
        escape_case{"segment query delimiters", L"a=b&c=d?e#f", L"a%3Db%26c%3Dd%3Fe%23f", segment},
        escape_case{"segment slashes", L"a/b\\c", L"a%2Fb%5Cc", segment},
        escape_case{"segment space and percent", L"a b%c", L"a%20b%25c", segment},
        escape_case{"segment switch-like text", L"x? --some-flag", L"x%3F%20--some-flag", segment},
        escape_case{"segment non-ASCII after question mark", L"\u00e9?\u00e9", L"%C3%A9%3F%C3%A9", segment},
        escape_case{"segment emoji after hash", L"#" + emoji_pair, L"%23%F0%9F%98%80", segment},
        escape_case{"segment without percent flag keeps percent", L"50% off?", L"50%%20off%3F",
                    URL_ESCAPE_SEGMENT_ONLY}),
    zembra_test::row_name{});

TEST(UrlEscapeCapacity, ExactFitSucceedsAndOneLessFailsUntouched)
{
    const std::wstring input = L"a b";
    const std::wstring expected = L"a%20b"; // 5 characters, 6 with the terminator
    struct row {
        DWORD capacity;
        HRESULT result;
        // The meaning depends on the result: on S_OK the characters written without the
        // terminator, on E_POINTER the room needed with it. That is why the same text gives 5 in
        // one case and 6 in the other.
        DWORD size_after;
    };
    const row rows[] = {
        {6, S_OK, 5},
        {100, S_OK, 5},
        {5, E_POINTER, 6},
        {1, E_POINTER, 6},
        {0, E_POINTER, 6},
    };
    for (const auto& r : rows) {
        // The fill is a character that the expected output does not contain, so even a partial
        // write by a failing call would show up.
        std::vector<wchar_t> buffer(16, L'#');
        DWORD capacity = r.capacity;
        const HRESULT hr = UrlEscapeW(input.c_str(), buffer.data(), &capacity, URL_ESCAPE_PERCENT);
        EXPECT_EQ(hr, r.result) << "capacity " << r.capacity;
        EXPECT_EQ(capacity, r.size_after) << "capacity " << r.capacity;
        if (hr == S_OK) {
            EXPECT_EQ(std::wstring(buffer.data()), expected);
        } else {
            EXPECT_EQ(std::wstring(buffer.begin(), buffer.end()), std::wstring(16, L'#'))
                << "a failed call must leave the buffer untouched (capacity " << r.capacity << ")";
        }
    }
}

TEST(UrlEscapeCapacity, LongPhraseOverflowsTheSearchBuffer)
{
    // 683 spaces escape to 2049 characters: one more than the search buffer
    // of 2049 can hold with its terminator.
    const std::wstring fits(682, L' ');
    const std::wstring too_long(683, L' ');
    std::vector<wchar_t> buffer(2049, L'\0');
    DWORD capacity = 2049;
    EXPECT_EQ(UrlEscapeW(fits.c_str(), buffer.data(), &capacity, URL_ESCAPE_PERCENT), S_OK);
    EXPECT_EQ(capacity, 2046u);

    // Clears the output of the first call. Otherwise buffer[0] would still hold its '%' and the
    // last check could not tell whether the failing call wrote anything.
    std::fill(buffer.begin(), buffer.end(), L'\0');
    // The first call left 2046 here, so the full capacity has to be set again.
    capacity = 2049;
    EXPECT_EQ(UrlEscapeW(too_long.c_str(), buffer.data(), &capacity, URL_ESCAPE_PERCENT), E_POINTER);
    EXPECT_EQ(capacity, 2050u);
    EXPECT_EQ(buffer[0], L'\0');
}

TEST(UrlEscapeArguments, InPlaceAndInvalidArguments)
{
    // Source and destination are the same array. Each escaped space grows from one character to
    // three, so output written straight over the input would destroy characters not yet read, such
    // as the 'y' after the first space.
    wchar_t buffer[32] = L"x y?z w";
    DWORD capacity = 32;
    ASSERT_EQ(UrlEscapeW(buffer, buffer, &capacity, URL_ESCAPE_PERCENT), S_OK);
    EXPECT_EQ(std::wstring(buffer), L"x%20y?z w");

    wchar_t out[8];
    // Each call below spoils one argument and keeps the others valid, so the error can be traced
    // to that argument.
    DWORD size = 8;
    EXPECT_EQ(UrlEscapeW(nullptr, out, &size, URL_ESCAPE_PERCENT), E_INVALIDARG);
    EXPECT_EQ(UrlEscapeW(L"a", nullptr, &size, URL_ESCAPE_PERCENT), E_INVALIDARG);
    EXPECT_EQ(UrlEscapeW(L"a", out, nullptr, URL_ESCAPE_PERCENT), E_INVALIDARG);
    // A flag this escaping does not offer is refused, not ignored.
    EXPECT_EQ(UrlEscapeW(L"a", out, &size, URL_ESCAPE_PERCENT | 0x00004000), E_INVALIDARG);
}

TEST(UrlEscapeCapacity, AskingAgainWithTheReportedSizeGivesTheWholeSegment)
{
    // The search's two calls: a small first buffer, then the size reported.
    const std::wstring phrase = std::wstring(3000, L'#') + L"? x";
    const std::wstring expected = [] {
        std::wstring e;
        for (int i = 0; i < 3000; ++i)
            e += L"%23";
        return e + L"%3F%20x";
    }();
    std::vector<wchar_t> buffer(16, L'#');
    DWORD capacity = static_cast<DWORD>(buffer.size());
    ASSERT_EQ(UrlEscapeW(phrase.c_str(), buffer.data(), &capacity, segment), E_POINTER);
    // 3000 * 3 characters for the hashes and 7 for "%3F%20x" make 9007, and the terminator brings
    // the reported size to 9008.
    EXPECT_EQ(capacity, expected.size() + 1);
    EXPECT_EQ(std::wstring(buffer.begin(), buffer.end()), std::wstring(16, L'#'));
    // The reported size already counts the terminator, so it serves unchanged as the new buffer
    // length and as the capacity of the second call.
    buffer.assign(capacity, L'\0');
    ASSERT_EQ(UrlEscapeW(phrase.c_str(), buffer.data(), &capacity, segment), S_OK);
    EXPECT_EQ(capacity, expected.size());
    EXPECT_EQ(std::wstring(buffer.data()), expected);
}

} // namespace
