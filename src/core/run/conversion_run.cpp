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
            if (!(lengths || bounds) || ahead.offTheMap) return;
            try {
                mapPositions(track.number, first, chunk.points(), positions);
            } catch (const Failure& failure) {
                ahead.offTheMap = failure;
                return;
            }
            if (const auto box = boundingBox(positions))
                ahead.bounds = ahead.bounds ? enclosingBox(*ahead.bounds, *box) : *box;
        });
        tellPointsOutsideChina(host, track.number, outside);
        if (lengths) ahead.metres.push_back(length.metres());
    }
    return ahead;
}

// Forms one document of all the tracks in `format`, from the file's points,
// and writes it into `document` a few MiB at a time; a KMZ archive is
// deflated as its KML is formed. The failure that keeps the document from
// being formed, if any: the KMZ archive cannot hold it.
std::optional<Failure> formInChunks(DocumentFormat format, const DocumentChoice& choice,
                                    const OpenedTrackFile& opened, std::span<const DocumentTrack> tracks,
                                    const TracksAhead& ahead, RunHost& host, StagedDocument& document)
{
    std::optional<KmzStream> kmz;
    if (format == DocumentFormat::kmz) kmz.emplace(zipTime(localTimeNow()));
    const bool kml = format == DocumentFormat::kml || kmz;
    std::string text, packed;
    bool tooLarge = false;
    const auto write = [&] {
        if (!kmz) {
            document.append(text);
        } else if (!tooLarge) {
            packed.clear();
            tooLarge = !kmz->add(text, packed);
            if (!tooLarge) document.append(packed);
        }
        text.clear();
    };
    const auto writeWhenFull = [&] {
        if (text.size() >= kTextPerWrite) write();
    };
    PointTable table;
    CoordinateConverter converter;
    std::vector<PointTable::Point> positions;
    if (kml)
        appendKmlHead(text, pathText(choice.name), tracks, choice.style, opened.datum);
    else if (format == DocumentFormat::gpx)
        appendGpxHead(text, pathText(choice.name), ahead.bounds, opened.datum);
    else if (format == DocumentFormat::geojson)
        appendGeojsonHead(text, pathText(choice.name), opened.datum);
    else
        appendCsvHead(text);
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
            writeWhenFull();
        });
        if (kml)
            appendKmlTrackTail(text, tracks);
        else if (format == DocumentFormat::gpx)
            appendGpxTrackTail(text);
        else if (format == DocumentFormat::geojson)
            appendFeatureTail(text, track.points, i + 1 == tracks.size());
    }
    if (kml)
        appendKmlTail(text, tracks);
    else if (format == DocumentFormat::gpx)
        appendGpxTail(text);
    else if (format == DocumentFormat::geojson)
        appendGeojsonTail(text);
    const std::uint64_t formed = kmz ? kmz->documentBytes() + text.size() : 0;
    write();
    if (kmz && !tooLarge) {
        packed.clear();
        if (kmz->finish(packed))
            document.append(packed);
        else
            tooLarge = true;
    }
    if (tooLarge) return Failure(message::archiveTooLarge(formed));
    return std::nullopt;
}

// The one document of the file's tracks once cleaned, of those cleaning
// leaves a point: every track's points kept until it is written, none when
// cleaning leaves no track.
void writeCleanTracks(RunHost& host, const OpenedTrackFile& opened, const std::optional<DocumentChoice>& choice,
                      const TrackCleaning& cleaning, DocumentWriter& documents)
{
    std::vector<CleanTrack> cleaned;
    std::vector<std::size_t> kept;  // the indices of the tracks left with points
    PointTable table;
    CoordinateConverter converter;
    for (std::size_t i = 0; i < opened.tracks.size(); ++i) {
        announceTrack(host, opened.tracks[i]);
        tellPointsOutsideChina(host, opened.tracks[i].number,
                               convertTrack(opened.image, opened.tracks[i], table, converter, host, opened.datum));
        auto clean = cleanedTrack(table, opened.tracks[i], cleaning);
        if (clean.points.empty()) {
            host.trackLeftEmpty(opened.tracks[i].number);
            continue;
        }
        cleaned.push_back(std::move(clean));
        kept.push_back(i);
    }
    if (!choice || cleaned.empty()) return;
    std::vector<DocumentTrack> tracks;
    for (std::size_t k = 0; k < cleaned.size(); ++k) {
        const std::size_t number = opened.tracks[kept[k]].number;
        tracks.push_back({number, pathText(trackDocumentName(choice->name, number)), cleaned[k].points,
                          choice->palette ? std::optional<std::string>(trackPalette(kept[k])) : std::nullopt,
                          cleaned[k].partStarts, cleaned[k].split});
    }
    // The map page holds WGS-84 positions whatever the datum: its tracks are
    // converted again and cleaned alike, those the others keep.
    std::vector<PointTable> pageTables;
    std::vector<CleanTrack> pageCleaned;
    std::vector<DocumentTrack> pageTracks;
    if (mapPageApart(*choice, opened.datum)) {
        pageTables.resize(kept.size());
        pageCleaned.resize(kept.size());
        for (std::size_t k = 0; k < kept.size(); ++k) {
            convertTrack(opened.image, opened.tracks[kept[k]], pageTables[k], converter, host, Datum::wgs84);
            pageCleaned[k] = cleanedTrack(pageTables[k], opened.tracks[kept[k]], cleaning);
            DocumentTrack page = tracks[k];
            page.points = pageCleaned[k].points;
            page.partStarts = pageCleaned[k].partStarts;
            page.split = pageCleaned[k].split;
            pageTracks.push_back(std::move(page));
        }
    }
    writeChosenDocuments(*choice, tracks, documents, opened.datum, &host, pageTracks);
}

// Forms the map page of all the tracks and writes it into `document`. A page
// holds every track's positions as one list the browser reads, so its tracks
// are converted again whole, in WGS-84 whatever the datum, and kept while
// it is formed. The failure that keeps the page from being formed (a point
// on no map), if any.
std::optional<Failure> formMapPage(const DocumentChoice& choice, const OpenedTrackFile& opened,
                                   std::vector<DocumentTrack> tracks, RunHost& host, StagedDocument& document)
{
    std::vector<PointTable> tables(opened.tracks.size());
    CoordinateConverter converter;
    for (std::size_t i = 0; i < tables.size(); ++i) {
        convertTrack(opened.image, opened.tracks[i], tables[i], converter, host, Datum::wgs84);
        tracks[i].points = tables[i].points();
    }
    // Formed whole before its first piece is written: a failure before then is one of forming it.
    bool writing = false;
    try {
        writeTrackDocument(DocumentFormat::html, pathText(choice.name), tracks, choice.style, Datum::wgs84,
                           choice.tiles, [&](std::string_view piece) {
                               writing = true;
                               document.append(piece);
                           });
    } catch (const Failure& failure) {
        if (writing) throw;
        return failure;
    }
    return std::nullopt;
}

}  // namespace

void runConversionToOneDocument(RunHost& host, DocumentWriter& documents)
{
    const auto opened = openTrackFile(host);
    if (!opened) return;
    if (opened->tracks.empty()) return;
    const auto choice = host.chooseFileDocumentName();
    // Cleaning needs a track whole: every track's clean points are kept
    // until the document is written from them.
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
    StagedChoice staged;
    for (const auto format : choice->formats) {
        if (mapFormat(format) && ahead.offTheMap) {
            staged.unformed.push_back(*ahead.offTheMap);
            continue;
        }
        auto document = documents.stage(documentFileName(choice->name, format));
        if (auto failure = format == DocumentFormat::html
                               ? formMapPage(*choice, *opened, tracks, host, *document)
                               : formInChunks(format, *choice, *opened, tracks, ahead, host, *document))
            staged.unformed.push_back(std::move(*failure));
        else
            staged.documents.push_back(std::move(document));
    }
    commitChosenDocuments(staged, &host);
}

void runConversion(RunHost& host, PointTable& table)
{
    DiskDocuments disk;
    runConversion(host, table, disk);
}

}  // namespace kld2kml
