#pragma once

// The command line's run of a request: the documents' names checked, the corrections, the conversions.

#include <filesystem>

#include "cli_options.h"
#include "console.h"

namespace kld2kml::cli {

// Does what `request` asks: checks the documents' names, works out the
// corrections (the saved ones in `settings`, each replaced by the one given),
// then prints the tracks' facts or converts the files in turn. The exit
// status; fails with the system's message when the output folder cannot be made.
int runRequest(Console& console, const Request& request, const std::filesystem::path& settings);

}  // namespace kld2kml::cli
