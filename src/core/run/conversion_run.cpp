#include "run/conversion_run.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "formats/line_style.h"
#include "text/path_text.h"

#include "formats/csv_document.h"
#include "formats/kml_document.h"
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

// Whether every format chosen is one whose text is formed as it goes, with
// nothing it writes first depending on the points after.
bool formedAsItGoes(const DocumentChoice& choice)
{
    return std::all_of(choice.formats.begin(), choice.formats.end(), [](DocumentFormat format) {
        return format == DocumentFormat::kml || format == DocumentFormat::csv;
    });
}

// Calls `chunk(first, table)` for each run of up to kChunkPoints of the
// track's points, converted into `table` in the file's datum; `first` counts
// from 0. The number of positions left as they are.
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

// Forms one document of all the tracks in `format`, from the file's points,
// and writes it into `document` a few MiB at a time.
void formInChunks(DocumentFormat format, const DocumentChoice& choice, const OpenedTrackFile& opened,
                  std::span<const DocumentTrack> tracks, RunHost& host, StagedDocument& document)
{
    std::string text;
    const auto writeWhenFull = [&] {
        if (text.size() < kTextPerWrite) return;
        document.append(text);
        text.clear();
    };
    PointTable table;
    CoordinateConverter converter;
    const bool kml = format == DocumentFormat::kml;
    if (kml)
        appendKmlHead(text, pathText(choice.name), tracks, choice.style, opened.datum);
    else
        appendCsvHead(text);
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        if (kml) appendKmlTrackHead(text, tracks, i);
        convertInChunks(opened, opened.tracks[i], table, converter, host, [&](unsigned first, const PointTable& chunk) {
            if (kml)
                appendPointLines(text, chunk.points());
            else
                appendCsvRows(text, tracks[i].number, std::size_t{first} + 1, chunk.points());
            writeWhenFull();
        });
        if (kml) appendKmlTrackTail(text, tracks);
    }
    if (kml) appendKmlTail(text, tracks);
    document.append(text);
}

}  // namespace

void runConversionToOneDocument(RunHost& host, DocumentWriter& documents)
{
    const auto opened = openTrackFile(host);
    if (!opened) return;
    if (opened->tracks.empty()) return;
    const auto choice = host.chooseFileDocumentName();
    if (!choice || formedAsItGoes(*choice)) {
        // Every track is converted and logged first, as the whole document's
        // run does, its points let go chunk by chunk; the document is formed
        // from the file again after.
        PointTable table;
        CoordinateConverter converter;
        for (const auto& track : opened->tracks) {
            announceTrack(host, track);
            tellPointsOutsideChina(host, track.number,
                                   convertInChunks(*opened, track, table, converter, host,
                                                   [](unsigned, const PointTable&) {}));
        }
        if (!choice) return;
        std::vector<DocumentTrack> tracks;
        for (std::size_t i = 0; i < opened->tracks.size(); ++i) {
            const std::size_t number = opened->tracks[i].number;
            tracks.push_back({number,
                              pathText(trackDocumentName(choice->name, number)),
                              {},
                              choice->palette ? std::optional<std::string>(trackPalette(i)) : std::nullopt});
        }
        StagedChoice staged;
        for (const auto format : choice->formats) {
            auto document = documents.stage(documentFileName(choice->name, format));
            formInChunks(format, *choice, *opened, tracks, host, *document);
            staged.documents.push_back(std::move(document));
        }
        commitChosenDocuments(staged, &host);
        return;
    }
    // Every track's points are kept until the document is written.
    std::vector<PointTable> tables(opened->tracks.size());
    CoordinateConverter converter;
    for (std::size_t i = 0; i < opened->tracks.size(); ++i) {
        announceTrack(host, opened->tracks[i]);
        tellPointsOutsideChina(host, opened->tracks[i].number,
                               convertTrack(opened->image, opened->tracks[i], tables[i], converter, host,
                                            opened->datum));
    }
    if (!choice) return;
    std::vector<DocumentTrack> tracks;
    for (std::size_t i = 0; i < tables.size(); ++i) {
        const std::size_t number = opened->tracks[i].number;
        tracks.push_back({number, pathText(trackDocumentName(choice->name, number)), tables[i].points(),
                          choice->palette ? std::optional<std::string>(trackPalette(i)) : std::nullopt});
    }
    writeChosenDocuments(*choice, tracks, documents, opened->datum, &host);
}

void runConversion(RunHost& host, PointTable& table)
{
    DiskDocuments disk;
    runConversion(host, table, disk);
}

}  // namespace kld2kml
