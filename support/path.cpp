#include "support/path.h"

#include <cwchar>
#include <vector>

namespace zeph {

namespace {
// Module paths are read into a buffer of this many wide characters.
constexpr DWORD module_path_capacity = 0x8000;
const wchar_t empty_text[] = L"";
} // namespace

bool is_path_separator(wchar_t ch)
{
    return ch == L'\\' || ch == L'/';
}

const wchar_t* path_extension(const wchar_t* path, bool null_if_none)
{
    const wchar_t* none = null_if_none ? nullptr : empty_text;
    if (path == nullptr)
        return none;
    const wchar_t* dot = std::wcsrchr(path, L'.');
    if (dot == nullptr)
        return none;
    // A separator after the dot means the dot belongs to a folder's name.
    for (const wchar_t* p = dot; *p != L'\0'; ++p) {
        if (is_path_separator(*p))
            return none;
    }
    return dot;
}

std::wstring path_combine(const wchar_t* folder, const wchar_t* name, wchar_t separator)
{
    std::wstring result = folder != nullptr ? folder : L"";
    if (!result.empty() && !is_path_separator(result.back()))
        result += separator;
    if (name != nullptr)
        result += name;
    return result;
}

std::wstring module_file_name(HMODULE module)
{
    std::vector<wchar_t> buffer(module_path_capacity, L'\0');
    // The result is deliberately not examined: a failed call leaves the
    // zeroed buffer, which reads as the empty string.
    GetModuleFileNameW(module, buffer.data(), module_path_capacity);
    buffer.back() = L'\0';
    return std::wstring(buffer.data());
}

std::wstring module_directory(HMODULE module)
{
    std::wstring path = module_file_name(module);
    for (std::size_t i = path.size(); i > 0; --i) {
        if (is_path_separator(path[i - 1]))
            return path.substr(0, i - 1);
    }
    return path;
}

} // namespace zeph
