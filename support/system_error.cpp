#include "support/system_error.h"

#include "support/text.h"

namespace zeph {

std::wstring system_error_text(DWORD code)
{
    std::wstring text;
    LPWSTR buffer = nullptr;
    // With ALLOCATE_BUFFER the call takes the address of our pointer in
    // place of a buffer.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr, code,
        LANG_USER_DEFAULT, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
    if (length == 0) {
        if (buffer != nullptr)
            LocalFree(buffer);
        try {
            text = L"Unknown error";
        } catch (...) {
            // Out of memory: give what we have.
        }
        return text;
    }
    try {
        text.assign(buffer, length);
        trim(text);
    } catch (...) {
        // Out of memory: give the text as far as it was built.
    }
    LocalFree(buffer);
    return text;
}

HRESULT hresult_from_win32(LONG code)
{
    if (code <= 0)
        return static_cast<HRESULT>(code);
    return static_cast<HRESULT>((static_cast<DWORD>(code) & 0xFFFFu) | 0x80070000u);
}

} // namespace zeph
