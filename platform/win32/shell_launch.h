// What the pieces of ShellExecuteW and OpenWithAssociatedProgramW share:
// the results of a failure (launch_errors.cpp),
// the launch through GIO with its wait (gio_launch.cpp) and the start of a
// program of its own (program_spawn.cpp). Private to platform/win32.
#pragma once

#include <windows.h>

#include "platform/win32/system_errors.h"

#include <gio/gio.h>

#include <string>
#include <vector>

namespace win32::shell {

// ShellExecuteW's result for a failure with error as its last error (what
// names the step, for the debug log), and for a success.
HINSTANCE fail(const win32::system_error& error, const char* what);
HINSTANCE fail(DWORD code, const char* what);
HINSTANCE succeed();

// The URI, or the existing file at path, opened with the desktop's default
// handler, waited for until GIO reports.
HINSTANCE open_uri(const std::string& uri);
HINSTANCE open_path(const std::string& path);

// The program of app started with url as its one argument, waited for as
// open_uri is; ERROR_SUCCESS, or the reason it failed.
win32::system_error launch_with_url(GAppInfo* app, const std::string& url);

// program (found on PATH when it has no slash) started detached with args,
// in directory when it is not null.
HINSTANCE start_program(const std::string& program, const std::vector<std::string>& args, const char* directory);

} // namespace win32::shell
