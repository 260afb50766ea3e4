// URL escaping as the shell's light-weight utility library offers it.
#pragma once

#include <windows.h>

#define URL_ESCAPE_PERCENT 0x00001000
#define URL_ESCAPE_SEGMENT_ONLY 0x00002000

// Percent-encodes pszUrl up to its first '?' or '#' (UTF-8 bytes, upper-case
// hex), copying the rest unchanged; every character but ASCII letters, digits
// and - . _ ~ is escaped, '%' only with URL_ESCAPE_PERCENT. With
// URL_ESCAPE_SEGMENT_ONLY the whole text is one path segment, so '?' and '#'
// are escaped like '/' and '\'. On success *pcchEscaped is the length
// written, without the terminator. Fails with E_POINTER, leaving pszEscaped
// untouched, when the result and its terminator exceed *pcchEscaped, which
// then holds the size needed, terminator included.
HRESULT WINAPI UrlEscapeW(PCWSTR pszUrl, PWSTR pszEscaped, DWORD* pcchEscaped, DWORD dwFlags);

// TRUE when the path names an existing file or folder.
BOOL WINAPI PathFileExistsW(LPCWSTR pszPath);
