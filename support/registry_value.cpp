#include "support/registry_value.h"

#include "support/com_error.h"
#include "support/system_error.h"

#ifndef _WIN32
#include "platform/win32/wide_text.h"
#endif

#include <cstring>
#include <vector>

namespace zeph {

namespace {

// Registry string data is UTF-16LE on every platform; where wchar_t is wider
// the layer decodes the code units, pairing surrogates and replacing lone
// ones.
std::wstring from_utf16le(const BYTE* bytes, std::size_t units)
{
#ifdef _WIN32
    std::wstring text(units, L'\0');
    if (units != 0)
        std::memcpy(text.data(), bytes, units * sizeof(wchar_t));
    return text;
#else
    return win32::utf16le_to_wide(bytes, units);
#endif
}

} // namespace

registry_value::registry_value(const registry_key& key, const std::wstring& name)
    : key(key)
    , name(name)
{
}

bool registry_value::exists() const noexcept
{
    return RegQueryValueExW(key.handle, name.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

std::wstring registry_value::read_string() const
{
    DWORD type = 0;
    DWORD size = 0;
    LSTATUS result = RegQueryValueExW(key.handle, name.c_str(), nullptr, &type, nullptr, &size);
    if (result != ERROR_SUCCESS)
        throw com::com_error(hresult_from_win32(result));
    if (type != REG_SZ && type != REG_EXPAND_SZ)
        throw com::com_error(hresult_from_win32(ERROR_INVALID_DATATYPE));

    // At least one unit of room so that the data pointer is never null (a
    // null pointer would turn the call into a size query); the call is still
    // told the size the first query gave.
    std::vector<BYTE> buffer(size < 2 ? 2 : size);
    result = RegQueryValueExW(key.handle, name.c_str(), nullptr, nullptr, buffer.data(), &size);
    if (result != ERROR_SUCCESS)
        throw com::com_error(hresult_from_win32(result));

    // The last unit is taken as the terminator without looking at it; any
    // other NUL units stay in the text.
    if (size < 2 || size > buffer.size())
        return std::wstring();
    return from_utf16le(buffer.data(), size / 2 - 1);
}

} // namespace zeph
