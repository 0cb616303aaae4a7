#pragma once

// What the whole-file writer's system files (whole_file_posix.cpp,
// whole_file_win32.cpp) share.

#include <filesystem>
#include <string_view>
#include <system_error>

#include "files/whole_file.h"

namespace kld2kml::whole_file {

// A name of its own beside the target, short whatever the target's length,
// so that it fits wherever the target's name fits: ".kld2kml-XXXXXXXX.tmp".
std::filesystem::path temporaryBeside(const std::filesystem::path& target);

// Whether a file name is one that temporaryBeside gives.
bool isTemporaryName(std::string_view name);

// The failure of a file that cannot be made or named, and of bytes that
// cannot be written, with the system's reason.
[[noreturn]] void failCreating(const FileFailures& failures, const std::error_code& error);
[[noreturn]] void failWriting(const FileFailures& failures, const std::filesystem::path& target,
                              const std::error_code& error);

}  // namespace kld2kml::whole_file
