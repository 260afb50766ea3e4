// Text to and from page scripts: a string literal is plain printable ASCII
// that closes nothing around it and reads back as the text; the hex-encoded
// UTF-16 that scripts send back decodes to scalar values only, and is
// refused unless it is whole units of hex digits.
#include "text/js_text.h"

#include "platform/win32/wide_text.h"

#include "tests/fuzz/fuzz_input.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using zembra_fuzz::is_scalar;

int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string hex_of_units(const std::vector<unsigned>& units)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned u : units)
        for (int shift = 12; shift >= 0; shift -= 4)
            hex.push_back(digits[(u >> shift) & 0xF]);
    return hex;
}

// Code units with every surrogate that has no partner replaced by U+FFFD.
std::vector<unsigned> paired_only(const std::vector<unsigned>& units)
{
    std::vector<unsigned> out(units);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const bool high = out[i] >= 0xD800 && out[i] <= 0xDBFF;
        const bool low = out[i] >= 0xDC00 && out[i] <= 0xDFFF;
        if (high && i + 1 < out.size() && out[i + 1] >= 0xDC00 && out[i + 1] <= 0xDFFF)
            ++i;
        else if (high || low)
            out[i] = 0xFFFD;
    }
    return out;
}

void check_literal(const std::wstring& text)
{
    const std::string literal = ui::js_string_literal(text);
    FUZZ_CHECK(literal.size() >= 2 && literal.front() == '"' && literal.back() == '"');
    // Read it back as a script would: plain characters and \uXXXX escapes.
    std::vector<unsigned> units;
    for (std::size_t i = 1; i + 1 < literal.size();) {
        const char c = literal[i];
        FUZZ_CHECK(c >= 0x20 && c < 0x7F);
        FUZZ_CHECK(std::strchr("\"'<>&", c) == nullptr);
        if (c != '\\') {
            units.push_back(static_cast<unsigned char>(c));
            ++i;
            continue;
        }
        FUZZ_CHECK(i + 6 < literal.size() && literal[i + 1] == 'u');
        unsigned unit = 0;
        for (std::size_t k = 2; k < 6; ++k) {
            FUZZ_CHECK(hex_value(literal[i + k]) >= 0);
            unit = unit * 16 + static_cast<unsigned>(hex_value(literal[i + k]));
        }
        units.push_back(unit);
        i += 6;
    }
    // No lone surrogates: what the script holds is the text, U+FFFD where a
    // character was no scalar value, and it comes back as it went.
    FUZZ_CHECK(paired_only(units) == units);
    const auto back = ui::decode_utf16_hex(hex_of_units(units));
    FUZZ_CHECK(back.has_value());
    FUZZ_CHECK(*back == zembra_fuzz::scalars_only(text));
}

void check_hex(const std::string& hex)
{
    const auto text = ui::decode_utf16_hex(hex);
    bool well_formed = hex.size() % 4 == 0;
    for (char c : hex)
        well_formed = well_formed && hex_value(c) >= 0;
    FUZZ_CHECK(text.has_value() == well_formed);
    if (!text)
        return;
    for (wchar_t c : *text)
        FUZZ_CHECK(is_scalar(c));

    std::vector<unsigned> units;
    for (std::size_t i = 0; i < hex.size(); i += 4) {
        unsigned unit = 0;
        for (std::size_t k = 0; k < 4; ++k)
            unit = unit * 16 + static_cast<unsigned>(hex_value(hex[i + k]));
        units.push_back(unit);
    }
    // Encoded again, the text is the units sent, lone surrogates replaced.
    const std::vector<BYTE> utf16 = win32::wide_to_utf16le(*text, false);
    std::vector<unsigned> again;
    for (std::size_t i = 0; i + 1 < utf16.size(); i += 2)
        again.push_back(utf16[i] | (utf16[i + 1] << 8));
    FUZZ_CHECK(again == paired_only(units));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    check_literal(zembra_fuzz::wide_from_bytes(data, size));
    check_hex(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
