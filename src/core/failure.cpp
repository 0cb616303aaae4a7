#include "failure.h"

namespace kld2kml {

namespace message {

std::string cannotOpenFile(const std::filesystem::path& file)
{
    return "Cannot open file " + pathText(file);
}

std::string outOfMemory()
{
    return "Out of memory while expanding memory stream";
}

std::string notAValidFloat(std::string_view text)
{
    return "'" + std::string(text) + "' is not a valid floating point value";
}

std::string invalidFloatingPointOperation()
{
    return "Invalid floating point operation";
}

std::string cannotCreateFile(const std::filesystem::path& file)
{
    return "Cannot create file " + pathText(file);
}

std::string streamWriteError()
{
    return "Stream write error";
}

std::string unableToWriteTo(const std::filesystem::path& file)
{
    return "Unable to write to " + pathText(file);
}

}  // namespace message
}  // namespace kld2kml
