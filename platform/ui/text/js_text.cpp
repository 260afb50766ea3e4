/*
 * Carries text between wide strings, which hold one code point per character, and UTF-16 code
 * units spelled in ASCII. On the way out a character above U+FFFF is split into two surrogate
 * escapes. On the way in a high surrogate is held back until the next unit shows whether it has a
 * partner.
 */
#include "text/js_text.h"

#include <cstdio>

namespace ui {

namespace {

void append_unit(std::string& out, unsigned unit)
{
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "\\u%04x", unit & 0xFFFF);
    out += buffer;
}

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

} // namespace

std::string js_string_literal(const std::wstring& text)
{
    std::string out = "\"";
    for (wchar_t ch : text) {
        char32_t c = static_cast<char32_t>(ch);
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\' && c != '<' && c != '>' && c != '&' && c != '\'') {
            out += static_cast<char>(c);
        } else if (c < 0x10000 && !(c >= 0xD800 && c <= 0xDFFF)) {
            append_unit(out, c);
        } else if (c >= 0x10000 && c <= 0x10FFFF) {
            // U+1F600 leaves 0xF600: the upper ten bits give D83D, the lower ten DE00.
            c -= 0x10000;
            append_unit(out, 0xD800 + (c >> 10));
            append_unit(out, 0xDC00 + (c & 0x3FF));
        } else {
            append_unit(out, 0xFFFD);
        }
    }
    out += '"';
    return out;
}

std::optional<std::wstring> decode_utf16_hex(const std::string& hex)
{
    if (hex.size() % 4 != 0)
        return std::nullopt;
    std::wstring out;
    out.reserve(hex.size() / 4);
    unsigned pending_high = 0;
    for (std::size_t i = 0; i < hex.size(); i += 4) {
        unsigned unit = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            const int v = hex_value(hex[i + k]);
            if (v < 0)
                return std::nullopt;
            unit = unit * 16 + static_cast<unsigned>(v);
        }
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            // The earlier high surrogate has no partner; the new one may still find its own.
            if (pending_high)
                out += L'\uFFFD';
            pending_high = unit;
            continue;
        }
        if (unit >= 0xDC00 && unit <= 0xDFFF) {
            if (pending_high) {
                out += static_cast<wchar_t>(0x10000 + ((pending_high - 0xD800) << 10) + (unit - 0xDC00));
                pending_high = 0;
            } else {
                out += L'\uFFFD';
            }
            continue;
        }
        if (pending_high) {
            out += L'\uFFFD';
            pending_high = 0;
        }
        out += static_cast<wchar_t>(unit);
    }
    // A high surrogate in last place was held back and still has to be written.
    if (pending_high)
        out += L'\uFFFD';
    return out;
}

} // namespace ui
