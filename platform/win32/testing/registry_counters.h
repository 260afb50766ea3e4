// What the registry calls did, counted for tests of code that goes through
// them. Counting starts before main, so every handle of the run is seen.
#pragma once

#include <windows.h>

namespace win32 {

// How often RegCloseKey has been called on a predefined root since the
// program started. Closing a root is accepted and leaves it usable, so the
// stores never see it; this count is the only trace.
unsigned long registry_root_close_count(HKEY root);

// Number of key handles handed out by RegOpenKeyExW and not yet closed.
unsigned long registry_open_handle_count();

} // namespace win32
