// URL escaping as the shell's light-weight utility library offers it.
#pragma once

#include <windows.h>

#define URL_ESCAPE_PERCENT 0x00001000

// Percent-encodes pszUrl up to its first '?' or '#' (UTF-8 bytes, upper-case
// hex), copying the rest unchanged. Fails with E_POINTER, leaving pszEscaped
// untouched, when the result and its terminator exceed *pcchEscaped.
HRESULT WINAPI UrlEscapeW(PCWSTR pszUrl, PWSTR pszEscaped, DWORD* pcchEscaped, DWORD dwFlags);
