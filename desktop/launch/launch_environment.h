// Where the environment of the programs this one launches differs from this
// process's own. A session bus that accepts connections and never answers
// would hold every library that reaches for it (launching, the
// accessibility bridge); this process then keeps off it, but what it
// launches (a browser) gets the address the desktop gave, as it would from
// any other program.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace desktop::launch {

// From now on this process finds no session bus (at once), while the
// programs it launches get DBUS_SESSION_BUS_ADDRESS as it was.
void keep_off_the_session_bus();

// Variables to set, or to unset (no value), in a launched program's
// environment, over this process's own.
struct launched_variable {
    std::string name;
    std::string value;
    bool set = true;
};
std::vector<launched_variable> launched_environment();

} // namespace desktop::launch
