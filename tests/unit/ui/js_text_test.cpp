// Text going into page scripts and coming back from them.
#include "text/js_text.h"

#include <gtest/gtest.h>

namespace {

TEST(JsText, LiteralsAreAsciiAndCannotBreakOutOfTheScript)
{
    struct row {
        std::wstring text;
        std::string literal;
    };
    const row rows[] = {
        {L"", "\"\""},
        {L"engine", "\"engine\""},
        {L"a\"b", "\"a\\u0022b\""},
        {L"back\\slash", "\"back\\u005cslash\""},
        {L"</script>", "\"\\u003c/script\\u003e\""},
        {L"it's", "\"it\\u0027s\""},
        {L"line\nbreak", "\"line\\u000abreak\""},
        {L"\u2028", "\"\\u2028\""},
        {L"\u00e9", "\"\\u00e9\""},
        {L"\U0001F600", "\"\\ud83d\\ude00\""}, // outside the BMP: a surrogate pair
        {std::wstring(1, static_cast<wchar_t>(0xD800)), "\"\\ufffd\""}, // no scalar value
        {std::wstring(1, static_cast<wchar_t>(0x110000)), "\"\\ufffd\""},
    };
    for (const row& r : rows)
        EXPECT_EQ(ui::js_string_literal(r.text), r.literal);
}

TEST(JsText, Utf16HexDecodes)
{
    struct row {
        std::string hex;
        std::wstring text;
    };
    const row rows[] = {
        {"", L""},
        {"00610062", L"ab"},
        {"00E900e9", L"\u00e9\u00e9"},
        {"d83dde00", L"\U0001F600"},
        {"d83d0061", L"\uFFFDa"}, // high surrogate without its low half
        {"de000061", L"\uFFFDa"}, // low surrogate alone
        {"0061d83d", L"a\uFFFD"}, // high surrogate at the end
        {"d83dd83dde00", L"\uFFFD\U0001F600"},
        {"0000", std::wstring(1, L'\0')},
    };
    for (const row& r : rows) {
        auto decoded = ui::decode_utf16_hex(r.hex);
        ASSERT_TRUE(decoded.has_value()) << r.hex;
        EXPECT_EQ(*decoded, r.text) << r.hex;
    }
}

TEST(JsText, MalformedHexIsRejected)
{
    for (const char* bad : {"0", "006", "00g1", "x", "0061 "})
        EXPECT_FALSE(ui::decode_utf16_hex(bad).has_value()) << bad;
}

} // namespace
