// Shell launching: ShellExecuteW opens a URL or file with the desktop's
// default handler (through GIO), or starts a program with a parameter string
// split by the Windows command-line rules. Nothing goes through a shell.
#pragma once

#include <windows.h>

HINSTANCE WINAPI ShellExecuteW(HWND hwnd, LPCWSTR lpOperation, LPCWSTR lpFile, LPCWSTR lpParameters,
                               LPCWSTR lpDirectory, INT nShowCmd);
