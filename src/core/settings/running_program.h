#pragma once

// Where the running program is, as the system tells it.

#include <filesystem>
#include <optional>

namespace kld2kml {

// The full path of the running program; nothing when the system does not
// tell it (Linux without /proc, as in chroots and small containers).
std::optional<std::filesystem::path> runningProgram();

#ifndef _WIN32
// The running program as the system's link to it names it (`link` is
// /proc/self/exe on Linux); nothing when the link cannot be read.
std::optional<std::filesystem::path> runningProgramAt(const std::filesystem::path& link);
#endif

}  // namespace kld2kml
