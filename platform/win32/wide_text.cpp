/*
 * Converts between wide text, held as one code point per wchar_t, and UTF-8 or UTF-16LE bytes. No
 * conversion fails: whatever is malformed or not a Unicode scalar value becomes U+FFFD, and the
 * rest of the text carries on.
 */
#include "platform/win32/wide_text.h"

namespace win32 {

namespace {

constexpr char32_t replacement = 0xFFFD;

// Surrogates are excluded because they are halves of UTF-16 pairs, not characters.
bool is_scalar(char32_t c)
{
    return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
}

} // namespace

std::wstring utf8_to_wide(std::string_view bytes)
{
    std::wstring text;
    text.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        // Stays 0 for bytes that cannot start a sequence: 0x80 to 0xC1 and 0xF5 to 0xFF.
        std::size_t length = 0;
        char32_t c = 0;
        char32_t minimum = 0;
        if (lead < 0x80) {
            text += static_cast<wchar_t>(lead);
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2, c = lead & 0x1F, minimum = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3, c = lead & 0x0F, minimum = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4, c = lead & 0x07, minimum = 0x10000;
        }
        // The length check comes first, so a sequence cut off by the end of the input is never
        // read past it.
        bool ok = length != 0 && i + length <= bytes.size();
        for (std::size_t k = 1; ok && k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80)
                ok = false;
            else
                c = (c << 6) | (next & 0x3F);
        }
        // The minimum rejects overlong forms: E0 80 80 decodes to 0, below 0x800. is_scalar
        // rejects ED A0 80, which is 0xD800.
        if (ok && c >= minimum && is_scalar(c)) {
            text += static_cast<wchar_t>(c);
            i += length;
        } else {
            text += static_cast<wchar_t>(replacement);
            // Only one byte is skipped, so a valid character right after a broken sequence
            // survives: E2 82 41 gives U+FFFD twice, then "A".
            ++i;
        }
    }
    return text;
}

// Each element is converted on its own, so a surrogate pair must be joined by the caller or it
// becomes two U+FFFD.
std::string wide_to_utf8(std::wstring_view text)
{
    std::string bytes;
    bytes.reserve(text.size());
    for (wchar_t w : text) {
        char32_t c = static_cast<char32_t>(w);
        if (!is_scalar(c))
            c = replacement;
        if (c < 0x80) {
            bytes += static_cast<char>(c);
        } else if (c < 0x800) {
            bytes += static_cast<char>(0xC0 | (c >> 6));
            bytes += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            // U+20AC, for example, becomes E2 82 AC.
            bytes += static_cast<char>(0xE0 | (c >> 12));
            bytes += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            bytes += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            bytes += static_cast<char>(0xF0 | (c >> 18));
            bytes += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            bytes += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            bytes += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return bytes;
}

std::vector<BYTE> wide_to_utf16le(std::wstring_view text, bool terminator)
{
    std::vector<BYTE> bytes;
    bytes.reserve(2 * (text.size() + 1));
    auto put = [&bytes](char32_t unit) {
        bytes.push_back(static_cast<BYTE>(unit & 0xFF));
        bytes.push_back(static_cast<BYTE>((unit >> 8) & 0xFF));
    };
    for (wchar_t w : text) {
        char32_t c = static_cast<char32_t>(w);
        if (!is_scalar(c))
            c = replacement;
        if (c >= 0x10000) {
            // U+1F600 leaves 0xF600; its upper bits give 0xD83D and its low ten bits 0xDE00,
            // stored as 3D D8 00 DE.
            c -= 0x10000;
            put(0xD800 + (c >> 10));
            put(0xDC00 + (c & 0x3FF));
        } else {
            put(c);
        }
    }
    if (terminator)
        put(0);
    return bytes;
}

} // namespace win32
