/*
 * Carries a loaded track file from its slots to committed documents. It works out which slots a
 * run reaches and which of them are non-empty, converts each track's raw coordinate words into a
 * point table under the chosen datum, and optionally cleans the points. It then stages every
 * chosen format before committing any. Because staging and committing are split, the host hears of
 * every document whose text could not be formed before any other document is committed. Under a
 * datum other than WGS-84, an HTML map page is built from a second, WGS-84 conversion of the same
 * track, cleaned like the rest.
 */
#include "run/run_steps.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "formats/kml_document.h"
#include "formats/line_style.h"
#include "text/path_text.h"
#include "track/track_file.h"

namespace kld2kml {

std::string trackCountLine(std::int32_t trackCount)
{
    return "轨迹个数：" + std::to_string(trackCount);
}

// The track number comes first, then the fixed text, then the count: track 3 with 120 points gives
// "3", the text, then "120".
std::string pointCountLine(std::size_t track, unsigned points)
{
    return std::to_string(track) + "号轨迹点数：" + std::to_string(points);
}

// Each format is staged under its own file name and filled by the callback. A format that fails
// before its first piece is set aside in `unformed` and the loop moves on. A failure after that
// ends the whole call, and the later formats are never staged.
StagedChoice stageChosenDocuments(const DocumentChoice& choice, std::span<const DocumentTrack> tracks,
                                  DocumentWriter& documents, Datum datum, std::span<const DocumentTrack> pageTracks)
{
    StagedChoice staged;
    const std::string name = pathText(choice.name);
    for (const auto format : choice.formats) {
        auto document = documents.stage(documentFileName(choice.name, format));
        // A document is formed whole before its first piece is written: a
        // failure before then is one of forming it, after it one of writing.
        bool writing = false;
        // Only HTML takes the separate page tracks, and only when some are given; those tracks are
        // always in WGS-84, while every other format uses `tracks` in `datum`.
        const bool apart = format == DocumentFormat::html && !pageTracks.empty();
        try {
            writeTrackDocument(format, name, apart ? pageTracks : tracks, choice.style, apart ? Datum::wgs84 : datum,
                               choice.tiles, [&](std::string_view piece) {
                                   writing = true;
                                   document->append(piece);
                               });
        } catch (const Failure& failure) {
            // Text has already gone into the staged document, so this is a writing failure and is
            // passed on to the caller.
            if (writing) throw;
            staged.unformed.push_back(failure);
            continue;
        }
        staged.documents.push_back(std::move(document));
    }
    return staged;
}

void commitChosenDocuments(StagedChoice& staged, RunHost* host)
{
    for (const auto& failure : staged.unformed) {
        // Without a host, the first unformed failure is thrown, and no document of the choice is
        // committed.
        if (!host) throw failure;
        host->documentNotFormed(failure);
    }
    // Told: a commit that fails below leaves nothing to tell again.
    staged.unformed.clear();
    // Commits go in staging order; if one throws, the documents after it stay uncommitted.
    for (const auto& document : staged.documents) document->commit();
}

void writeChosenDocuments(const DocumentChoice& choice, std::span<const DocumentTrack> tracks,
                          DocumentWriter& documents, Datum datum, RunHost* host,
                          std::span<const DocumentTrack> pageTracks)
{
    auto staged = stageChosenDocuments(choice, tracks, documents, datum, pageTracks);
    commitChosenDocuments(staged, host);
}

bool mapPageApart(const DocumentChoice& choice, Datum datum)
{
    // True only when both hold. Under WGS-84 the page can use the same tracks as the other
    // documents, and without HTML there is no page to build.
    return datum != Datum::wgs84 && std::ranges::find(choice.formats, DocumentFormat::html) != choice.formats.end();
}

std::optional<DocumentTrack> pageTrackOfDocument(const DocumentChoice& choice, const TrackSlot& track,
                                                 const TrackCleaning& cleaning, Datum datum,
                                                 const Wgs84Conversion& convertInWgs84, PointTable& table,
                                                 CleanTrack& clean)
{
    if (!mapPageApart(choice, datum)) return std::nullopt;
    // The second conversion goes into the caller's table, apart from the table the other documents
    // were formed from.
    convertInWgs84(table);
    // With no cleaning asked for, the page uses the converted points as they are; otherwise it is
    // cleaned the same way as the other documents.
    if (!cleaning.any()) return trackOfDocument(choice, track.number, table);
    clean = cleanedTrack(table, track, cleaning);
    return trackOfDocument(choice, track.number, clean);
}

StagedChoice stageTrackDocuments(const DocumentChoice& choice, const DocumentTrack& only, const TrackSlot& track,
                                 const TrackCleaning& cleaning, DocumentWriter& documents, Datum datum,
                                 const Wgs84Conversion& convertInWgs84)
{
    // The page track is built from these two, which stay in scope until staging has formed every
    // document.
    PointTable table;
    CleanTrack clean;
    const auto page = pageTrackOfDocument(choice, track, cleaning, datum, convertInWgs84, table, clean);
    // With no page track, an empty span is passed, so the HTML document is formed from `only` in
    // `datum` like the other formats.
    return stageChosenDocuments(choice, {&only, 1}, documents, datum,
                                page ? std::span<const DocumentTrack>(&*page, 1) : std::span<const DocumentTrack>{});
}

DocumentTrack trackOfDocument(const DocumentChoice& choice, std::size_t track, const PointTable& table)
{
    return {track, pathText(choice.name), table.points(), std::nullopt};
}

DocumentTrack trackOfDocument(const DocumentChoice& choice, std::size_t track, const CleanTrack& clean)
{
    // Unlike the table form, this keeps the part starts and the split flag, so the documents
    // follow the cleaned track's parts.
    return {track, pathText(choice.name), clean.points, std::nullopt, clean.partStarts, clean.split};
}

CleanTrack cleanedTrack(const PointTable& table, const TrackSlot& track, const TrackCleaning& cleaning,
                        std::vector<CleaningEffect>* effects)
{
    return cleanTrack(table.points(), track.pointsPastEnd, cleaning, effects);
}

void exportCleanTrack(RunHost& host, const PointTable& table, const TrackSlot& track, const TrackCleaning& cleaning,
                      DocumentWriter& documents, Datum datum, const Wgs84Conversion& convertInWgs84)
{
    // The quick path: nothing to clean and no separate map page, so no second conversion is
    // needed.
    if (!cleaning.any() && datum == Datum::wgs84) return ExportTrackKml(host, table, track.number, documents, datum);
    std::optional<CleanTrack> clean;
    if (cleaning.any()) {
        clean = cleanedTrack(table, track, cleaning);
        // An emptied track is reported before any name is asked for, so the user is never asked to
        // name a document that will not be written.
        if (clean->points.empty()) return host.trackLeftEmpty(track.number);
    }
    const auto choice = host.chooseDocumentName(track.number);
    if (!choice) return;
    const DocumentTrack only =
        clean ? trackOfDocument(*choice, track.number, *clean) : trackOfDocument(*choice, track.number, table);
    auto staged = stageTrackDocuments(*choice, only, track, cleaning, documents, datum, convertInWgs84);
    commitChosenDocuments(staged, &host);
}

bool plainKml(const DocumentChoice& choice)
{
    // Exactly one format, KML, with neither a colour nor a width set in the style.
    return choice.formats.size() == 1 && choice.formats.front() == DocumentFormat::kml && !choice.style.color &&
           !choice.style.width;
}

void ExportTrackKml(RunHost& host, const PointTable& table, std::size_t track, DocumentWriter& documents, Datum datum)
{
    const auto choice = host.chooseDocumentName(track);
    if (!choice) return;
    const DocumentTrack only = trackOfDocument(*choice, track, table);
    writeChosenDocuments(*choice, {&only, 1}, documents, datum, &host);
}

void tellPointsOutsideChina(RunHost& host, std::size_t track, unsigned points)
{
    // A count of zero tells the host nothing.
    if (points > 0) host.pointsOutsideChina(track, points);
}

namespace {

// The first track whose count word reaches the end of the file, where a run ends.
std::uint64_t firstTrackPastEnd(const FileImage& image)
{
    // This is the end offset of track 1's count word. A file no longer than this reaches no track
    // at all, so 1 is returned.
    constexpr std::uint64_t kFirstCountWordEnd = track_file::kSlotOffset(1) + 4;
    if (image.size() <= kFirstCountWordEnd) return 1;
    const std::uint64_t beyond = image.size() - kFirstCountWordEnd;
    // This is a ceiling division by the slot size. With `beyond` anywhere from 1 to kSlotSize the
    // result is 2, and at kSlotSize + 1 it is 3. A count word that ends exactly at the file's end
    // still counts as past the end.
    return 1 + (beyond + track_file::kSlotSize - 1) / track_file::kSlotSize;
}

}  // namespace

std::optional<TrackRange> tracksPastEnd(const FileImage& image, std::int32_t trackCount)
{
    const std::uint64_t first = firstTrackPastEnd(image);
    // A track count below 1, or one the run reaches in full, gives no range; otherwise the range
    // runs from the first unreached track to the track count.
    if (trackCount < 1 || first > static_cast<std::uint64_t>(trackCount)) return std::nullopt;
    return TrackRange{static_cast<std::size_t>(first), static_cast<std::size_t>(trackCount)};
}

std::vector<TrackSlot> nonEmptyTracks(const FileImage& image, std::int32_t trackCount)
{
    std::vector<TrackSlot> tracks;
    // A slot whose count word reaches the end of the file ends the run.
    const auto reached = std::min<std::int64_t>(trackCount, static_cast<std::int64_t>(firstTrackPastEnd(image)) - 1);
    for (std::int64_t track = 1; track <= reached; ++track) {
        const std::uint64_t slot = track_file::kSlotOffset(static_cast<std::uint64_t>(track));
        // The count word's upper half is ignored.
        const auto points = static_cast<unsigned>(image.wordAt(slot) & track_file::kMostPoints);
        if (points == 0) continue;
        const std::uint64_t firstPoint = slot + 4 + track_file::kTrackHeaderSize;
        // `whole` is the number of complete 8-byte points between the first point and the file's
        // end. For example, 10 points with 50 bytes left gives `whole` 6, so 4 points are marked
        // as past the end.
        const std::uint64_t whole = firstPoint < image.size() ? (image.size() - firstPoint) / 8 : 0;
        tracks.push_back({static_cast<std::size_t>(track), points, firstPoint,
                          whole < points ? static_cast<unsigned>(points - whole) : 0u});
    }
    return tracks;
}

void convertOpenedFile(RunHost& host, const OpenedTrackFile& opened, PointTable& table, DocumentWriter& documents)
{
    // The table is cleared once per file. Each track then adds its own rows, and one converter is
    // shared by all the tracks.
    table.reset();
    CoordinateConverter converter;
    const TrackCleaning cleaning = host.cleaning();
    for (const auto& track : opened.tracks) {
        announceTrack(host, track);
        // The main conversion uses the file's datum, and its count of unshifted positions is what
        // the host is told of.
        tellPointsOutsideChina(host, track.number,
                               convertTrack(opened.image, track, table, converter, host, opened.datum));
        // The lambda is called only if a separate map page is needed. It converts the same slot
        // again, in WGS-84, into the page table it is given.
        exportCleanTrack(host, table, track, cleaning, documents, opened.datum, [&](PointTable& page) {
            convertTrack(opened.image, track, page, converter, host, Datum::wgs84);
        });
    }
}

void announceTrack(RunHost& host, const TrackSlot& track)
{
    host.appendLog(pointCountLine(track.number, track.points));
    if (track.pointsPastEnd > 0) host.pointsPastEnd(track.number, track.pointsPastEnd);
}

std::optional<OpenedTrackFile> openTrackFile(RunHost& host)
{
    const auto file = host.chooseTrackFile();
    if (!file) return std::nullopt;
    FileImage image = host.loadTrackFile(*file);
    const Datum datum = host.datum();
    host.clearLog();
    const auto trackCount = trackCountOf(image);
    host.appendLog(trackCountLine(trackCount));
    // The unreached tracks are reported after the track count line and before any track is
    // announced.
    if (const auto past = tracksPastEnd(image, trackCount)) host.tracksPastEnd(*past);
    auto tracks = nonEmptyTracks(image, trackCount);
    return OpenedTrackFile{std::move(image), std::move(tracks), datum};
}

unsigned convertTrack(const FileImage& image, const TrackSlot& track, PointTable& table, CoordinateConverter& converter,
                      RunHost& host, Datum datum)
{
    return convertTrackWith(image, track, table, datum, [&](RawCoordinate raw, std::string_view axis) {
        // The corrections and the decimal separator are asked of the host afresh for each
        // coordinate.
        return converter.degrees(raw, axis, host.corrections(), host.decimalSeparator());
    });
}

TrackCorrections trackCorrections(const Corrections& corrections, char separator)
{
    const float ns = correctionDegrees(corrections.ns, separator);
    return {ns, correctionDegrees(corrections.we, separator)};
}

unsigned convertTrack(const FileImage& image, const TrackSlot& track, PointTable& table, const Corrections& corrections,
                      char separator, Datum datum)
{
    const auto [ns, we] = trackCorrections(corrections, separator);
    // Both corrections are captured as plain floats, so nothing is asked of a host while the
    // points are converted.
    return convertTrackWith(image, track, table, datum, [ns = ns, we = we](RawCoordinate raw, std::string_view axis) {
        return coordinateDegrees(raw, axis, ns, we);
    });
}

}  // namespace kld2kml
