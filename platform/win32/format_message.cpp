#include <windows.h>

#include "platform/win32/system_errors.h"
#include "platform/win32/translation.h"

#include <cstdlib>
#include <cwchar>

namespace {

// Windows reports this when it has no text for a message identifier.
constexpr DWORD error_mr_mid_not_found = 317;

struct message_text {
    DWORD code;
    const wchar_t* text;
};

// Our own wording for the codes this program can meet, in English; the
// user's language comes from the catalogue. Each text is handed out with a
// line break at its end, as the system's texts are, so that callers trim as
// they would there.
const message_text g_messages[] = {
    {ERROR_SUCCESS, N_(L"The operation finished successfully.")},
    {ERROR_INVALID_FUNCTION, N_(L"The function is not valid here.")},
    {ERROR_FILE_NOT_FOUND, N_(L"The file could not be found.")},
    {ERROR_PATH_NOT_FOUND, N_(L"The path could not be found.")},
    {ERROR_ACCESS_DENIED, N_(L"Access was denied.")},
    {ERROR_INVALID_HANDLE, N_(L"The handle is not valid.")},
    {ERROR_NOT_ENOUGH_MEMORY, N_(L"There is not enough memory to carry out this operation.")},
    {ERROR_BAD_FORMAT, N_(L"The program has a format that cannot be loaded.")},
    {ERROR_OUTOFMEMORY, N_(L"There is not enough memory to finish this operation.")},
    {ERROR_GEN_FAILURE, N_(L"A device attached to the system is not working.")},
    {ERROR_NOT_SUPPORTED, N_(L"This request is not supported.")},
    {ERROR_FILE_EXISTS, N_(L"The file exists.")},
    {ERROR_INVALID_PARAMETER, N_(L"A parameter is not valid.")},
    {ERROR_INSUFFICIENT_BUFFER, N_(L"The data area given to the call is too small.")},
    {ERROR_BAD_EXE_FORMAT, N_(L"The file is not a program that can be run here.")},
    {ERROR_FILENAME_EXCED_RANGE, N_(L"The file name or extension is too long.")},
    {ERROR_ALREADY_EXISTS, N_(L"The file cannot be created because it already exists.")},
    {ERROR_MORE_DATA, N_(L"More data is available.")},
    {ERROR_NO_MORE_ITEMS, N_(L"There are no more items.")},
    {ERROR_NO_ASSOCIATION, N_(L"No application is set up to open this kind of file or address. Choose one in "
                              "the desktop's settings for default applications.")},
    {ERROR_DLL_NOT_FOUND, N_(L"A library the program needs could not be found.")},
    {ERROR_CANCELLED, N_(L"The operation was canceled by the user.")},
    {ERROR_INVALID_WINDOW_HANDLE, N_(L"The window handle is not valid.")},
    {ERROR_TIMEOUT, N_(L"The operation did not finish in time.")},
    {ERROR_INVALID_DATATYPE, N_(L"The data type is not valid.")},
    {ERROR_RESOURCE_NAME_NOT_FOUND, N_(L"The resource name could not be found in the file.")},
    // HRESULTs of their own, not made from a Win32 code.
    {static_cast<DWORD>(E_NOTIMPL), N_(L"This operation is not implemented.")},
    {static_cast<DWORD>(E_NOINTERFACE), N_(L"The object does not offer the interface asked for.")},
    {static_cast<DWORD>(E_POINTER), N_(L"A pointer is not valid.")},
    {static_cast<DWORD>(E_FAIL), N_(L"The operation failed for an unspecified reason.")},
    {static_cast<DWORD>(E_UNEXPECTED), N_(L"An unexpected failure occurred.")},
};

const wchar_t* find_text(DWORD code)
{
    for (const message_text& m : g_messages) {
        if (m.code == code)
            return m.text;
    }
    // An HRESULT made from a Win32 code reads as that code.
    if ((code & 0xFFFF0000u) == 0x80070000u)
        return find_text(code & 0xFFFFu);
    return nullptr;
}

} // namespace

DWORD WINAPI FormatMessageW(DWORD dwFlags, LPCVOID lpSource, DWORD dwMessageId, DWORD dwLanguageId,
                            LPWSTR lpBuffer, DWORD nSize, va_list* Arguments)
{
    (void)lpSource;
    (void)dwLanguageId;
    (void)Arguments;
    // Only system texts into a buffer we allocate are offered; the texts
    // carry no inserts, so IGNORE_INSERTS changes nothing.
    const DWORD supported = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER
                            | FORMAT_MESSAGE_IGNORE_INSERTS;
    if ((dwFlags & FORMAT_MESSAGE_FROM_SYSTEM) == 0 || (dwFlags & FORMAT_MESSAGE_ALLOCATE_BUFFER) == 0
        || (dwFlags & ~supported) != 0 || lpBuffer == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto* out = reinterpret_cast<LPWSTR*>(lpBuffer);
    *out = nullptr;

    // A failure the table has no true words for carries the system's own
    // (GIO's, GLib's), kept beside the last error by whoever set it.
    std::wstring local = win32::last_error_text(dwMessageId);
    if (local.empty()) {
        const wchar_t* text = find_text(dwMessageId);
        if (text == nullptr) {
            SetLastError(error_mr_mid_not_found);
            return 0;
        }
        local = win32::translate(text);
    }
    local += L"\r\n";
    const std::size_t length = local.size();
    // nSize is the least number of characters to allocate.
    const std::size_t capacity = length + 1 > nSize ? length + 1 : nSize;
    auto* buffer = static_cast<wchar_t*>(std::calloc(capacity, sizeof(wchar_t)));
    if (buffer == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    std::wmemcpy(buffer, local.data(), length);
    buffer[length] = L'\0';
    *out = buffer;
    return static_cast<DWORD>(length);
}

HLOCAL WINAPI LocalFree(HLOCAL hMem)
{
    // Only the buffers FormatMessageW hands out come here.
    std::free(hMem);
    return nullptr;
}
