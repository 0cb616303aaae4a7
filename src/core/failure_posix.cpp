/*
 * On POSIX systems, the system's words are the error category's own message.
 */
#include "failure.h"

#include <string>

namespace kld2kml {

std::string systemWords(const std::error_code& error)
{
    return error.message();
}

}  // namespace kld2kml
