#include "text/js_text.h"

#include "platform/win32/wide_text.h"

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
    for (char16_t unit : win32::wide_to_utf16(text)) {
        if (unit >= 0x20 && unit < 0x7F && unit != '"' && unit != '\\' && unit != '<' && unit != '>' && unit != '&' &&
            unit != '\'')
            out += static_cast<char>(unit);
        else
            append_unit(out, unit);
    }
    out += '"';
    return out;
}

std::optional<std::wstring> decode_utf16_hex(const std::string& hex)
{
    if (hex.size() % 4 != 0)
        return std::nullopt;
    std::u16string units;
    units.reserve(hex.size() / 4);
    for (std::size_t i = 0; i < hex.size(); i += 4) {
        unsigned unit = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            const int v = hex_value(hex[i + k]);
            if (v < 0)
                return std::nullopt;
            unit = unit * 16 + static_cast<unsigned>(v);
        }
        units += static_cast<char16_t>(unit);
    }
    return win32::utf16_to_wide(units);
}

} // namespace ui
