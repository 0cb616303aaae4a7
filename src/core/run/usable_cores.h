#pragma once

// How many cores this process may run on.

namespace kld2kml {

// The cores the system lets this process use (its affinity, as taskset or a
// container's CPU set narrows it), at least 1; every core where the system
// does not say.
unsigned usableCores();

}  // namespace kld2kml
