/*
 * Keys a path by its resolved folder and its last name's key.
 */
#include "files/file_names.h"

namespace kld2kml {

std::string sameFileKey(const std::filesystem::path& path)
{
    return fileNameKey(resolvedFolder(path.parent_path()) / path.filename());
}

}  // namespace kld2kml
