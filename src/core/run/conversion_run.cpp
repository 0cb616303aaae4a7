#include "run/conversion_run.h"

#include <optional>
#include <string>
#include <vector>

#include "formats/line_style.h"
#include "text/path_text.h"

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

void runConversionToOneDocument(RunHost& host, DocumentWriter& documents)
{
    const auto opened = openTrackFile(host);
    if (!opened) return;
    if (opened->tracks.empty()) return;
    const auto choice = host.chooseFileDocumentName();
    // Every track's points are kept until the document is written.
    std::vector<PointTable> tables(opened->tracks.size());
    CoordinateConverter converter;
    for (std::size_t i = 0; i < opened->tracks.size(); ++i) {
        announceTrack(host, opened->tracks[i]);
        convertTrack(opened->image, opened->tracks[i], tables[i], converter, host);
    }
    if (!choice) return;
    std::vector<DocumentTrack> tracks;
    for (std::size_t i = 0; i < tables.size(); ++i) {
        const std::size_t number = opened->tracks[i].number;
        tracks.push_back({number, pathText(trackDocumentName(choice->name, number)), tables[i].points(),
                          choice->palette ? std::optional<std::string>(trackPalette(i)) : std::nullopt});
    }
    writeChosenDocuments(*choice, tracks, documents, &host);
}

void runConversion(RunHost& host, PointTable& table)
{
    DiskDocuments disk;
    runConversion(host, table, disk);
}

}  // namespace kld2kml
