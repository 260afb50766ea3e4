// The clock every bound of the quick start is measured on: CLOCK_MONOTONIC,
// which all processes of the machine read alike (g_get_monotonic_time too).
#pragma once

#include <time.h>

namespace handover {

inline long long monotonic_ms()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000LL + t.tv_nsec / 1000000;
}

} // namespace handover
