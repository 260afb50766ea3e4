#include <windows.h>

#include "platform/win32/wide_text.h"

#include <cerrno>
#include <string>
#include <unistd.h>

namespace {

// The running executable's real path; /proc/self/exe resolves links, so a
// link in bin/ still names the file beside its page.
bool executable_path(std::string& path)
{
    std::string buffer(256, '\0');
    for (;;) {
        const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0)
            return false;
        if (static_cast<std::size_t>(n) < buffer.size()) {
            buffer.resize(static_cast<std::size_t>(n));
            path = std::move(buffer);
            return true;
        }
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace

DWORD WINAPI GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize)
{
    if (hModule != nullptr) {
        // Only the executable itself is known here.
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (lpFilename == nullptr && nSize != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string bytes;
    std::wstring path;
    try {
        if (!executable_path(bytes)) {
            SetLastError(errno == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED);
            return 0;
        }
        path = win32::utf8_to_wide(bytes);
    } catch (...) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    if (path.size() < nSize) {
        path.copy(lpFilename, path.size());
        lpFilename[path.size()] = L'\0';
        return static_cast<DWORD>(path.size());
    }
    // Too small: as Windows does, fill the buffer with as much as fits plus a
    // terminator, report the buffer's size and say why.
    if (nSize != 0) {
        path.copy(lpFilename, nSize - 1);
        lpFilename[nSize - 1] = L'\0';
    }
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return nSize;
}

HMODULE WINAPI LoadLibraryW(LPCWSTR lpLibFileName)
{
    SetLastError(lpLibFileName ? ERROR_MOD_NOT_FOUND : ERROR_INVALID_PARAMETER);
    return nullptr;
}

BOOL WINAPI FreeLibrary(HMODULE)
{
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
}
