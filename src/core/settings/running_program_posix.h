#pragma once

// Where the running program is on POSIX systems: the system's link to it.

#include <filesystem>
#include <optional>

namespace kld2kml {

// The running program as the system's link to it names it (`link` is
// /proc/self/exe on Linux); nothing when the link cannot be read.
std::optional<std::filesystem::path> runningProgramAt(const std::filesystem::path& link);

}  // namespace kld2kml
