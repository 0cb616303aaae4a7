#include "files/file_names.h"

#include "text/path_text.h"

namespace kld2kml {

std::string fileNameKey(const std::filesystem::path& path)
{
    return pathText(path);
}

std::filesystem::path resolvedFolder(const std::filesystem::path& folder)
{
    std::error_code error;
    const auto absolute = std::filesystem::absolute(folder, error);
    if (error) return folder.lexically_normal();
    auto resolved = std::filesystem::weakly_canonical(absolute, error);
    // A folder on the way that may not be searched: as far as the names go.
    if (error) return absolute.lexically_normal();
    return resolved;
}

}  // namespace kld2kml
