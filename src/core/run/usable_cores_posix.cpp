/*
 * Counts the CPUs in the process's affinity set, else the hardware count, never below 1.
 */
#include "run/usable_cores.h"

#include <algorithm>
#include <thread>

#include <sched.h>

namespace kld2kml {

unsigned usableCores()
{
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (sched_getaffinity(0, sizeof cores, &cores) == 0) return std::max(1, CPU_COUNT(&cores));
    return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace kld2kml
