/*
 * Reads the system's link to the running program, /proc/self/exe for runningProgram, and gives the
 * link's target.
 */
#include "settings/running_program.h"
#include "settings/running_program_posix.h"

namespace kld2kml {

std::optional<std::filesystem::path> runningProgramAt(const std::filesystem::path& link)
{
    std::error_code error;
    auto program = std::filesystem::read_symlink(link, error);
    // A relative target is refused as well, so callers only ever get an absolute path.
    if (error || !program.is_absolute()) return std::nullopt;
    return program;
}

std::optional<std::filesystem::path> runningProgram()
{
    return runningProgramAt("/proc/self/exe");
}

}  // namespace kld2kml
