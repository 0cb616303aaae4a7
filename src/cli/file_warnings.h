#pragma once

// The warnings of one track file, the same for a conversion and for --info.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "console.h"
#include "run/conversion_run.h"
#include "run/file_facts.h"

namespace kld2kml::cli {

// What a file's run comes upon that the user should hear of.
struct FileNotes {
    std::vector<std::size_t> tracksRunningPastEnd;  // tracks whose last points lie past the end
    std::uint64_t pointsPastEnd = 0;                // their points past the end, in all
    std::optional<TrackRange> tracksPastEnd;        // the counted tracks the run never reaches
    std::uint64_t pointsOutsideChina = 0;           // under a datum other than WGS-84, positions left as they are
    bool holdsTracks = false;                       // whether the run came upon a track to write
};

// Something the user should know that changes neither the documents nor the
// exit status, on standard error after "kld2kml-cli: warning: ".
void warn(Console& console, const std::string& text);

// The same notes as a file's facts tell them.
FileNotes notesOf(const FileFacts& facts);

// The warnings for the notes of `input`, in order: the points past the end,
// the tracks past the end, the points outside China left as they are, a file
// that holds no track. Without the prefix
// every warning gets.
std::vector<std::string> fileWarnings(const std::string& input, const FileNotes& notes);

}  // namespace kld2kml::cli
