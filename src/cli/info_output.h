#pragma once

// The --info output: each file's track facts as lines, or as JSON with --json.

#include "cli_options.h"
#include "console.h"
#include "coords/correction_text.h"
#include "coords/datum.h"

namespace kld2kml::cli {

// Prints the facts of each file's tracks, of their positions in `datum`, writing nothing. A file that cannot
// be read is reported and the next one follows, as in a conversion; the exit
// status is kExitFailure when one could not be read.
int printFacts(Console& console, const Request& request, const Corrections& corrections, char separator, Datum datum);

}  // namespace kld2kml::cli
