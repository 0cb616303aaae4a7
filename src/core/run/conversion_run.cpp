#include "run/conversion_run.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "formats/line_style.h"
#include "text/path_text.h"

#include "failure.h"
#include "formats/csv_document.h"
#include "formats/geojson_document.h"
#include "formats/gpx_document.h"
#include "formats/kml_document.h"
#include "formats/kmz_archive.h"
#include "formats/local_time.h"
#include "formats/map_position.h"
#include "track/track_facts.h"
#include "run/run_steps.h"
#include "track/track_file.h"

namespace kld2kml {

void runConversion(RunHost& host, PointTable& table, DocumentWriter& documents)
{
    const auto opened = openTrackFile(host);
    if (!opened) return;
    convertOpenedFile(host, *opened, table, documents);
}

namespace {

// A document of all the file's tracks is formed from the file's points a
// chunk at a time, and written whenever its text reaches a few MiB: what it
// holds stays the same whatever the document's size.
constexpr unsigned kChunkPoints = 16384;
constexpr std::size_t kTextPerWrite = std::size_t{2} << 20;

bool mapFormat(DocumentFormat format)
{
    return format == DocumentFormat::gpx || format == DocumentFormat::geojson;
}

bool chosen(const std::optional<DocumentChoice>& choice, DocumentFormat format)
{
    return choice && std::find(choice->formats.begin(), choice->formats.end(), format) != choice->formats.end();
}

// Calls `chunk(first, table)` for each run of up to kChunkPoints of the
// track's points, converted into `table` in the file's datum; `first` counts
// from 0. Every pass over a track's converted positions goes through here, so
// that each sees the very positions the others do. The number of positions
// left as they are.
template <class Chunk>
unsigned convertInChunks(const OpenedTrackFile& opened, const TrackSlot& track, PointTable& table,
                         CoordinateConverter& converter, RunHost& host, Chunk&& chunk)
{
    unsigned outside = 0;
    for (unsigned first = 0; first < track.points; first += kChunkPoints) {
        outside += convertTrack(opened.image, trackPart(track, first, std::min(kChunkPoints, track.points - first)),
                                table, converter, host, opened.datum);
        chunk(first, table);
    }
    return outside;
}

// Widens `bounds` by the map positions of a track's points from the one
// numbered `first` (from 0), or keeps the failure of the first of them on no
// map, after which no more is taken; `positions` is room to place them in.
void takeMapBounds(std::size_t track, std::size_t first, std::span<const PointTable::Point> points,
                   std::vector<PointTable::Point>& positions, std::optional<BoundingBox>& bounds,
                   std::optional<Failure>& offTheMap)
{
    if (offTheMap) return;
    try {
        mapPositions(track, first, points, positions);
    } catch (const Failure& failure) {
        offTheMap = failure;
        return;
    }
    bounds = enclosingBox(bounds, boundingBox(positions));
}

// What a document of all the tracks says before their points, taken from a
// first pass over them: each track's length (GeoJSON's), the box of every
// map position (GPX's), and the first point on no map, which neither map
// format can be formed with.
struct TracksAhead {
    std::vector<double> metres;
    std::optional<BoundingBox> bounds;
    std::optional<Failure> offTheMap;
};

// The run's first pass: every track logged and converted, its points let go
// chunk by chunk, and what the chosen formats need of them taken on the way.
TracksAhead firstPass(const OpenedTrackFile& opened, const std::optional<DocumentChoice>& choice, RunHost& host)
{
    const bool lengths = chosen(choice, DocumentFormat::geojson);
    const bool bounds = chosen(choice, DocumentFormat::gpx);
    TracksAhead ahead;
    PointTable table;
    CoordinateConverter converter;
    std::vector<PointTable::Point> positions;
    for (const auto& track : opened.tracks) {
        announceTrack(host, track);
        TrackLength length;
        const auto outside = convertInChunks(opened, track, table, converter, host, [&](unsigned first, const PointTable& chunk) {
            if (lengths) length.add(chunk.points());
            if (lengths || bounds)
                takeMapBounds(track.number, first, chunk.points(), positions, ahead.bounds, ahead.offTheMap);
        });
        tellPointsOutsideChina(host, track.number, outside);
        if (lengths) ahead.metres.push_back(length.metres());
    }
    return ahead;
}

// The text of a document being formed, handed to its staged document a few
// MiB at a time; a KMZ archive's KML is deflated as it comes.
class DocumentPieces {
public:
    DocumentPieces(DocumentFormat format, StagedDocument& document) : document_(document)
    {
        if (format == DocumentFormat::kmz) kmz_.emplace(zipTime(localTimeNow()));
    }

    // What is formed and not yet written.
    std::string text;

    void write()
    {
        if (!kmz_) {
            document_.append(text);
        } else if (!tooLarge_) {
            packed_.clear();
            tooLarge_ = !kmz_->add(text, packed_);
            if (!tooLarge_) document_.append(packed_);
        }
        text.clear();
    }
    void writeWhenFull()
    {
        if (text.size() >= kTextPerWrite) write();
    }
    // Writes what is left of the whole text and ends the document. The failure
    // that keeps it from being formed, if any: the KMZ archive cannot hold it.
    std::optional<Failure> finish()
    {
        const std::uint64_t formed = kmz_ ? kmz_->documentBytes() + text.size() : 0;
        write();
        if (kmz_ && !tooLarge_) {
            packed_.clear();
            if (kmz_->finish(packed_))
                document_.append(packed_);
            else
                tooLarge_ = true;
        }
        if (tooLarge_) return Failure(message::archiveTooLarge(formed));
        return std::nullopt;
    }

private:
    StagedDocument& document_;
    std::optional<KmzStream> kmz_;
    std::string packed_;
    bool tooLarge_ = false;
};

// Whether the format's text is KML: a KMZ archive holds a KML document.
bool kmlText(DocumentFormat format)
{
    return format == DocumentFormat::kml || format == DocumentFormat::kmz;
}

// A document's head, before its tracks: a table's header row with the segment's column when `segments`.
void appendHead(std::string& text, DocumentFormat format, const DocumentChoice& choice,
                std::span<const DocumentTrack> tracks, const std::optional<BoundingBox>& bounds, Datum datum,
                bool segments)
{
    if (kmlText(format))
        appendKmlHead(text, pathText(choice.name), tracks, choice.style, datum);
    else if (format == DocumentFormat::gpx)
        appendGpxHead(text, pathText(choice.name), bounds, datum);
    else if (format == DocumentFormat::geojson)
        appendGeojsonHead(text, pathText(choice.name), datum);
    else
        appendCsvHead(text, segments);
}

// A document's tail, after its tracks.
void appendTail(std::string& text, DocumentFormat format, std::span<const DocumentTrack> tracks)
{
    if (kmlText(format))
        appendKmlTail(text, tracks);
    else if (format == DocumentFormat::gpx)
        appendGpxTail(text);
    else if (format == DocumentFormat::geojson)
        appendGeojsonTail(text);
}

// Forms one document of all the tracks in `format`, from the file's points,
// and writes it into `document` a few MiB at a time; a KMZ archive is
// deflated as its KML is formed. The failure that keeps the document from
// being formed, if any: the KMZ archive cannot hold it.
std::optional<Failure> formInChunks(DocumentFormat format, const DocumentChoice& choice,
                                    const OpenedTrackFile& opened, std::span<const DocumentTrack> tracks,
                                    const TracksAhead& ahead, RunHost& host, StagedDocument& document)
{
    DocumentPieces pieces(format, document);
    std::string& text = pieces.text;
    const bool kml = kmlText(format);
    PointTable table;
    CoordinateConverter converter;
    std::vector<PointTable::Point> positions;
    appendHead(text, format, choice, tracks, ahead.bounds, opened.datum, false);
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        const auto& track = opened.tracks[i];
        if (kml)
            appendKmlTrackHead(text, tracks, i);
        else if (format == DocumentFormat::gpx)
            appendGpxTrackHead(text, tracks[i].name);
        else if (format == DocumentFormat::geojson)
            appendFeatureHead(text, tracks[i].name, track.number, track.points, ahead.metres[i]);
        convertInChunks(opened, track, table, converter, host, [&](unsigned first, const PointTable& chunk) {
            if (kml) {
                appendPointLines(text, chunk.points());
            } else if (format == DocumentFormat::csv) {
                appendCsvRows(text, track.number, std::size_t{first} + 1, chunk.points());
            } else {
                mapPositions(track.number, first, chunk.points(), positions);
                if (format == DocumentFormat::gpx)
                    appendGpxPoints(text, positions);
                else
                    appendFeaturePositions(text, positions, first, track.points);
            }
            pieces.writeWhenFull();
        });
        if (kml)
            appendKmlTrackTail(text, tracks);
        else if (format == DocumentFormat::gpx)
            appendGpxTrackTail(text);
        else if (format == DocumentFormat::geojson)
            appendFeatureTail(text, track.points, i + 1 == tracks.size());
    }
    appendTail(text, format, tracks);
    return pieces.finish();
}

// Converts and cleans the file's tracks one at a time, and calls
// `each(index, clean)` for each that cleaning leaves a point, `index` its
// place among the file's tracks, before the next is converted. Every pass
// over the clean tracks goes through here, so that each sees the very
// positions the others do. When `telling`, each track is logged before it is
// converted, and the host told of its positions left as they are and of its
// being left with no point. The positions are in `datum`: the file's, or
// WGS-84 for the map page.
template <class Each>
void cleanEachTrack(const OpenedTrackFile& opened, const TrackCleaning& cleaning, RunHost& host, bool telling,
                    Each&& each, Datum datum)
{
    PointTable table;
    CoordinateConverter converter;
    for (std::size_t i = 0; i < opened.tracks.size(); ++i) {
        const auto& track = opened.tracks[i];
        if (telling) announceTrack(host, track);
        const auto outside = convertTrack(opened.image, track, table, converter, host, datum);
        if (telling) tellPointsOutsideChina(host, track.number, outside);
        const CleanTrack clean = cleanedTrack(table, track, cleaning);
        if (clean.points.empty()) {
            if (telling) host.trackLeftEmpty(track.number);
            continue;
        }
        each(i, clean);
    }
}

// What a document of the clean tracks says before their points, taken from
// a first pass over them: which tracks cleaning leaves a point, which of
// them have parts, whether any was split (a table's column), the box of
// every map position (GPX's), and the first point on no map.
struct CleanTracksAhead {
    std::vector<std::size_t> kept;  // the indices of the tracks left with points
    std::vector<char> parts;        // for each of them, whether it has several parts
    bool split = false;
    std::optional<BoundingBox> bounds;
    std::optional<Failure> offTheMap;
};

// The clean run's first pass: every track logged, converted and cleaned,
// what the chosen formats need of it taken, and let go before the next.
CleanTracksAhead firstCleanPass(const OpenedTrackFile& opened, const std::optional<DocumentChoice>& choice,
                                const TrackCleaning& cleaning, RunHost& host)
{
    const bool map = chosen(choice, DocumentFormat::gpx) || chosen(choice, DocumentFormat::geojson);
    CleanTracksAhead ahead;
    std::vector<PointTable::Point> positions;
    cleanEachTrack(opened, cleaning, host, true, [&](std::size_t index, const CleanTrack& clean) {
        ahead.kept.push_back(index);
        ahead.parts.push_back(!clean.partStarts.empty());
        ahead.split = ahead.split || clean.split;
        if (map)
            takeMapBounds(opened.tracks[index].number, 0, clean.points, positions, ahead.bounds, ahead.offTheMap);
    }, opened.datum);
    return ahead;
}

// A heading track (of `tracks` as formCleanInChunks takes them) with the
// points and parts of its clean track.
DocumentTrack withCleanPoints(const DocumentTrack& heading, const CleanTrack& clean)
{
    DocumentTrack track = heading;
    track.points = clean.points;
    track.partStarts = clean.partStarts;
    track.split = clean.split;
    return track;
}

// The most text a clean track's point takes in any format but the map page,
// so that a track's text goes into a piece of its own when it would not fit.
constexpr std::size_t kTextPerPoint = 64;

// Forms one document of the clean tracks in `format`, each converted and
// cleaned again in turn, and writes it into `document` a few MiB at a time,
// as formInChunks does. `tracks` are the tracks the document holds, without
// their points: only their numbers, names, colours and whether they have
// parts are read. The failure that keeps the document from being formed, if
// any: the KMZ archive cannot hold it.
std::optional<Failure> formCleanInChunks(DocumentFormat format, const DocumentChoice& choice,
                                         const OpenedTrackFile& opened, const TrackCleaning& cleaning,
                                         std::span<const DocumentTrack> tracks, const CleanTracksAhead& ahead,
                                         RunHost& host, StagedDocument& document)
{
    DocumentPieces pieces(format, document);
    std::string& text = pieces.text;
    appendHead(text, format, choice, tracks, ahead.bounds, opened.datum, ahead.split);
    std::size_t k = 0;
    cleanEachTrack(opened, cleaning, host, false, [&](std::size_t, const CleanTrack& clean) {
        if (!text.empty() && text.size() + kTextPerPoint * clean.points.size() > kTextPerWrite) pieces.write();
        const DocumentTrack track = withCleanPoints(tracks[k], clean);
        if (kmlText(format)) {
            appendKmlTrackHead(text, tracks, k);
            appendKmlTrackPoints(text, track);
            appendKmlTrackTail(text, tracks, k);
        } else if (format == DocumentFormat::csv) {
            appendCsvTrack(text, track, ahead.split);
        } else if (format == DocumentFormat::gpx) {
            appendGpxTrack(text, track, mapPositions(track));
        } else {
            appendFeature(text, track, mapPositions(track), k + 1 == tracks.size());
        }
        pieces.writeWhenFull();
        ++k;
    }, opened.datum);
    appendTail(text, format, tracks);
    return pieces.finish();
}

// Forms the map page of `tracks`, which hold their points, and writes it
// into `document`. The failure that keeps the page from being formed (a
// point on no map), if any.
std::optional<Failure> formMapPageOf(const DocumentChoice& choice, std::span<const DocumentTrack> tracks, Datum datum,
                                     StagedDocument& document)
{
    // Formed whole before its first piece is written: a failure before then is one of forming it.
    bool writing = false;
    try {
        writeTrackDocument(DocumentFormat::html, pathText(choice.name), tracks, choice.style, datum, choice.tiles,
                           [&](std::string_view piece) {
                               writing = true;
                               document.append(piece);
                           });
    } catch (const Failure& failure) {
        if (writing) throw;
        return failure;
    }
    return std::nullopt;
}

// Forms the map page of all the tracks and writes it into `document`. A page
// holds every track's positions as one list the browser reads, so its tracks
// are converted again whole, in WGS-84 whatever the datum, and kept while it
// is formed.
std::optional<Failure> formMapPage(const DocumentChoice& choice, const OpenedTrackFile& opened,
                                   std::vector<DocumentTrack> tracks, RunHost& host, StagedDocument& document)
{
    std::vector<PointTable> tables(opened.tracks.size());
    CoordinateConverter converter;
    for (std::size_t i = 0; i < tables.size(); ++i) {
        convertTrack(opened.image, opened.tracks[i], tables[i], converter, host, Datum::wgs84);
        tracks[i].points = tables[i].points();
    }
    return formMapPageOf(choice, tracks, Datum::wgs84, document);
}

// The same page of the clean tracks, converted in WGS-84 and cleaned again,
// and kept while it is formed: the tracks of `heading`, those the other
// documents keep.
std::optional<Failure> formCleanMapPage(const DocumentChoice& choice, const OpenedTrackFile& opened,
                                        const TrackCleaning& cleaning, std::span<const DocumentTrack> heading,
                                        RunHost& host, StagedDocument& document)
{
    std::vector<CleanTrack> cleaned;
    std::vector<std::size_t> of;  // the heading track of each
    cleaned.reserve(heading.size());
    std::size_t k = 0;
    cleanEachTrack(opened, cleaning, host, false, [&](std::size_t index, const CleanTrack& clean) {
        while (k < heading.size() && heading[k].number < opened.tracks[index].number) ++k;
        if (k == heading.size() || heading[k].number != opened.tracks[index].number) return;
        cleaned.push_back(clean);
        of.push_back(k);
    }, Datum::wgs84);
    std::vector<DocumentTrack> tracks;
    for (std::size_t i = 0; i < cleaned.size(); ++i) tracks.push_back(withCleanPoints(heading[of[i]], cleaned[i]));
    return formMapPageOf(choice, tracks, Datum::wgs84, document);
}

// Stages the choice's documents, `form(format, document)` forming each and
// giving the failure that keeps it from being formed, if any; a map format
// is not formed when a point is on no map (`offTheMap`). Then tells the host
// of those not formed and commits the others.
template <class Form>
void writeEachFormat(const DocumentChoice& choice, const std::optional<Failure>& offTheMap, DocumentWriter& documents,
                     RunHost& host, Form&& form)
{
    StagedChoice staged;
    for (const auto format : choice.formats) {
        if (mapFormat(format) && offTheMap) {
            staged.unformed.push_back(*offTheMap);
            continue;
        }
        auto document = documents.stage(documentFileName(choice.name, format));
        if (auto failure = form(format, *document))
            staged.unformed.push_back(std::move(*failure));
        else
            staged.documents.push_back(std::move(document));
    }
    commitChosenDocuments(staged, &host);
}

// A stand-in for the part starts of a heading track with parts: a document's
// head and its tracks' openings and closings read only whether there are any.
constexpr std::size_t kSomePartStart[] = {1};

// The one document of the file's tracks once cleaned, of those cleaning
// leaves a point, none when it leaves no track: formed in two passes, as
// the uncleaned document is, each track converted and cleaned whole (a
// track has at most 65,535 points) and let go before the next.
void writeCleanTracks(RunHost& host, const OpenedTrackFile& opened, const std::optional<DocumentChoice>& choice,
                      const TrackCleaning& cleaning, DocumentWriter& documents)
{
    const auto ahead = firstCleanPass(opened, choice, cleaning, host);
    if (!choice || ahead.kept.empty()) return;
    std::vector<DocumentTrack> tracks;
    for (std::size_t k = 0; k < ahead.kept.size(); ++k) {
        const std::size_t number = opened.tracks[ahead.kept[k]].number;
        tracks.push_back(
            {number,
             pathText(trackDocumentName(choice->name, number)),
             {},
             choice->palette ? std::optional<std::string>(trackPalette(ahead.kept[k])) : std::nullopt,
             ahead.parts[k] ? std::span<const std::size_t>(kSomePartStart) : std::span<const std::size_t>()});
    }
    writeEachFormat(*choice, ahead.offTheMap, documents, host, [&](DocumentFormat format, StagedDocument& document) {
        return format == DocumentFormat::html
                   ? formCleanMapPage(*choice, opened, cleaning, tracks, host, document)
                   : formCleanInChunks(format, *choice, opened, cleaning, tracks, ahead, host, document);
    });
}

}  // namespace

void runConversionToOneDocument(RunHost& host, DocumentWriter& documents)
{
    const auto opened = openTrackFile(host);
    if (!opened) return;
    if (opened->tracks.empty()) return;
    const auto choice = host.chooseFileDocumentName();
    // Cleaning needs a track whole: each is cleaned on its own, in both passes.
    const TrackCleaning cleaning = host.cleaning();
    if (cleaning.any()) return writeCleanTracks(host, *opened, choice, cleaning, documents);
    // Every track is converted and logged first, as the whole document's run
    // does, its points let go chunk by chunk; each document is formed from
    // the file again after, a chunk at a time.
    const auto ahead = firstPass(*opened, choice, host);
    if (!choice) return;
    std::vector<DocumentTrack> tracks;
    for (std::size_t i = 0; i < opened->tracks.size(); ++i) {
        const std::size_t number = opened->tracks[i].number;
        tracks.push_back({number, pathText(trackDocumentName(choice->name, number)), {},
                          choice->palette ? std::optional<std::string>(trackPalette(i)) : std::nullopt});
    }
    writeEachFormat(*choice, ahead.offTheMap, documents, host, [&](DocumentFormat format, StagedDocument& document) {
        return format == DocumentFormat::html ? formMapPage(*choice, *opened, tracks, host, document)
                                              : formInChunks(format, *choice, *opened, tracks, ahead, host, document);
    });
}

void runConversion(RunHost& host, PointTable& table)
{
    DiskDocuments disk;
    runConversion(host, table, disk);
}

}  // namespace kld2kml
