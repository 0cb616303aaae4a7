#pragma once

// The conversion run: a track file to its documents, driven through a RunHost.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "coords/correction_text.h"
#include "coords/datum.h"
#include "failure.h"
#include "formats/document_format.h"
#include "files/document_writer.h"
#include "track/point_table.h"
#include "track/track_cleaning.h"
#include "track/track_file.h"

namespace kld2kml {

class TrackWorkers;

// Tracks by number, `first` to `last`.
struct TrackRange {
    std::size_t first;
    std::size_t last;
    bool operator==(const TrackRange&) const = default;
};

// What the user chose for a document: its name, and how it is written. Each
// format is a file of its own, documentFileName of the name in that format.
struct DocumentChoice {
    DocumentChoice(std::filesystem::path chosen) : name(std::move(chosen)) {}
    DocumentChoice(std::filesystem::path chosen, std::vector<DocumentFormat> kinds, LineStyle lineStyle = {},
                   bool ownColors = false)
        : name(std::move(chosen)), formats(std::move(kinds)), style(std::move(lineStyle)), palette(ownColors)
    {
    }
    std::filesystem::path name;
    std::vector<DocumentFormat> formats{DocumentFormat::kml};
    LineStyle style;
    // In a document of several tracks, each track its own colour from the palette.
    bool palette = false;
    // The tiles a map page shows.
    MapTiles tiles;
};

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
    virtual std::optional<DocumentChoice> chooseDocumentName(std::size_t track) = 0;
    // Where the one document of all the file's tracks goes, for a run that
    // writes one; nullopt when the user cancels. A host that never asks for
    // such a run has none to give.
    virtual std::optional<DocumentChoice> chooseFileDocumentName() { return std::nullopt; }
    virtual void clearLog() = 0;
    virtual void appendLog(std::string_view line) = 0;
    // The two correction texts, asked for at every coordinate converted.
    virtual const Corrections& corrections() = 0;
    // The user's decimal separator, asked for at every coordinate converted.
    virtual char decimalSeparator() = 0;
    // The datum the documents' positions are given in, asked for once a run,
    // when its file is loaded. WGS-84 unless the host says otherwise.
    virtual Datum datum() { return Datum::wgs84; }
    // Under a datum other than WGS-84, `points` of track `track` lie outside
    // mainland China and are left as they are. Told once the track is
    // converted, before its documents are committed; a window says nothing of it.
    virtual void pointsOutsideChina(std::size_t track, unsigned points) { (void)track, (void)points; }
    // Track `track` counts more points than the file holds: its last `missing`
    // points lie wholly or partly past the end, their missing bytes read as zero. Told before the track's points are converted; a
    // window says nothing of it.
    virtual void pointsPastEnd(std::size_t track, unsigned missing) { (void)track, (void)missing; }
    // The track count counts tracks `past.first` to `past.last` that lie past
    // the end of the file: the run ends before them. Told once the track count
    // is logged; a window says nothing of it.
    virtual void tracksPastEnd(const TrackRange& past) { (void)past; }
    // A document whose text could not be formed (a latitude off the map for
    // GPX or GeoJSON); the track's other documents are committed after it.
    // By default the failure ends the run where it stands, as the window has
    // it; the command line tells it and goes on.
    virtual void documentNotFormed(const Failure& failure) { throw failure; }
    // How the tracks' points are cleaned before any document holds them;
    // nothing by default, so that the documents are the plain ones. Asked once a run.
    virtual TrackCleaning cleaning() { return {}; }
    // Cleaning left track `track` with no point: it gets no document, and
    // no name is asked for it. Told after its point count is logged; a
    // window says nothing of it.
    virtual void trackLeftEmpty(std::size_t track) { (void)track; }
};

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
// The bytes the workers' documents may hold, formed and not yet committed,
// whatever the number of workers: a batch of tracks is handed to them only
// once its documents' most fits beside those of the batches in flight, the
// room given back as the writer commits a batch. A batch larger than that is
// made alone, as the next to be committed.
inline constexpr std::size_t kDocumentBytesInFlight = std::size_t{8} << 20;

// A run that writes all the file's non-empty tracks into one document (in
// each format chosen), named by chooseFileDocumentName, asked for once the
// file is loaded and found to hold a track. The log is the plain run's; the
// document is written once every track is converted, and none when the file
// holds no track. Each
// track in it is named after the document, "-" and its number.
void runConversionToOneDocument(RunHost& host, DocumentWriter& documents);

}  // namespace kld2kml
