/*
 * Converts between single texts and lists, and between integers and their digits. The integer list
 * functions are built on the plain ones: split_ints cuts the text with split and parses each
 * piece, and join_ints formats each value and hands the texts to join. The functions share no
 * state, and trim alone changes its argument.
 */
#include "support/text.h"

#include <climits>
#include <cwctype>
#include <stdexcept>

namespace zeph {

// With a comma as separator, "a,,b," gives "a", "" and "b": the inner empty piece is kept, the one
// at the end is not. A text that isn't empty gives at least one piece, which lookup_program relies
// on when it takes front().
std::vector<std::wstring> split(const std::wstring& text, const std::wstring& separator)
{
    // An empty separator would never advance.
    if (separator.empty())
        throw std::invalid_argument("zeph::split: empty separator");

    std::vector<std::wstring> pieces;
    std::size_t p = 0;
    while (p < text.size()) {
        const std::size_t f = text.find(separator, p);
        if (f == std::wstring::npos) {
            pieces.push_back(text.substr(p));
            break;
        }
        pieces.push_back(text.substr(p, f - p));
        const std::size_t q = f + separator.size();
        // A separator that ends the text adds no empty piece behind it.
        if (q == text.size())
            break;
        p = q;
    }
    return pieces;
}

std::wstring join(const std::vector<std::wstring>& pieces, const std::wstring& separator)
{
    std::wstring result;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0)
            result += separator;
        result += pieces[i];
    }
    return result;
}

namespace {

// Never fails: "12px" gives 12, and an empty piece or one without digits gives 0.
int32_t parse_int(const std::wstring& piece)
{
    std::size_t i = 0;
    while (i < piece.size() && std::iswspace(static_cast<wint_t>(piece[i])))
        ++i;
    bool negative = false;
    if (i < piece.size() && (piece[i] == L'+' || piece[i] == L'-')) {
        negative = piece[i] == L'-';
        ++i;
    }
    // Digits beyond the 32-bit range saturate instead of overflowing.
    const int64_t limit = negative ? -static_cast<int64_t>(INT32_MIN) : INT32_MAX;
    int64_t value = 0;
    for (; i < piece.size() && piece[i] >= L'0' && piece[i] <= L'9'; ++i) {
        value = value * 10 + (piece[i] - L'0');
        // Clamping after each digit keeps the next multiplication by ten well inside 64 bits,
        // however long the piece is.
        if (value > limit)
            value = limit;
    }
    return static_cast<int32_t>(negative ? -value : value);
}

} // namespace

std::vector<int32_t> split_ints(const std::wstring& text, const std::wstring& separator)
{
    std::vector<int32_t> values;
    for (const std::wstring& piece : split(text, separator))
        values.push_back(parse_int(piece));
    return values;
}

std::wstring join_ints(const std::vector<int32_t>& values, const std::wstring& separator)
{
    std::vector<std::wstring> texts;
    texts.reserve(values.size());
    for (int32_t value : values)
        texts.push_back(int_to_wstring(value, 10));
    return join(texts, separator);
}

std::wstring int_to_wstring(int32_t value, int radix)
{
    if (radix < 2 || radix > 36)
        throw std::invalid_argument("zeph::int_to_wstring: radix out of range");

    static const wchar_t digits[] = L"0123456789abcdefghijklmnopqrstuvwxyz";
    // Only radix 10 gets a sign; -1 in radix 16 comes out as "ffffffff".
    const bool negative = radix == 10 && value < 0;
    // Work on the magnitude as unsigned so that INT32_MIN needs no special case.
    uint32_t rest = negative ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);

    // The longest result is 32 binary digits, so 40 places are enough.
    wchar_t buffer[40];
    wchar_t* end = buffer + sizeof buffer / sizeof buffer[0];
    wchar_t* p = end;
    // Digits come out lowest first, so they are written backwards from the end. The test stands at
    // the bottom so that 0 still yields one digit.
    do {
        *--p = digits[rest % static_cast<uint32_t>(radix)];
        rest /= static_cast<uint32_t>(radix);
    } while (rest != 0);
    if (negative)
        *--p = L'-';
    return std::wstring(p, end);
}

std::wstring& trim(std::wstring& text)
{
    // Cutting the end first leaves fewer characters to move when the start is erased.
    std::size_t end = text.size();
    while (end > 0 && std::iswspace(static_cast<wint_t>(text[end - 1])))
        --end;
    text.erase(end);
    std::size_t start = 0;
    while (start < text.size() && std::iswspace(static_cast<wint_t>(text[start])))
        ++start;
    text.erase(0, start);
    return text;
}

} // namespace zeph
