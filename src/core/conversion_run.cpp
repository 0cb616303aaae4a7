#include "conversion_run.h"

#include "kml_document.h"
#include "track_file.h"

namespace kld2kml {

std::string trackCountLine(std::int32_t trackCount)
{
    return "轨迹个数：" + std::to_string(trackCount);
}

std::string pointCountLine(std::size_t track, unsigned points)
{
    return std::to_string(track) + "号轨迹点数：" + std::to_string(points);
}

void ExportTrackKml(RunHost& host, const PointTable& table, std::size_t first, std::size_t last, std::size_t track)
{
    if (const auto chosen = host.chooseDocumentName(track)) writeTrackDocument(*chosen, table, first, last);
}

void runConversion(RunHost& host, PointTable& table)
{
    const auto file = host.chooseTrackFile();
    if (!file) return;
    FileImage image = FileImage::load(*file);
    host.clearLog();

    // A file too short for the track count reads its missing bytes as zero.
    image.seek(track_file::kTrackCountOffset);
    const auto trackCount = static_cast<std::int32_t>(image.readWord());
    image.seek(track_file::kHeaderSize);
    table.reset();
    host.appendLog(trackCountLine(trackCount));

    CoordinateConverter converter;
    for (std::int64_t track = 1; track <= trackCount; ++track) {
        image.seek(track_file::kSlotOffset(static_cast<std::uint64_t>(track)));
        // The count word's upper half is ignored.
        const unsigned points = image.readWord() & 0xFFFFu;
        // A slot whose count word reaches the end of the file ends the run.
        if (image.atEnd()) return;
        if (points == 0) continue;
        host.appendLog(pointCountLine(static_cast<std::size_t>(track), points));
        image.seek(image.position() + track_file::kTrackHeaderSize);

        // Points are read on from the slot's point area with no check against
        // its room for 1000: a larger count reads into the bytes that follow.
        const std::uint64_t pointsStart = image.position();
        const std::uint64_t whole = pointsStart < image.size() ? (image.size() - pointsStart) / 8 : 0;
        if (whole < points) host.pointsPastEnd(static_cast<std::size_t>(track), static_cast<unsigned>(points - whole));
        const std::size_t firstRow = table.rowCount();
        for (unsigned i = 0; i < points; ++i) {
            const auto longitude = static_cast<RawCoordinate>(image.readWord());
            const float lon = converter.degrees(longitude, "E", host.corrections(), host.decimalSeparator());
            const auto latitude = static_cast<RawCoordinate>(image.readWord());
            const float lat = converter.degrees(latitude, "N", host.corrections(), host.decimalSeparator());
            table.append({lon, lat});
        }
        ExportTrackKml(host, table, firstRow, table.rowCount() - 1, static_cast<std::size_t>(track));
    }
}

}  // namespace kld2kml
