// What ShellExecuteW and OpenWithAssociatedProgramW, the faces of
// desktop/launch, share: how a launch's failure reads as a Win32 error, and
// ShellExecuteW's results (launch_errors.cpp). Private to platform/win32.
#pragma once

#include <windows.h>

#include "desktop/launch/launch.h"
#include "platform/win32/system_errors.h"

namespace win32::shell {

// The last error of a launch that failed (ERROR_SUCCESS when it did not).
win32::system_error error_of(const desktop::launch::failure& failure);

// ShellExecuteW's result for a failure with error as its last error (what
// names the step, for the debug log), and for a success.
HINSTANCE fail(const win32::system_error& error, const char* what);
HINSTANCE fail(DWORD code, const char* what);
HINSTANCE succeed();

// ShellExecuteW's result for what desktop/launch reported.
HINSTANCE result_of(const desktop::launch::failure& failure);

} // namespace win32::shell
