#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>

#include "coordinate.h"
#include "point_table.h"

namespace kld2kml {

// What a conversion run needs from whoever drives it: the window with its
// dialogs and fields, the command line with its arguments, or a test.
class RunHost {
public:
    virtual ~RunHost() = default;
    // The track file to convert; nullopt when the user cancels.
    virtual std::optional<std::filesystem::path> chooseTrackFile() = 0;
    // Where track number `track` (its slot number) goes; nullopt when the user
    // cancels, and the run goes on with the next track.
    virtual std::optional<std::filesystem::path> chooseDocumentName(std::size_t track) = 0;
    virtual void clearLog() = 0;
    virtual void appendLog(std::string_view line) = 0;
    // The two correction texts, asked for at every coordinate converted.
    virtual const Corrections& corrections() = 0;
    // The user's decimal separator, asked for at every coordinate converted.
    virtual char decimalSeparator() = 0;
    // Track `track` counts more points than the file holds: its last `missing`
    // points read as zero. Told before the track's points are converted; a
    // window says nothing of it.
    virtual void pointsPastEnd(std::size_t track, unsigned missing) { (void)track, (void)missing; }
};

// The log lines of a run, word for word.
std::string trackCountLine(std::int32_t trackCount);
std::string pointCountLine(std::size_t track, unsigned points);

// One conversion run: asks for a track file, loads it whole, then logs the
// track count and, for every non-empty track, its point count, converts its
// points into the table and writes its document. The file is loaded before
// the log is cleared and the table reset, so a file that cannot be read leaves
// both as they were. A failure ends the run where it stands.
void runConversion(RunHost& host, PointTable& table);

// Writes the document of table rows first … last for track number `track`,
// asking the host for its name; nothing is written when the user cancels.
void ExportTrackKml(RunHost& host, const PointTable& table, std::size_t first, std::size_t last, std::size_t track);

}  // namespace kld2kml
