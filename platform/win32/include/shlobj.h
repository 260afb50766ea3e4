// The shell's known folders, as far as Zembra uses them.
#pragma once

#include <windows.h>

// The user's roaming application data: on this desktop the XDG configuration
// folder ($XDG_CONFIG_HOME when it is absolute, else ~/.config).
#define CSIDL_APPDATA 0x001a
// With a folder id: the folder is made when it does not exist.
#define CSIDL_FLAG_CREATE 0x8000
#define SHGFP_TYPE_CURRENT 0

// Writes the folder's path into pszPath (MAX_PATH wide characters). S_OK
// when the folder exists (or was made, with CSIDL_FLAG_CREATE); S_FALSE when
// it does not, with the path written all the same; E_INVALIDARG for a folder
// this desktop has no equivalent of; E_FAIL when the path does not fit, and
// the HRESULT of the system's error when the folder could not be made.
HRESULT WINAPI SHGetFolderPathW(HWND hwnd, int csidl, HANDLE hToken, DWORD dwFlags, LPWSTR pszPath);

// Makes the folder pszPath and any missing folders above it (mode 0700 for
// those made). ERROR_SUCCESS, ERROR_ALREADY_EXISTS when it was there, or the
// system's reason.
int WINAPI SHCreateDirectoryExW(HWND hwnd, LPCWSTR pszPath, const void* psa);
