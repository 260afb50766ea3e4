// UrlEscapeW under every flag combination: the escaped part holds only
// unreserved characters and upper-case %XX triples, decodes to the UTF-8 of
// the input (valid UTF-8, surrogate pairs joined), the part after '?' or '#'
// is copied as it is, and the buffer contract holds at every size.
#include <shlwapi.h>

#include "tests/fuzz/fuzz_input.h"

#include <glib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

bool unreserved(wchar_t c)
{
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9') || c == L'-' ||
        c == L'.' || c == L'_' || c == L'~';
}

int upper_hex_value(wchar_t c)
{
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'A' && c <= L'F')
        return c - L'A' + 10;
    return -1;
}

// The UTF-8 that text stands for, written by GLib: a high surrogate and the
// low one after it are one character, anything else that is no scalar value
// is U+FFFD.
std::string expected_utf8(const std::wstring& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<std::uint32_t>(text[i]);
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size()) {
            const auto low = static_cast<std::uint32_t>(text[i + 1]);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            c = 0xFFFD;
        char buffer[6];
        out.append(buffer, static_cast<std::size_t>(g_unichar_to_utf8(c, buffer)));
    }
    return out;
}

// Escapes through the whole buffer contract: a size query with no room, the
// exact size, one less than that, and in place.
std::wstring escape(const std::wstring& url, DWORD flags)
{
    constexpr wchar_t untouched = L'\x2603';

    // No room at all: the size needed comes back, the buffer stays as it was.
    wchar_t probe[1] = {untouched};
    DWORD needed = 0;
    FUZZ_CHECK(UrlEscapeW(url.c_str(), probe, &needed, flags) == E_POINTER);
    FUZZ_CHECK(needed >= 1);
    FUZZ_CHECK(probe[0] == untouched);

    // Exactly that size, on the heap so that one unit more is an overflow.
    auto exact = std::make_unique<wchar_t[]>(needed);
    std::fill_n(exact.get(), needed, untouched);
    DWORD size = needed;
    FUZZ_CHECK(UrlEscapeW(url.c_str(), exact.get(), &size, flags) == S_OK);
    FUZZ_CHECK(size == needed - 1);
    FUZZ_CHECK(exact[size] == L'\0');
    FUZZ_CHECK(std::wcslen(exact.get()) == size);
    const std::wstring result(exact.get(), size);

    // One less fails and writes nothing.
    if (needed >= 2) {
        std::fill_n(exact.get(), needed, untouched);
        size = needed - 1;
        FUZZ_CHECK(UrlEscapeW(url.c_str(), exact.get(), &size, flags) == E_POINTER);
        FUZZ_CHECK(size == needed);
        FUZZ_CHECK(std::all_of(exact.get(), exact.get() + needed, [](wchar_t c) { return c == untouched; }));
    }

    // The same buffer for the text and the result.
    std::vector<wchar_t> in_place(std::max<std::size_t>(url.size() + 1, needed), untouched);
    std::copy(url.c_str(), url.c_str() + url.size() + 1, in_place.begin());
    size = static_cast<DWORD>(in_place.size());
    FUZZ_CHECK(UrlEscapeW(in_place.data(), in_place.data(), &size, flags) == S_OK);
    FUZZ_CHECK(std::wstring(in_place.data(), size) == result);

    // A flag it does not know is refused, and nothing is written.
    probe[0] = untouched;
    size = 1;
    FUZZ_CHECK(UrlEscapeW(url.c_str(), probe, &size, flags | 0x1) == E_INVALIDARG);
    FUZZ_CHECK(probe[0] == untouched);
    return result;
}

// The escaped part cut into its pieces: single unreserved characters and
// %XX triples; false when anything else is in it.
bool tokens_of(const std::wstring& escaped, std::vector<std::wstring>& tokens)
{
    for (std::size_t i = 0; i < escaped.size();) {
        if (unreserved(escaped[i])) {
            tokens.emplace_back(1, escaped[i++]);
            continue;
        }
        if (escaped[i] != L'%' || i + 2 >= escaped.size() || upper_hex_value(escaped[i + 1]) < 0 ||
            upper_hex_value(escaped[i + 2]) < 0)
            return false;
        tokens.push_back(escaped.substr(i, 3));
        i += 3;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::wstring url = zembra_fuzz::wide_from_bytes(data, size);
    url.erase(std::find(url.begin(), url.end(), L'\0'), url.end()); // a C string

    // Each flag combination: with and without URL_ESCAPE_SEGMENT_ONLY here,
    // with and without URL_ESCAPE_PERCENT below.
    for (const bool segment : {false, true}) {
        const DWORD flags = URL_ESCAPE_PERCENT | (segment ? URL_ESCAPE_SEGMENT_ONLY : 0);
        const std::size_t cut = segment ? std::wstring::npos : url.find_first_of(L"?#");
        const std::wstring head = url.substr(0, cut);
        const std::wstring rest = cut == std::wstring::npos ? std::wstring() : url.substr(cut);

        const std::wstring with_percent = escape(url, flags);
        // The rest after the first '?' or '#' is exactly as it was.
        FUZZ_CHECK(with_percent.size() >= rest.size());
        FUZZ_CHECK(with_percent.compare(with_percent.size() - rest.size(), rest.size(), rest) == 0);
        const std::wstring escaped = with_percent.substr(0, with_percent.size() - rest.size());

        std::vector<std::wstring> tokens;
        FUZZ_CHECK(tokens_of(escaped, tokens));
        std::string bytes;
        for (const std::wstring& t : tokens)
            bytes.push_back(t.size() == 1
                                ? static_cast<char>(t[0])
                                : static_cast<char>(upper_hex_value(t[1]) * 16 + upper_hex_value(t[2])));
        FUZZ_CHECK(g_utf8_validate(bytes.data(), static_cast<gssize>(bytes.size()), nullptr));
        FUZZ_CHECK(bytes == expected_utf8(head));

        // Without URL_ESCAPE_PERCENT the one difference is that '%' stays a
        // '%': only U+0025 has the byte 0x25 in its UTF-8.
        std::wstring without_percent;
        for (const std::wstring& t : tokens)
            without_percent += t == L"%25" ? L"%" : t;
        without_percent += rest;
        FUZZ_CHECK(escape(url, flags & ~static_cast<DWORD>(URL_ESCAPE_PERCENT)) == without_percent);
    }
    return 0;
}
