#pragma once

// The track files a command line names, its wildcards expanded where the shell leaves them.

#include <string>
#include <vector>

namespace kld2kml::cli {

// The track files named on the command line, with the wildcards that the
// system's shells leave to the program expanded. On Windows a name whose last
// part holds * or ? stands for the names it matches there, "." and ".."
// aside, in name order, each after the pattern's folder part as typed; a
// pattern that matches nothing stays as it is (and fails as a missing file).
// Elsewhere the shell has done this, and the names are kept as they are.
std::vector<std::string> expandWildcards(const std::vector<std::string>& names);

}  // namespace kld2kml::cli
