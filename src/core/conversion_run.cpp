#include "conversion_run.h"

#include "kml_document.h"
#include "track_file.h"

#include <deque>
#include <optional>
#include <future>

namespace kld2kml {

std::string trackCountLine(std::int32_t trackCount)
{
    return "轨迹个数：" + std::to_string(trackCount);
}

std::string pointCountLine(std::size_t track, unsigned points)
{
    return std::to_string(track) + "号轨迹点数：" + std::to_string(points);
}

void ExportTrackKml(RunHost& host, const PointTable& table, std::size_t first, std::size_t last, std::size_t track,
                    DocumentWriter& documents)
{
    if (const auto chosen = host.chooseDocumentName(track)) writeTrackDocument(*chosen, table, first, last, documents);
}

std::int32_t trackCountOf(const FileImage& image)
{
    return static_cast<std::int32_t>(image.wordAt(track_file::kTrackCountOffset));
}

std::vector<TrackSlot> nonEmptyTracks(const FileImage& image, std::int32_t trackCount)
{
    std::vector<TrackSlot> tracks;
    for (std::int64_t track = 1; track <= trackCount; ++track) {
        const std::uint64_t slot = track_file::kSlotOffset(static_cast<std::uint64_t>(track));
        // A slot whose count word reaches the end of the file ends the run.
        if (slot + 4 >= image.size()) break;
        // The count word's upper half is ignored.
        const unsigned points = image.wordAt(slot) & 0xFFFFu;
        if (points == 0) continue;
        const std::uint64_t firstPoint = slot + 4 + track_file::kTrackHeaderSize;
        const std::uint64_t whole = firstPoint < image.size() ? (image.size() - firstPoint) / 8 : 0;
        tracks.push_back({static_cast<std::size_t>(track), points, firstPoint,
                          whole < points ? static_cast<unsigned>(points - whole) : 0u});
    }
    return tracks;
}

namespace {

// What the log says of a track before it is converted.
void announceTrack(RunHost& host, const TrackSlot& track)
{
    host.appendLog(pointCountLine(track.number, track.points));
    if (track.pointsPastEnd > 0) host.pointsPastEnd(track.number, track.pointsPastEnd);
}

// How every run begins: the track file asked for and loaded whole before the
// log is cleared (a file that cannot be read leaves the log as it was), then
// the track count logged. Nothing when the user cancels.
struct Opened {
    FileImage image;
    std::vector<TrackSlot> tracks;
};
std::optional<Opened> openTrackFile(RunHost& host)
{
    const auto file = host.chooseTrackFile();
    if (!file) return std::nullopt;
    FileImage image = FileImage::load(*file);
    host.clearLog();
    const auto trackCount = trackCountOf(image);
    host.appendLog(trackCountLine(trackCount));
    auto tracks = nonEmptyTracks(image, trackCount);
    return Opened{std::move(image), std::move(tracks)};
}

}  // namespace

void runConversion(RunHost& host, PointTable& table, DocumentWriter& documents)
{
    const auto opened = openTrackFile(host);
    if (!opened) return;
    const FileImage& image = opened->image;
    table.reset();
    CoordinateConverter converter;
    for (const auto& track : opened->tracks) {
        announceTrack(host, track);
        convertTrack(image, track, table, converter, [&]() -> const Corrections& { return host.corrections(); },
                     [&] { return host.decimalSeparator(); });
        ExportTrackKml(host, table, table.rowCount() - track.points, table.rowCount() - 1, track.number, documents);
    }
}

void runConversion(RunHost& host, DocumentWriter& documents, TrackWorkers& workers)
{
    const auto opened = openTrackFile(host);
    if (!opened) return;
    const FileImage& image = opened->image;
    const std::vector<TrackSlot>& tracks = opened->tracks;

    // A track handed to the workers: the file its document goes to (none when
    // the host declined), and the document to come.
    struct Handed {
        std::optional<std::filesystem::path> file;
        std::future<std::string> document;
        unsigned points;
    };
    std::deque<Handed> handed;
    // The workers read the image: whatever ends this run waits for them first.
    struct WaitForWorkers {
        std::deque<Handed>& handed;
        ~WaitForWorkers()
        {
            for (auto& track : handed)
                if (track.document.valid()) track.document.wait();
        }
    } waitForWorkers{handed};

    std::size_t next = 0;
    // Tracks go to the workers a few ahead of the one being written, so that
    // no thread waits on another: at least one more than there are workers,
    // more while their points stay few (short tracks are quick to hand over
    // and their documents small), never past a bound on the points in flight.
    constexpr std::size_t kPointsInFlight = std::size_t{1} << 17;
    const std::size_t fewest = workers.size() + 1;
    const std::size_t most = 4 * workers.size() + 1;
    std::size_t pointsInFlight = 0;
    const auto roomFor = [&](const TrackSlot& track) {
        return handed.size() < fewest || (handed.size() < most && pointsInFlight + track.points <= kPointsInFlight);
    };
    const auto handOver = [&] {
        const TrackSlot& track = tracks[next++];
        pointsInFlight += track.points;
        Handed item{host.chooseDocumentName(track.number), {}, track.points};
        if (item.file) {
            auto [file, nameLine] = documentPlace(*item.file);
            item.file = std::move(file);
            item.document = workers.submit([&image, track, corrections = host.corrections(),
                                            separator = host.decimalSeparator(), nameLine = std::move(nameLine)] {
                PointTable table;
                CoordinateConverter converter;
                convertTrack(image, track, table, converter, [&]() -> const Corrections& { return corrections; },
                             [&] { return separator; });
                return kmlDocument(nameLine, table, 1, track.points);
            });
        }
        handed.push_back(std::move(item));
    };
    for (const auto& track : tracks) {
        while (next < tracks.size() && roomFor(tracks[next])) handOver();
        announceTrack(host, track);
        Handed& item = handed.front();
        if (item.file) documents.write(*item.file, item.document.get());
        pointsInFlight -= item.points;
        handed.pop_front();
    }
}

void runConversion(RunHost& host, PointTable& table)
{
    DiskDocuments disk;
    runConversion(host, table, disk);
}

}  // namespace kld2kml
