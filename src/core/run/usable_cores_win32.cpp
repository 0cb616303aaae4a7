/*
 * Counts the cores in the process affinity mask, one set bit for each.
 */
#include "run/usable_cores.h"

#include <algorithm>
#include <bit>
#include <thread>

#include <windows.h>

namespace kld2kml {

unsigned usableCores()
{
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0)
        return static_cast<unsigned>(std::popcount(static_cast<unsigned long long>(process)));
    // hardware_concurrency gives 0 when it cannot tell, so 1 is the floor.
    return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace kld2kml
