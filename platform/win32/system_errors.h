// The system's failures (errno values, GLib's, GIO's, D-Bus' and spawning's
// errors) as Win32 codes: one map for the whole layer. A failure that has
// no Win32 code of the same meaning keeps the system's own text beside its
// code, and FormatMessageW shows that text for it: the user reads what GIO
// said, not the table's text of some code that happened to be closest.
// Private to platform/.
#pragma once

#include <windows.h>

#include <glib.h>

#include <string>

namespace win32 {

// What the failed call was about. Windows tells a missing folder from a
// missing file, an existing folder from an existing file, and a launch
// that found no handler from a file call that is not supported.
enum class failed_call { launch, file, folder };

struct system_error {
    DWORD code = ERROR_SUCCESS;
    // The system's own words, when the code's table text would not say
    // what happened; empty otherwise.
    std::wstring text;
};

system_error error_from_errno(int e, failed_call call);
system_error error_from_gerror(const GError* error, failed_call call);

// SetLastError, with the text kept beside the code until the next
// SetLastError of this thread.
void set_last_error(const system_error& error);

// The text kept beside this thread's last error, when code is that error
// or its HRESULT; empty otherwise.
std::wstring last_error_text(DWORD code);

} // namespace win32
