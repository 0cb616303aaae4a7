#pragma once

// The command line's options: their table and help, and the words read into a request.

#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "console.h"
#include "coords/datum.h"
#include "run/conversion_run.h"

namespace kld2kml::cli {

// What the words said of each cleaning rule: nullopt when the option is not
// given (the saved rule applies), an inner nullopt or false when it is given
// as "no" (the rule is off whatever is saved).
struct CleaningOptions {
    std::optional<bool> dropMissing;
    std::optional<bool> dropOverflow;
    std::optional<bool> dropRepeats;
    std::optional<std::optional<double>> dropSpikes;
    std::optional<std::optional<double>> splitGap;
    std::optional<std::optional<double>> simplify;
    std::optional<std::optional<std::size_t>> maxPoints;
};

// What the user asked for: an option not given is nullopt.
struct Request {
    std::optional<std::string> ns;
    std::optional<std::string> we;
    std::optional<Datum> datum;
    std::optional<std::string> outputDirectory;
    bool quiet = false;
    DocumentChoice kind{std::filesystem::path()};  // the formats, style and palette of the documents
    bool oneFile = false;                          // all of a file's tracks in one document
    bool info = false;                             // the tracks' facts printed, nothing written
    bool json = false;                             // the facts as JSON
    CleaningOptions cleaning;                      // the cleaning rules given
    std::optional<std::string> tiles;              // the map page's tiles: a source's name or a template
    std::optional<std::string> tilesDatum;         // the template's datum
    bool open = false;                             // each document written opened in the desktop's program
    std::vector<std::string> inputs;               // wildcards expanded
};

// What parsing the words came to: the request, or the exit status when the
// words were answered (help, version) or refused.
using Parsed = std::variant<Request, int>;

// The datums' names as the messages list them: "wgs84, gcj02 or bd09".
std::string datumChoices();

// Reads the program's arguments, its own name first, into a request. The
// help and the version are printed on standard output, and a usage error on
// standard error, each answered with its exit status. `settings` is the
// settings file this copy reads, which the help names.
Parsed parseRequest(Console& console, const std::vector<std::string>& arguments, const std::filesystem::path& settings);

}  // namespace kld2kml::cli
