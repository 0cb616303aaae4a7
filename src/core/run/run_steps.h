#pragma once

// The steps the plain and the parallel run share; the core's own, not the front ends'.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "failure.h"
#include "run/conversion_run.h"
#include "coords/coordinate.h"
#include "formats/document_format.h"
#include "formats/kml_document.h"
#include "track/point_table.h"
#include "track/track_cleaning.h"
#include "track/track_file.h"

namespace kld2kml {

// The log lines of a run, word for word.
std::string trackCountLine(std::int32_t trackCount);
std::string pointCountLine(std::size_t track, unsigned points);

// A non-empty track as a run finds it in a file.
struct TrackSlot {
    std::size_t number;        // its slot number: empty slots leave gaps
    unsigned points;           // the count word's lower half
    std::uint64_t firstPoint;  // where its points begin in the file
    unsigned pointsPastEnd;    // how many of its points lie wholly or partly past the end
};

// The `count` points of a track from its point `first` (from 0), as a slot of
// their own: a piece or a chunk of the track, converted like a whole one.
inline TrackSlot trackPart(const TrackSlot& track, unsigned first, unsigned count)
{
    return {track.number, count, track.firstPoint + track_file::kPointSize * first, 0};
}

// The non-empty tracks in the order a run reaches them: up to the track
// count, ending at the first slot whose count word reaches the end of the file.
std::vector<TrackSlot> nonEmptyTracks(const FileImage& image, std::int32_t trackCount);

// The tracks the track count counts that a run never reaches, their count
// words at or past the end of the file; nullopt when it reaches them all.
std::optional<TrackRange> tracksPastEnd(const FileImage& image, std::int32_t trackCount);

// How every run begins: the track file asked for and loaded before the
// log is cleared (a file that cannot be read leaves the log as it was), then
// the track count logged. Nothing when the user cancels.
struct OpenedTrackFile {
    FileImage image;
    std::vector<TrackSlot> tracks;
    Datum datum;  // the host's, asked for as the file was loaded
};
std::optional<OpenedTrackFile> openTrackFile(RunHost& host);

// The plain run's way through a loaded file: for every non-empty track, its
// point count logged, its points converted into the table (the corrections
// asked for at every coordinate) and its documents written.
void convertOpenedFile(RunHost& host, const OpenedTrackFile& opened, PointTable& table, DocumentWriter& documents);

// What the log says of a track before it is converted.
void announceTrack(RunHost& host, const TrackSlot& track);

// Converts a track's points into new rows of the table, `degreesOf(raw, axis)`
// giving each coordinate's degrees, then each position in `datum`. The
// number of positions left as they are, outside mainland China, under a datum
// other than WGS-84 (0 for WGS-84).
template <class DegreesOf>
unsigned convertTrackWith(const FileImage& image, const TrackSlot& track, PointTable& table, Datum datum,
                          DegreesOf&& degreesOf)
{
    table.beginTrack(track.points);
    // Points are read on from the slot's point area with no check against
    // its room for 1000: a larger count reads into the bytes that follow.
    std::uint64_t offset = track.firstPoint;
    unsigned outside = 0;
    for (unsigned i = 0; i < track.points; ++i, offset += 8) {
        const float lon = degreesOf(static_cast<RawCoordinate>(image.wordAt(offset)), "E");
        const float lat = degreesOf(static_cast<RawCoordinate>(image.wordAt(offset + 4)), "N");
        if (datum == Datum::wgs84) {
            table.append({lon, lat});
            continue;
        }
        // A shifted position moves by a hundred metres and more, far past a
        // float's step: one that stays is one left as it is.
        const auto position = positionInDatum(datum, lon, lat);
        outside += position.longitude == lon && position.latitude == lat;
        table.append({position.longitude, position.latitude});
    }
    return outside;
}

// Converts a track's points into new rows of the table, asking the host for
// the corrections and the separator at every coordinate, each position then
// given in `datum`; the number left as they are, as convertTrackWith.
unsigned convertTrack(const FileImage& image, const TrackSlot& track, PointTable& table, CoordinateConverter& converter,
                      RunHost& host, Datum datum = Datum::wgs84);

// Corrections that hold for a whole track in degrees, worked out as at every
// coordinate: both of them, N,S first, so that a text that fails, fails here.
struct TrackCorrections {
    float ns;
    float we;
};
TrackCorrections trackCorrections(const Corrections& corrections, char separator);

// The same with corrections that hold for the whole track: they are worked
// out once, at its first coordinate, and fail there as they would at every one.
unsigned convertTrack(const FileImage& image, const TrackSlot& track, PointTable& table, const Corrections& corrections,
                      char separator, Datum datum = Datum::wgs84);

// The documents of a choice for `tracks`, one per format, their positions in
// `datum`, staged and written in the choice's order but not yet committed; a document whose text cannot
// be formed (a map format's latitude off the map, an archive too large) is
// not staged, and its failure is kept in its place.
struct StagedChoice {
    std::vector<std::unique_ptr<StagedDocument>> documents;
    std::vector<Failure> unformed;
    bool leftEmpty = false;  // cleaning left the track with no point, and nothing was staged
};
// The map page is formed from `pageTracks` in WGS-84 when they are given.
StagedChoice stageChosenDocuments(const DocumentChoice& choice, std::span<const DocumentTrack> tracks,
                                  DocumentWriter& documents, Datum datum,
                                  std::span<const DocumentTrack> pageTracks = {});
// Tells `host` of each document that could not be formed (without a host, the
// first ends the run), and forgets them once all are told, then commits the
// others in turn: when a commit fails, the list is empty if they were told.
void commitChosenDocuments(StagedChoice& staged, RunHost* host);
// The same, staged and committed.
void writeChosenDocuments(const DocumentChoice& choice, std::span<const DocumentTrack> tracks,
                          DocumentWriter& documents, Datum datum = Datum::wgs84, RunHost* host = nullptr,
                          std::span<const DocumentTrack> pageTracks = {});

// Whether a choice's map page needs its tracks converted apart: the page
// holds WGS-84 positions whatever the run's datum, and makes the GCJ-02 ones
// itself, so under another datum it is formed from the tracks converted
// again in WGS-84 and cleaned as the other documents are.
bool mapPageApart(const DocumentChoice& choice, Datum datum);
// Converts a track's points again in WGS-84 into new rows of a table.
using Wgs84Conversion = std::function<void(PointTable&)>;
// The one track a track's own map page holds when mapPageApart: converted
// by `convertInWgs84` into `table`, cleaned into `clean` as the track's other
// documents are; nullopt when the page is formed from the same track as they are.
std::optional<DocumentTrack> pageTrackOfDocument(const DocumentChoice& choice, const TrackSlot& track,
                                                 const TrackCleaning& cleaning, Datum datum,
                                                 const Wgs84Conversion& convertInWgs84, PointTable& table,
                                                 CleanTrack& clean);
// A track's own documents staged from `only`, its positions in `datum`, the
// map page's in WGS-84 whatever `datum` is.
StagedChoice stageTrackDocuments(const DocumentChoice& choice, const DocumentTrack& only, const TrackSlot& track,
                                 const TrackCleaning& cleaning, DocumentWriter& documents, Datum datum,
                                 const Wgs84Conversion& convertInWgs84);
// The one track a track's own document holds: named as the document, with the table's points.
DocumentTrack trackOfDocument(const DocumentChoice& choice, std::size_t track, const PointTable& table);
// The one track a track's own document holds once cleaned: named as the document, with the clean track's points and parts.
DocumentTrack trackOfDocument(const DocumentChoice& choice, std::size_t track, const CleanTrack& clean);
// Whether the choice is one KML document in the document's own style, which
// a run may form piece by piece.
bool plainKml(const DocumentChoice& choice);

// The points of a track the table holds, converted, as its documents hold
// them: cleaned as asked. Every way a run takes a track's points to its
// documents goes through here, so that each sees the same.
CleanTrack cleanedTrack(const PointTable& table, const TrackSlot& track, const TrackCleaning& cleaning,
                        std::vector<CleaningEffect>* effects = nullptr);

// Writes the documents of the table's track once cleaned: without cleaning,
// as ExportTrackKml does; a track cleaning leaves with no point is told to
// the host and gets no document, nor a name asked for it. A map page under
// a datum other than WGS-84 is formed from the track `convertInWgs84` gives.
void exportCleanTrack(RunHost& host, const PointTable& table, const TrackSlot& track, const TrackCleaning& cleaning,
                      DocumentWriter& documents, Datum datum, const Wgs84Conversion& convertInWgs84);

// Writes the documents of the table's track, number `track`, its positions in
// `datum`, asking the host for their name; nothing is written when the user cancels.
void ExportTrackKml(RunHost& host, const PointTable& table, std::size_t track, DocumentWriter& documents, Datum datum);

// Tells the host of the positions of a track left as they are, if any.
void tellPointsOutsideChina(RunHost& host, std::size_t track, unsigned points);

}  // namespace kld2kml
