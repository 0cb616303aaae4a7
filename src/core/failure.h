#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

#include "path_text.h"

namespace kld2kml {

// The one failure type of the system. what() is the message the user reads,
// word for word; the front ends show it and nothing else.
class Failure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The messages a user can meet, each formed in one place.
namespace message {
std::string cannotOpenFile(const std::filesystem::path& file);
std::string outOfMemory();
std::string notAValidFloat(std::string_view text);
std::string invalidFloatingPointOperation();
std::string cannotCreateFile(const std::filesystem::path& file);
std::string streamWriteError();
std::string unableToWriteTo(const std::filesystem::path& file);
}  // namespace message

// The message a front end shows for whatever ended an operation: a failure's
// own, the out-of-memory message for any allocation that failed, and for
// anything else the failure's text.
std::string messageOf(const std::exception& error);

}  // namespace kld2kml
