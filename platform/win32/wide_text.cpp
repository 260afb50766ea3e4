#include "platform/win32/wide_text.h"

#include <glib.h>

#include <algorithm>
#include <cstdint>

// GLib's conversions take a NUL for the end of the text and refuse what is
// invalid; here a NUL is a character and what is invalid becomes U+FFFD. So
// GLib converts the valid stretches, and each stretch ends at the one unit
// (a NUL or the first invalid one) that is written here.

namespace win32 {

namespace {

constexpr wchar_t replacement = 0xFFFD;

gunichar scalar(wchar_t c)
{
    const auto u = static_cast<gunichar>(static_cast<std::uint32_t>(c));
    return g_unichar_validate(u) ? u : replacement;
}

void append(std::wstring& text, gunichar* chars, glong count)
{
    if (chars)
        text.append(chars, chars + count);
    g_free(chars);
}

} // namespace

std::wstring utf8_to_wide(std::string_view bytes)
{
    std::wstring text;
    text.reserve(bytes.size());
    while (!bytes.empty()) {
        const gchar* end = nullptr;
        g_utf8_validate_len(bytes.data(), bytes.size(), &end);
        const auto valid = static_cast<std::size_t>(end - bytes.data());
        glong count = 0;
        gunichar* chars = g_utf8_to_ucs4_fast(bytes.data(), static_cast<glong>(valid), &count);
        append(text, chars, count);
        if (valid == bytes.size())
            break;
        text += bytes[valid] == '\0' ? L'\0' : replacement;
        bytes.remove_prefix(valid + 1);
    }
    return text;
}

std::string wide_to_utf8(std::wstring_view text)
{
    std::string bytes;
    bytes.reserve(text.size());
    for (wchar_t c : text) {
        gchar encoded[6];
        bytes.append(encoded, static_cast<std::size_t>(g_unichar_to_utf8(scalar(c), encoded)));
    }
    return bytes;
}

std::u16string wide_to_utf16(std::wstring_view text)
{
    std::u32string scalars;
    scalars.reserve(text.size());
    for (wchar_t c : text)
        scalars += static_cast<char32_t>(scalar(c));
    std::u16string units;
    units.reserve(text.size());
    for (std::size_t start = 0;;) {
        const std::size_t end = std::min(scalars.find(U'\0', start), scalars.size());
        glong count = 0;
        gunichar2* stretch = g_ucs4_to_utf16(reinterpret_cast<const gunichar*>(scalars.data() + start),
                                             static_cast<glong>(end - start), nullptr, &count, nullptr);
        if (stretch)
            units.append(reinterpret_cast<const char16_t*>(stretch), static_cast<std::size_t>(count));
        g_free(stretch);
        if (end == scalars.size())
            return units;
        units += u'\0';
        start = end + 1;
    }
}

std::vector<BYTE> wide_to_utf16le(std::wstring_view text, bool terminator)
{
    std::vector<BYTE> bytes;
    bytes.reserve(2 * (text.size() + 1));
    std::u16string units = wide_to_utf16(text);
    if (terminator)
        units += u'\0';
    for (char16_t unit : units) {
        bytes.push_back(static_cast<BYTE>(unit & 0xFF));
        bytes.push_back(static_cast<BYTE>(unit >> 8));
    }
    return bytes;
}

std::wstring utf16_to_wide(std::u16string_view units)
{
    std::wstring text;
    text.reserve(units.size());
    while (!units.empty()) {
        const auto* data = reinterpret_cast<const gunichar2*>(units.data());
        glong read = 0;
        glong count = 0;
        gunichar* chars = g_utf16_to_ucs4(data, static_cast<glong>(units.size()), &read, &count, nullptr);
        // On an invalid unit GLib converts nothing but says where it is;
        // what comes before it converts, but for a high surrogate at its end,
        // which GLib leaves unread.
        if (!chars)
            chars = g_utf16_to_ucs4(data, read, &read, &count, nullptr);
        append(text, chars, count);
        const auto done = static_cast<std::size_t>(read);
        if (done >= units.size())
            break;
        text += units[done] == u'\0' ? L'\0' : replacement;
        units.remove_prefix(done + 1);
    }
    return text;
}

std::wstring utf16le_to_wide(const BYTE* bytes, std::size_t units)
{
    std::u16string text(units, u'\0');
    for (std::size_t i = 0; i < units; ++i)
        text[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    return utf16_to_wide(text);
}

std::wstring join_surrogate_pairs(std::wstring_view text)
{
    std::wstring joined;
    joined.reserve(text.size());
    auto wide_unit = [](wchar_t c) { return static_cast<std::uint32_t>(c) > 0xFFFF; };
    std::size_t i = 0;
    while (i < text.size()) {
        if (wide_unit(text[i])) {
            joined += text[i++];
            continue;
        }
        std::u16string units;
        for (; i < text.size() && !wide_unit(text[i]); ++i)
            units += static_cast<char16_t>(text[i]);
        joined += utf16_to_wide(units);
    }
    return joined;
}

std::size_t utf16_length(std::wstring_view text)
{
    std::size_t n = 0;
    for (wchar_t c : text)
        n += static_cast<std::uint32_t>(c) > 0xFFFF ? 2 : 1;
    return n;
}

} // namespace win32
