/*
 * Checks the conversions between wide text and UTF-8, UTF-16 units and UTF-16LE bytes. Wide text
 * here holds one code point per wchar_t, so the tests need a 32-bit wchar_t. Bad input is not
 * refused: the converters put U+FFFD in its place and carry on, and the tables fix how many
 * replacements come out.
 */
#include "platform/win32/wide_text.h"

#include <gtest/gtest.h>

namespace {

using win32::utf8_to_wide;
using win32::wide_to_utf16le;
using win32::wide_to_utf8;

// Builds text from numbers, because a literal cannot portably spell a lone surrogate or a value
// above U+10FFFF.
std::wstring w(std::initializer_list<char32_t> codes)
{
    std::wstring text;
    for (char32_t c : codes)
        text += static_cast<wchar_t>(c);
    return text;
}

// Each byte of a broken sequence gives its own U+FFFD: E6 9D followed by x yields two replacements
// and then the x.
TEST(WideText, Utf8DecodesAndReplacesWhatIsInvalid)
{
    // The literal "a\xFF" "b" is split so that b is not read as another hex digit, and the row
    // with a NUL passes its length because the string would otherwise end there.
    const struct {
        std::string bytes;
        std::wstring expected;
    } cases[] = {
        {"", L""},
        {"plain/path", L"plain/path"},
        {"\xC3\xA9", w({0xE9})},
        {"\xE6\x9D\xB1", w({0x6771})},
        {"\xF0\x9F\x98\x80", w({0x1F600})},
        {"a\xFF" "b", w({'a', 0xFFFD, 'b'})},
        {"\xC3", w({0xFFFD})},                          // cut short
        {"\xC0\xAF", w({0xFFFD, 0xFFFD})},              // overlong
        {"\xE0\x80\xAF", w({0xFFFD, 0xFFFD, 0xFFFD})},  // overlong
        {"\xED\xA0\x80", w({0xFFFD, 0xFFFD, 0xFFFD})},  // a surrogate
        {"\xF4\x90\x80\x80", w({0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD})}, // beyond U+10FFFF
        {"\xE6\x9D" "x", w({0xFFFD, 0xFFFD, 'x'})},
        {std::string("a\0b", 3), w({'a', 0, 'b'})},
    };
    for (const auto& c : cases)
        EXPECT_EQ(utf8_to_wide(c.bytes), c.expected) << c.bytes;
}

TEST(WideText, Utf8EncodesAndRoundTrips)
{
    const struct {
        std::wstring text;
        std::string expected;
    } cases[] = {
        {L"abc", "abc"},
        {w({0xE9}), "\xC3\xA9"},
        {w({0x20AC}), "\xE2\x82\xAC"},
        {w({0x1F600}), "\xF0\x9F\x98\x80"},
        {w({0xD800}), "\xEF\xBF\xBD"},
        {w({0x110000}), "\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(wide_to_utf8(c.text), c.expected);
        // Replaced values cannot round-trip: 0xD800 is written as EF BF BD, which decodes to
        // U+FFFD.
        if (c.expected != "\xEF\xBF\xBD") {
            EXPECT_EQ(utf8_to_wide(wide_to_utf8(c.text)), c.text);
        }
    }
}

TEST(WideText, Utf16leBytes)
{
    // The flag adds a two-byte terminator, even to empty text.
    EXPECT_EQ(wide_to_utf16le(L"", true), (std::vector<BYTE>{0, 0}));
    EXPECT_EQ(wide_to_utf16le(L"", false), std::vector<BYTE>{});
    EXPECT_EQ(wide_to_utf16le(L"A\x20AC", false), (std::vector<BYTE>{0x41, 0, 0xAC, 0x20}));
    // 0x10FFFF less 0x10000 is 0xFFFFF, giving units DBFF and DFFF, each stored low byte first.
    EXPECT_EQ(wide_to_utf16le(w({0x10FFFF}), true), (std::vector<BYTE>{0xFF, 0xDB, 0xFF, 0xDF, 0, 0}));
    EXPECT_EQ(wide_to_utf16le(w({0xDC00}), false), (std::vector<BYTE>{0xFD, 0xFF}));
}

// GLib refuses a lone surrogate and stops at a NUL: the decoding goes on
// after either, wherever in the units it stands.
TEST(WideText, Utf16DecodesPairsAndReplacesLoneSurrogates)
{
    // Units are listed as numbers where a row holds a NUL or a lone surrogate.
    const struct {
        std::u16string units;
        std::wstring expected;
    } cases[] = {
        {u"", L""},
        {u"A\u20AC", w({'A', 0x20AC})},
        {{0xD83D, 0xDE00}, w({0x1F600})},
        {{'A', 0xD800}, w({'A', 0xFFFD})},                    // high at the end
        {{0xD800, 0, 'B'}, w({0xFFFD, 0, 'B'})},              // high before a NUL
        {{0xDC00, 'A'}, w({0xFFFD, 'A'})},                    // low first
        {{0xD800, 'A'}, w({0xFFFD, 'A'})},                    // high, no low
        {{0xD800, 0xD800, 0xDC00}, w({0xFFFD, 0x10000})},     // the second high pairs
        {{0xDC00, 0xD800}, w({0xFFFD, 0xFFFD})},              // the wrong way round
        {{'a', 0, 0, 0xDBFF, 0xDFFF}, w({'a', 0, 0, 0x10FFFF})},
    };
    for (const auto& c : cases)
        EXPECT_EQ(win32::utf16_to_wide(c.units), c.expected) << testing::PrintToString(c.expected);
}

TEST(WideText, SurrogatePairsInWideTextJoin)
{
    // D83D and DE00 join into 1F600, while D800 has no low half after it and is replaced. Unlike
    // wide_to_utf8, this keeps 0x110000.
    EXPECT_EQ(win32::join_surrogate_pairs(w({0xD83D, 0xDE00, 0x1F600, 0xD800, 0x110000, 'x'})),
              w({0x1F600, 0x1F600, 0xFFFD, 0x110000, 'x'}));
    // A whole code point between two halves stops them from pairing.
    EXPECT_EQ(win32::join_surrogate_pairs(w({0xD800, 0x1F600, 0xDC00})), w({0xFFFD, 0x1F600, 0xFFFD}));
    // Counts 1 + 2 + 1 + 2: a value above 0xFFFF takes two units, even 0x110000.
    EXPECT_EQ(win32::utf16_length(w({'a', 0x1F600, 0xD800, 0x110000})), 6u);
}

} // namespace
