#pragma once

// Where the running program is, as the system tells it.

#include <filesystem>
#include <optional>

namespace kld2kml {

// The full path of the running program; nothing when the system does not
// tell it (Linux without /proc, as in chroots and small containers).
std::optional<std::filesystem::path> runningProgram();

}  // namespace kld2kml
