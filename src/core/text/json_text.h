#pragma once

// Text as a JSON string, escaped and well-formed whatever its bytes.

#include <string>
#include <string_view>

namespace kld2kml {

// Text as a JSON string, quotes and all: valid UTF-8 whatever the bytes (each
// byte that is not part of a UTF-8 character stands as U+FFFD), with '"' and
// '\' escaped and each control character as \uXXXX.
std::string jsonString(std::string_view text);

}  // namespace kld2kml
