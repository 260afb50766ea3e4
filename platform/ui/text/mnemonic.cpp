/*
 * Both functions settle an ampersand by the character that follows it.
 */
#include "text/mnemonic.h"

#include "platform/win32/wide_text.h"

namespace ui {

std::string mnemonic_to_gtk(const std::wstring& text)
{
    std::wstring out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // An ampersand in last place falls through to the final branch and is kept.
        if (text[i] == L'&' && i + 1 < text.size()) {
            out += text[i + 1] == L'&' ? L'&' : L'_';
            if (text[i + 1] == L'&')
                ++i;
        } else if (text[i] == L'_') {
            out += L"__";
        } else {
            out += text[i];
        }
    }
    return win32::wide_to_utf8(out);
}

std::string strip_prefixes(const std::wstring& text, bool prefixes, int* underline_at)
{
    *underline_at = -1;
    std::wstring out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (prefixes && text[i] == L'&') {
            if (i + 1 >= text.size())
                break;
            ++i;
            // The bytes written so far are the index of the character added next: 2 for "é&x". A
            // later prefix replaces an earlier one.
            if (text[i] != L'&')
                *underline_at = static_cast<int>(win32::wide_to_utf8(out).size());
        }
        out += text[i];
    }
    return win32::wide_to_utf8(out);
}

} // namespace ui
