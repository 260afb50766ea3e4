// The support library's text helpers: split and join undo each other but
// for a closing separator, numbers read as the C library reads them and
// written numbers read back, trimming leaves no white space at either end,
// and the path helpers find and add separators where they say.
#include "support/path.h"
#include "support/text.h"

#include "tests/fuzz/fuzz_input.h"

#include <algorithm>
#include <climits>
#include <cwchar>
#include <cwctype>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

bool ends_with(const std::wstring& text, const std::wstring& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The C library's reading of a decimal, brought into 32 bits the same way.
std::int32_t c_library_int(const std::wstring& piece)
{
    const long long value = std::wcstoll(piece.c_str(), nullptr, 10);
    return static_cast<std::int32_t>(std::max<long long>(INT32_MIN, std::min<long long>(INT32_MAX, value)));
}

void check_split(const std::wstring& text, const std::wstring& separator)
{
    const std::vector<std::wstring> pieces = zeph::split(text, separator);
    for (const std::wstring& piece : pieces)
        FUZZ_CHECK(piece.find(separator) == std::wstring::npos);
    // Only a separator that the scan from the start finds at the very end
    // is lost; one that overlaps an earlier find ("aaa" cut at "aa") is not.
    const std::wstring joined = zeph::join(pieces, separator);
    FUZZ_CHECK(joined == text || joined + separator == text);
    if (!ends_with(text, separator))
        FUZZ_CHECK(joined == text);

    const std::vector<std::int32_t> numbers = zeph::split_ints(text, separator);
    FUZZ_CHECK(numbers.size() == pieces.size());
    for (std::size_t i = 0; i < pieces.size(); ++i)
        FUZZ_CHECK(numbers[i] == c_library_int(pieces[i]));
    // Written numbers read back, unless the separator could be part of one.
    if (separator.find_first_of(L"+-0123456789") == std::wstring::npos)
        FUZZ_CHECK(zeph::split_ints(zeph::join_ints(numbers, separator), separator) == numbers);
}

void check_numbers(const std::vector<std::int32_t>& numbers, int radix)
{
    for (const std::int32_t value : numbers) {
        for (const int r : {2, 8, 10, 16, 36, radix}) {
            if (r < 2 || r > 36) {
                bool refused = false;
                try {
                    zeph::int_to_wstring(value, r);
                } catch (const std::invalid_argument&) {
                    refused = true;
                }
                FUZZ_CHECK(refused);
                continue;
            }
            const std::wstring written = zeph::int_to_wstring(value, r);
            for (wchar_t c : written)
                FUZZ_CHECK((c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'z') || (c == L'-' && r == 10));
            if (r == 10)
                FUZZ_CHECK(std::wcstoll(written.c_str(), nullptr, 10) == value);
            else
                FUZZ_CHECK(std::wcstoull(written.c_str(), nullptr, r) == static_cast<std::uint32_t>(value));
        }
    }
}

void check_trim(const std::wstring& text)
{
    std::wstring trimmed = text;
    zeph::trim(trimmed);
    FUZZ_CHECK(text.find(trimmed) != std::wstring::npos);
    if (!trimmed.empty()) {
        FUZZ_CHECK(!std::iswspace(static_cast<wint_t>(trimmed.front())));
        FUZZ_CHECK(!std::iswspace(static_cast<wint_t>(trimmed.back())));
    }
    // Only white space went.
    const std::size_t start = text.find(trimmed);
    for (std::size_t i = 0; i < start; ++i)
        FUZZ_CHECK(std::iswspace(static_cast<wint_t>(text[i])));
    for (std::size_t i = trimmed.empty() ? 0 : start + trimmed.size(); i < text.size(); ++i)
        FUZZ_CHECK(std::iswspace(static_cast<wint_t>(text[i])));
    std::wstring again = trimmed;
    FUZZ_CHECK(zeph::trim(again) == trimmed);
}

void check_paths(const std::wstring& text, wchar_t separator)
{
    const std::wstring path = text.substr(0, text.find(L'\0'));
    const wchar_t* extension = zeph::path_extension(path.c_str(), true);
    const std::size_t dot = path.rfind(L'.');
    const bool separator_after =
        dot != std::wstring::npos && path.find_first_of(L"\\/", dot) != std::wstring::npos;
    if (dot == std::wstring::npos || separator_after) {
        FUZZ_CHECK(extension == nullptr);
        FUZZ_CHECK(*zeph::path_extension(path.c_str()) == L'\0');
    } else {
        FUZZ_CHECK(extension == path.c_str() + dot);
    }

    // The first half as the folder, the rest as the name.
    const std::wstring folder = path.substr(0, path.size() / 2), name = path.substr(path.size() / 2);
    const std::wstring combined = zeph::path_combine(folder.c_str(), name.c_str(), separator);
    const bool adds = !folder.empty() && !zeph::is_path_separator(folder.back());
    FUZZ_CHECK(combined == folder + (adds ? std::wstring(1, separator) : std::wstring()) + name);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    // The first byte: how many of the following characters make the
    // separator, and a radix; the rest is the text.
    const std::wstring all = zembra_fuzz::wide_from_bytes(data + 1, size - 1);
    const std::size_t separator_length = std::min<std::size_t>(1 + data[0] % 3, all.size());
    const std::wstring separator = all.substr(0, separator_length);
    const std::wstring text = all.substr(separator_length);

    if (!separator.empty()) {
        check_split(text, separator);
        check_numbers(zeph::split_ints(text, separator), data[0] / 3 % 40);
    }
    bool refused = false;
    try {
        zeph::split(text, L"");
    } catch (const std::invalid_argument&) {
        refused = true;
    }
    FUZZ_CHECK(refused);
    check_trim(text);
    check_paths(text, data[0] % 2 ? L'\\' : L'/');
    return 0;
}
