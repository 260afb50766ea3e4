// UrlEscapeW with URL_ESCAPE_PERCENT: percent-encoding of the UTF-8 bytes of
// every character but the unreserved ones, up to the first '?' or '#'; with
// URL_ESCAPE_SEGMENT_ONLY the whole text, '?' and '#' included.
#include <shlwapi.h>

#include "platform/win32/wide_text.h"

#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

namespace {

constexpr char32_t replacement = 0xFFFD;

// Reads the code point at text[i] and advances i past it. A surrogate pair
// (text that came through UTF-16) is one character; an unpaired surrogate or
// a value beyond Unicode is U+FFFD, so the escaped text is valid UTF-8.
char32_t next_code_point(std::wstring_view text, std::size_t& i)
{
    const auto c = static_cast<char32_t>(static_cast<std::make_unsigned_t<wchar_t>>(text[i++]));
    if (c >= 0xD800 && c <= 0xDBFF) {
        if (i < text.size()) {
            const auto low = static_cast<char32_t>(static_cast<std::make_unsigned_t<wchar_t>>(text[i]));
            if (low >= 0xDC00 && low <= 0xDFFF) {
                ++i;
                return 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            }
        }
        return replacement;
    }
    if ((c >= 0xDC00 && c <= 0xDFFF) || c > 0x10FFFF)
        return replacement;
    return c;
}

bool is_unreserved(wchar_t c)
{
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9') || c == L'-' ||
        c == L'.' || c == L'_' || c == L'~';
}

} // namespace

HRESULT WINAPI UrlEscapeW(PCWSTR pszUrl, PWSTR pszEscaped, DWORD* pcchEscaped, DWORD dwFlags)
{
    // Only these flags are offered; anything else would silently give a
    // different result than the caller asked for.
    constexpr DWORD known = URL_ESCAPE_PERCENT | URL_ESCAPE_SEGMENT_ONLY;
    if (!pszUrl || !pszEscaped || !pcchEscaped || (dwFlags & ~known) != 0)
        return E_INVALIDARG;
    const bool escape_percent = (dwFlags & URL_ESCAPE_PERCENT) != 0;
    // A segment has no query or fragment of its own: '?' and '#' are
    // ordinary reserved characters in it.
    const bool one_segment = (dwFlags & URL_ESCAPE_SEGMENT_ONLY) != 0;

    const std::wstring_view url(pszUrl);
    std::wstring result;
    result.reserve(url.size());
    static constexpr wchar_t hex[] = L"0123456789ABCDEF";
    std::size_t i = 0;
    while (i < url.size()) {
        const wchar_t c = url[i];
        if ((c == L'?' || c == L'#') && !one_segment)
            break;
        if (is_unreserved(c) || (c == L'%' && !escape_percent)) {
            result.push_back(c);
            ++i;
            continue;
        }
        // A surrogate pair is joined first, so that it is written as the one
        // character it stands for.
        const wchar_t character = static_cast<wchar_t>(next_code_point(url, i));
        for (const char b : win32::wide_to_utf8(std::wstring_view(&character, 1))) {
            const auto u = static_cast<unsigned char>(b);
            result.push_back(L'%');
            result.push_back(hex[u >> 4]);
            result.push_back(hex[u & 0x0F]);
        }
    }
    result.append(url.substr(i));

    const std::size_t needed = result.size() + 1;
    if (needed > *pcchEscaped) {
        *pcchEscaped = static_cast<DWORD>(needed);
        return E_POINTER;
    }
    // The result is complete before the buffer is written, so escaping in
    // place (the same buffer for both) works too.
    std::memcpy(pszEscaped, result.c_str(), needed * sizeof(wchar_t));
    *pcchEscaped = static_cast<DWORD>(result.size());
    return S_OK;
}
