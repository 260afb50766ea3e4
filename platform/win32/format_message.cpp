#include <windows.h>

#include <cstdlib>
#include <cwchar>

namespace {

// Windows reports this when it has no text for a message identifier.
constexpr DWORD error_mr_mid_not_found = 317;

struct message_text {
    DWORD code;
    const wchar_t* text;
};

// Our own wording for the codes this program can meet. Each text ends with a
// line break, as the system's texts do, so that callers trim as they would
// there.
const message_text g_messages[] = {
    {ERROR_SUCCESS, L"The operation finished successfully.\r\n"},
    {ERROR_INVALID_FUNCTION, L"The function is not valid here.\r\n"},
    {ERROR_FILE_NOT_FOUND, L"The file could not be found.\r\n"},
    {ERROR_PATH_NOT_FOUND, L"The path could not be found.\r\n"},
    {ERROR_ACCESS_DENIED, L"Access was denied.\r\n"},
    {ERROR_INVALID_HANDLE, L"The handle is not valid.\r\n"},
    {ERROR_NOT_ENOUGH_MEMORY, L"There is not enough memory to carry out this operation.\r\n"},
    {ERROR_BAD_FORMAT, L"The program has a format that cannot be loaded.\r\n"},
    {ERROR_OUTOFMEMORY, L"There is not enough memory to finish this operation.\r\n"},
    {ERROR_GEN_FAILURE, L"A device attached to the system is not working.\r\n"},
    {ERROR_NOT_SUPPORTED, L"This request is not supported.\r\n"},
    {ERROR_FILE_EXISTS, L"The file exists.\r\n"},
    {ERROR_INVALID_PARAMETER, L"A parameter is not valid.\r\n"},
    {ERROR_INSUFFICIENT_BUFFER, L"The data area given to the call is too small.\r\n"},
    {ERROR_BAD_EXE_FORMAT, L"The file is not a program that can be run here.\r\n"},
    {ERROR_FILENAME_EXCED_RANGE, L"The file name or extension is too long.\r\n"},
    {ERROR_ALREADY_EXISTS, L"The file cannot be created because it already exists.\r\n"},
    {ERROR_MORE_DATA, L"More data is available.\r\n"},
    {ERROR_NO_MORE_ITEMS, L"There are no more items.\r\n"},
    {ERROR_NO_ASSOCIATION, L"No application is set up to open this kind of file or address.\r\n"},
    {ERROR_DLL_NOT_FOUND, L"A library the program needs could not be found.\r\n"},
    {ERROR_CANCELLED, L"The operation was canceled by the user.\r\n"},
    {ERROR_INVALID_WINDOW_HANDLE, L"The window handle is not valid.\r\n"},
    {ERROR_TIMEOUT, L"The operation did not finish in time.\r\n"},
    {ERROR_INVALID_DATATYPE, L"The data type is not valid.\r\n"},
    {ERROR_RESOURCE_NAME_NOT_FOUND, L"The resource name could not be found in the file.\r\n"},
    // HRESULTs of their own, not made from a Win32 code.
    {static_cast<DWORD>(E_NOTIMPL), L"This operation is not implemented.\r\n"},
    {static_cast<DWORD>(E_NOINTERFACE), L"The object does not offer the interface asked for.\r\n"},
    {static_cast<DWORD>(E_POINTER), L"A pointer is not valid.\r\n"},
    {static_cast<DWORD>(E_FAIL), L"The operation failed for an unspecified reason.\r\n"},
    {static_cast<DWORD>(E_UNEXPECTED), L"An unexpected failure occurred.\r\n"},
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

    const wchar_t* text = find_text(dwMessageId);
    if (text == nullptr) {
        SetLastError(error_mr_mid_not_found);
        return 0;
    }
    const std::size_t length = std::wcslen(text);
    // nSize is the least number of characters to allocate.
    const std::size_t capacity = length + 1 > nSize ? length + 1 : nSize;
    auto* buffer = static_cast<wchar_t*>(std::calloc(capacity, sizeof(wchar_t)));
    if (buffer == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    std::wmemcpy(buffer, text, length);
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
