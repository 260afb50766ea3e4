// Shell launching: ShellExecuteW opens a URL or file with the desktop's
// default handler (through GIO), or starts a program with a parameter string
// split by the Windows command-line rules (the verb "edit" opens a file,
// never a URL or a program, with the application for its type);
// OpenWithAssociatedProgramW opens a
// URL with the program registered for a file type. Nothing goes through a
// shell.
#pragma once

#include <windows.h>

HINSTANCE WINAPI ShellExecuteW(HWND hwnd, LPCWSTR lpOperation, LPCWSTR lpFile, LPCWSTR lpParameters,
                               LPCWSTR lpDirectory, INT nShowCmd);

// This layer's own call; Windows has none like it. On this desktop the first
// word of a program's command line is not the program in general (env,
// sandbox launchers, options the program needs), so a program registered for
// a file type is started the way its desktop entry says: its whole Exec line,
// with pszUrl as exactly one argument where the entry's field code stands,
// expanded by GIO. The entry is the desktop's default application for the
// type of pszExtension (".html": text/html), the one HKEY_CLASSES_ROOT shows.
// With OAP_NEW_WINDOW the entry's "new-window" action is run instead when it
// has one that takes a URL.
// TRUE when the program was started. FALSE otherwise, with the reason in the
// last error: ERROR_NO_ASSOCIATION when the type has no program or its entry
// cannot take a URL (a %f field code, or none); ERROR_FILENAME_EXCED_RANGE
// when the URL is longer than the system passes to a program; the start's
// own failure otherwise.
#define OAP_NEW_WINDOW 0x00000001
BOOL WINAPI OpenWithAssociatedProgramW(LPCWSTR pszExtension, LPCWSTR pszUrl, DWORD dwFlags);

// This layer's own call too: the URLs (cUrls of them, at least one) opened
// in one launch of a browser, through its desktop entry as
// OpenWithAssociatedProgramW starts one. The browser is the desktop entry
// pszEntry names (its id, "firefox-esr.desktop" or "firefox-esr") when it is
// not null; else the program for ".html" with OIB_HTML_PROGRAM, else the
// desktop's handler for the first URL's scheme. A program that takes several
// URLs is started once with them all, one that takes one URL once for each.
// OIB_NEW_WINDOW asks for its "new-window" action as OAP_NEW_WINDOW does;
// OIB_PRIVATE for a private window: the entry's "new-private-window" action,
// else the private-window switch of a browser known to have one, and never a
// normal window instead. pszName (cchName characters, may be null) receives
// the browser's name as the desktop shows it, also when the launch fails.
// TRUE when the browser was started. FALSE otherwise, with the reason in the
// last error: ERROR_FILE_NOT_FOUND when pszEntry names no installed entry,
// ERROR_NOT_SUPPORTED when the browser has no private window,
// ERROR_NO_ASSOCIATION when there is no browser or it cannot take a URL; the
// start's own failure otherwise.
#define OIB_NEW_WINDOW 0x00000001
#define OIB_PRIVATE 0x00000002
#define OIB_HTML_PROGRAM 0x00000004
BOOL WINAPI OpenInBrowserW(LPCWSTR pszEntry, const LPCWSTR* rgpszUrls, UINT cUrls, DWORD dwFlags, LPWSTR pszName,
                           DWORD cchName);
