#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "coordinate.h"
#include "kml_document.h"
#include "point_table.h"
#include "track_file.h"
#include "track_workers.h"

namespace kld2kml {

// What a conversion run needs from whoever drives it: the window with its
// dialogs and fields, the command line with its arguments, or a test.
class RunHost {
public:
    virtual ~RunHost() = default;
    // The track file to convert; nullopt when the user cancels.
    virtual std::optional<std::filesystem::path> chooseTrackFile() = 0;
    // The part of the chosen track file a run can reach; the fuzzer gives its bytes from memory.
    virtual FileImage loadTrackFile(const std::filesystem::path& file) { return FileImage::load(file); }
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

// A non-empty track as a run finds it in a file.
struct TrackSlot {
    std::size_t number;           // its slot number: empty slots leave gaps
    unsigned points;              // the count word's lower half
    std::uint64_t firstPoint;     // where its points begin in the file
    unsigned pointsPastEnd;       // how many of its points lie wholly or partly past the end
};

// The track count of a file's header; a file too short for it reads its
// missing bytes as zero.
std::int32_t trackCountOf(const FileImage& image);

// The non-empty tracks in the order a run reaches them: up to the track
// count, ending at the first slot whose count word reaches the end of the file.
std::vector<TrackSlot> nonEmptyTracks(const FileImage& image, std::int32_t trackCount);

// How every run begins: the track file asked for and loaded before the
// log is cleared (a file that cannot be read leaves the log as it was), then
// the track count logged. Nothing when the user cancels.
struct OpenedTrackFile {
    FileImage image;
    std::vector<TrackSlot> tracks;
};
std::optional<OpenedTrackFile> openTrackFile(RunHost& host);

// What the log says of a track before it is converted.
void announceTrack(RunHost& host, const TrackSlot& track);

// Converts a track's points into new rows of the table, `degreesOf(raw, axis)`
// giving each coordinate's degrees.
template <class DegreesOf>
void convertTrackWith(const FileImage& image, const TrackSlot& track, PointTable& table, DegreesOf&& degreesOf)
{
    table.beginTrack(track.points);
    // Points are read on from the slot's point area with no check against
    // its room for 1000: a larger count reads into the bytes that follow.
    std::uint64_t offset = track.firstPoint;
    for (unsigned i = 0; i < track.points; ++i, offset += 8) {
        const float lon = degreesOf(static_cast<RawCoordinate>(image.wordAt(offset)), "E");
        const float lat = degreesOf(static_cast<RawCoordinate>(image.wordAt(offset + 4)), "N");
        table.append({lon, lat});
    }
}

// Converts a track's points into new rows of the table, asking the host for
// the corrections and the separator at every coordinate.
void convertTrack(const FileImage& image, const TrackSlot& track, PointTable& table, CoordinateConverter& converter,
                  RunHost& host);

// Corrections that hold for a whole track in degrees, worked out as at every
// coordinate: both of them, N,S first, so that a text that fails, fails here.
struct TrackCorrections {
    float ns;
    float we;
};
TrackCorrections trackCorrections(const Corrections& corrections, char separator);

// The same with corrections that hold for the whole track: they are worked
// out once, at its first coordinate, and fail there as they would at every one.
void convertTrack(const FileImage& image, const TrackSlot& track, PointTable& table, const Corrections& corrections,
                  char separator);

// One conversion run: asks for a track file, loads it, then logs the
// track count and, for every non-empty track, its point count, converts its
// points into the table and writes its document. The file is loaded before
// the log is cleared and the table reset, so a file that cannot be read leaves
// both as they were. A failure ends the run where it stands.
// Documents go to `documents`, by default to disk.
void runConversion(RunHost& host, PointTable& table, DocumentWriter& documents);
void runConversion(RunHost& host, PointTable& table);

// The same run with the tracks' documents made on `workers` while this thread
// writes them: the log lines, the documents, and which documents exist after
// a failure are those of the plain run, in its order. The names are asked for
// as tracks are handed to the workers, a few tracks ahead of their log lines,
// so the host must answer without asking the user; the corrections are read
// once per track. A track that fails is made again alone, once the tracks
// after it are let go, so that it fails (or not) as in the plain run: tracks
// in flight may have filled the disk it needed.
void runConversion(RunHost& host, DocumentWriter& documents, TrackWorkers& workers);

// Writes the document of table rows first … last for track number `track`,
// asking the host for its name; nothing is written when the user cancels.
void ExportTrackKml(RunHost& host, const PointTable& table, std::size_t first, std::size_t last, std::size_t track,
                    DocumentWriter& documents);

}  // namespace kld2kml
