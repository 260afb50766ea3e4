// UrlEscapeW with URL_ESCAPE_PERCENT: percent-encoding of the UTF-8 bytes of
// every character but the unreserved ones, up to the first '?' or '#'; with
// URL_ESCAPE_SEGMENT_ONLY the whole text, '?' and '#' included.
#include <shlwapi.h>

#include "platform/win32/wide_text.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

namespace {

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
    const std::size_t end = one_segment ? url.size() : std::min(url.find_first_of(L"?#"), url.size());
    std::wstring result;
    result.reserve(url.size());
    static constexpr wchar_t hex[] = L"0123456789ABCDEF";
    // A surrogate pair (text that came through UTF-16) is written as the one
    // character it stands for; an unpaired surrogate or a value beyond
    // Unicode as U+FFFD, so that the escaped text is valid UTF-8. Below 0x80
    // a byte is the character it stands for.
    for (const char b : win32::wide_to_utf8(win32::join_surrogate_pairs(url.substr(0, end)))) {
        const auto u = static_cast<unsigned char>(b);
        if (is_unreserved(u) || (u == '%' && !escape_percent)) {
            result.push_back(static_cast<wchar_t>(u));
            continue;
        }
        result.push_back(L'%');
        result.push_back(hex[u >> 4]);
        result.push_back(hex[u & 0x0F]);
    }
    result.append(url.substr(end));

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
