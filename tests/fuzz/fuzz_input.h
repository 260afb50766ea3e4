// What every fuzz target shares: reading the fuzzer's bytes as wide text,
// and failing a property so that libFuzzer keeps the input that broke it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace zembra_fuzz {

[[noreturn]] inline void fail(const char* property, const char* file, int line)
{
    std::fprintf(stderr, "%s:%d: property does not hold: %s\n", file, line, property);
    std::abort(); // libFuzzer saves the input as a crash artifact
}

// Wide text from fuzz bytes. A byte below 0xFE is the character of that
// value, so that quotes, backslashes, blanks and Latin-1 letters are one
// mutation away; 0xFE and two bytes (little-endian) give any UTF-16 code
// unit, lone surrogates included; 0xFF and four bytes give any wchar_t,
// values beyond Unicode and negative ones included. A prefix cut short by
// the end of the data is read as far as it goes.
inline std::wstring wide_from_bytes(const std::uint8_t* data, std::size_t size)
{
    std::wstring text;
    std::size_t i = 0;
    while (i < size) {
        const std::uint8_t b = data[i++];
        if (b < 0xFE) {
            text.push_back(static_cast<wchar_t>(b));
            continue;
        }
        const std::size_t width = b == 0xFE ? 2 : 4;
        std::uint32_t value = 0;
        for (std::size_t k = 0; k < width && i < size; ++k)
            value |= static_cast<std::uint32_t>(data[i++]) << (8 * k);
        text.push_back(static_cast<wchar_t>(value));
    }
    return text;
}

// A Unicode scalar value: in range and no surrogate.
inline bool is_scalar(wchar_t c)
{
    const auto u = static_cast<std::uint32_t>(c);
    return u <= 0x10FFFF && (u < 0xD800 || u > 0xDFFF);
}

// Each character as itself, or U+FFFD where it is no scalar value.
inline std::wstring scalars_only(const std::wstring& text)
{
    std::wstring out;
    out.reserve(text.size());
    for (wchar_t c : text)
        out.push_back(is_scalar(c) ? c : static_cast<wchar_t>(0xFFFD));
    return out;
}

} // namespace zembra_fuzz

#define FUZZ_CHECK(condition) \
    ((condition) ? static_cast<void>(0) : zembra_fuzz::fail(#condition, __FILE__, __LINE__))
