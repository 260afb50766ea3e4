// Text helpers on wide strings: lists kept in one text, integers, white space.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zeph {

// Pieces between occurrences of the whole separator. A separator at the very
// end of the text adds no empty piece; an empty text gives no pieces.
// The separator must not be empty.
std::vector<std::wstring> split(const std::wstring& text, const std::wstring& separator);

std::wstring join(const std::vector<std::wstring>& pieces, const std::wstring& separator);

// split, then each piece read as a decimal integer (leading white space, an
// optional sign, digits up to the first non-digit; no digits gives 0).
std::vector<int32_t> split_ints(const std::wstring& text, const std::wstring& separator);

std::wstring join_ints(const std::vector<int32_t>& values, const std::wstring& separator);

// Radix 10 is signed; any other radix writes the value as unsigned 32-bit
// with lower-case digits.
std::wstring int_to_wstring(int32_t value, int radix = 10);

// Removes white space (iswspace) from the end, then from the start.
std::wstring& trim(std::wstring& text);

} // namespace zeph
