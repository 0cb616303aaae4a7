#include "conversion_run.h"

#include "kml_document.h"
#include "track_file.h"

#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <optional>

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

void convertTrack(const FileImage& image, const TrackSlot& track, PointTable& table, CoordinateConverter& converter,
                  RunHost& host)
{
    convertTrackWith(image, track, table, [&](RawCoordinate raw, std::string_view axis) {
        return converter.degrees(raw, axis, host.corrections(), host.decimalSeparator());
    });
}

void convertTrack(const FileImage& image, const TrackSlot& track, PointTable& table, const Corrections& corrections,
                  char separator)
{
    // Both are worked out, N,S first, as at every coordinate.
    const float ns = correctionDegrees(corrections.ns, separator);
    const float we = correctionDegrees(corrections.we, separator);
    convertTrackWith(image, track, table,
                     [ns, we](RawCoordinate raw, std::string_view axis) { return coordinateDegrees(raw, axis, ns, we); });
}

void runConversion(RunHost& host, PointTable& table, DocumentWriter& documents)
{
    const auto opened = openTrackFile(host);
    if (!opened) return;
    const FileImage& image = opened->image;
    table.reset();
    CoordinateConverter converter;
    for (const auto& track : opened->tracks) {
        announceTrack(host, track);
        convertTrack(image, track, table, converter, host);
        ExportTrackKml(host, table, table.rowCount() - track.points, table.rowCount() - 1, track.number, documents);
    }
}

namespace {

// What a worker needs for a track besides the file: a table and a document,
// whose room is kept from one track to the next.
struct Scratch {
    PointTable table;
    std::string document;
};

// The scratches of a run: as many as there are tracks being made at once.
class ScratchPool {
public:
    class Lease {
    public:
        Lease(ScratchPool& pool, std::unique_ptr<Scratch> scratch) : pool_(pool), scratch_(std::move(scratch)) {}
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        ~Lease() { pool_.giveBack(std::move(scratch_)); }
        Scratch& operator*() const { return *scratch_; }
        Scratch* operator->() const { return scratch_.get(); }

    private:
        ScratchPool& pool_;
        std::unique_ptr<Scratch> scratch_;
    };

    Lease lease()
    {
        const std::lock_guard lock(mutex_);
        if (free_.empty()) return Lease(*this, std::make_unique<Scratch>());
        auto scratch = std::move(free_.back());
        free_.pop_back();
        return Lease(*this, std::move(scratch));
    }

private:
    void giveBack(std::unique_ptr<Scratch> scratch)
    {
        const std::lock_guard lock(mutex_);
        free_.push_back(std::move(scratch));
    }

    std::mutex mutex_;
    std::vector<std::unique_ptr<Scratch>> free_;
};

// A track handed to the workers: where its document goes (none when the host
// declined), the corrections it is made with, and its staged document to come.
struct Handed {
    std::optional<DocumentPlace> place;
    Corrections corrections;
    char separator;
    std::future<std::unique_ptr<StagedDocument>> staged;
};

// Drops the staged documents of tracks handed over, once their workers are done.
void letGo(std::deque<Handed>& handed)
{
    for (auto& track : handed) {
        if (!track.staged.valid()) continue;
        try {
            track.staged.get();
        } catch (...) {
            // A track let go has nothing to say.
        }
    }
    handed.clear();
}

}  // namespace

void runConversion(RunHost& host, DocumentWriter& documents, TrackWorkers& workers)
{
    const auto opened = openTrackFile(host);
    if (!opened) return;
    const FileImage& image = opened->image;
    const std::vector<TrackSlot>& tracks = opened->tracks;
    ScratchPool scratches;

    std::deque<Handed> handed;
    // The workers read the image and the scratches: whatever ends this run
    // waits for them first.
    struct WaitForWorkers {
        std::deque<Handed>& handed;
        ~WaitForWorkers()
        {
            for (auto& track : handed)
                if (track.staged.valid()) track.staged.wait();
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
        Handed item;
        if (const auto chosen = host.chooseDocumentName(track.number)) item.place = documentPlace(*chosen);
        item.corrections = host.corrections();
        item.separator = host.decimalSeparator();
        if (item.place) {
            item.staged = workers.submit([&image, &scratches, &documents, track, corrections = item.corrections,
                                          separator = item.separator, place = *item.place] {
                const auto scratch = scratches.lease();
                scratch->table.reset();
                convertTrack(image, track, scratch->table, corrections, separator);
                formKmlDocument(scratch->document, place.nameLine, scratch->table, 1, track.points);
                return documents.stage(place.file, scratch->document);
            });
        }
        handed.push_back(std::move(item));
    };
    for (std::size_t current = 0; current < tracks.size(); ++current) {
        while (next < tracks.size() && roomFor(tracks[next])) handOver();
        const TrackSlot& track = tracks[current];
        announceTrack(host, track);
        Handed item = std::move(handed.front());
        handed.pop_front();
        pointsInFlight -= track.points;
        if (!item.place) continue;
        try {
            item.staged.get()->commit();
        } catch (...) {
            // Made again alone, as the plain run makes it, once the tracks
            // after it are let go: they may hold the room it needed.
            letGo(handed);
            pointsInFlight = 0;
            next = current + 1;
            PointTable table;
            convertTrack(image, track, table, item.corrections, item.separator);
            documents.write(item.place->file, kmlDocument(item.place->nameLine, table, 1, track.points));
        }
    }
}

void runConversion(RunHost& host, PointTable& table)
{
    DiskDocuments disk;
    runConversion(host, table, disk);
}

}  // namespace kld2kml
