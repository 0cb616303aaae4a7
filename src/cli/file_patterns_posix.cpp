/*
 * Leaves each name as given, since the shell has already expanded any wildcards.
 */
#include "file_patterns.h"

namespace kld2kml::cli {

std::vector<std::string> expandWildcards(const std::vector<std::string>& names)
{
    return names;
}

}  // namespace kld2kml::cli
