#pragma once

// Windows' error codes the core's tests expect, named; the numbers are the same on every system.

namespace kld2kml::test {

constexpr unsigned long kFileNotFound = 2;       // ERROR_FILE_NOT_FOUND
constexpr unsigned long kPathNotFound = 3;       // ERROR_PATH_NOT_FOUND
constexpr unsigned long kAccessDenied = 5;       // ERROR_ACCESS_DENIED
constexpr unsigned long kSharingViolation = 32;  // ERROR_SHARING_VIOLATION

}  // namespace kld2kml::test
