#include "desktop/launch/launch_environment.h"

#include <cstdlib>
#include <mutex>

namespace desktop::launch {
namespace {

std::mutex guard;
std::vector<launched_variable> overrides;

} // namespace

void keep_off_the_session_bus()
{
    constexpr const char* name = "DBUS_SESSION_BUS_ADDRESS";
    const std::lock_guard<std::mutex> lock(guard);
    for (const launched_variable& v : overrides)
        if (v.name == name)
            return;
    const char* was = std::getenv(name);
    overrides.push_back({name, was ? was : "", was != nullptr});
    // Not a socket: a connection fails at once, and nothing starts a bus of
    // its own for the display as an unset address would.
    setenv(name, "unix:path=/dev/null", 1);
}

std::vector<launched_variable> launched_environment()
{
    const std::lock_guard<std::mutex> lock(guard);
    return overrides;
}

} // namespace desktop::launch
