// The command line's run: documents made on the workers, written by this thread in the plain run's order.

#include "run/conversion_run.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <optional>

#include "run/run_steps.h"
#include "run/track_workers.h"

namespace kld2kml {
namespace {

// What a worker needs for a piece of a track besides the file: a table and a
// text, whose room is kept from one piece to the next.
struct Scratch {
    PointTable table;
    std::string text;
};

// The scratches of a run: as many as there are pieces being made at once.
class ScratchPool {
public:
    class Lease {
    public:
        Lease(ScratchPool& pool, std::unique_ptr<Scratch> scratch) : pool_(&pool), scratch_(std::move(scratch)) {}
        Lease(Lease&&) noexcept = default;
        Lease& operator=(Lease&&) = delete;
        ~Lease()
        {
            if (scratch_) pool_->giveBack(std::move(scratch_));
        }
        Scratch& operator*() const { return *scratch_; }
        Scratch* operator->() const { return scratch_.get(); }

    private:
        ScratchPool* pool_;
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

// What every piece of one track's document is made with.
struct TrackWork {
    const FileImage& image;
    ScratchPool& scratches;
    Corrections corrections;
    char separator;
    Datum datum;
};

// A long track's points go in pieces, which idle workers form side by side
// with the track's own.
constexpr unsigned kPiecePoints = 16384;

// A piece of a track, formed by whichever worker takes it first: the track's
// own, or one with nothing else to do.
struct Piece {
    TrackSlot points;
    bool last = false;  // the document's tail follows its lines
    std::atomic<bool> taken{false};
    std::promise<void> formed;
    std::future<void> ready = formed.get_future();  // while another worker forms it
    std::optional<ScratchPool::Lease> lines;        // its lines, when formed ahead of their turn
    unsigned outside = 0;                           // its positions left as they are, once formed

    // Takes the piece on the track's own worker, so that nobody else forms
    // it and nothing waits for it; false when another worker took it first.
    bool takeHere()
    {
        if (taken.exchange(true)) return false;
        ready = {};
        return true;
    }
};

// Converts a piece's points into the scratch's table and adds their lines
// (and the tail, after the last piece) to its text.
void formPiece(const TrackWork& work, Piece& piece, Scratch& scratch)
{
    scratch.table.reset();
    piece.outside = convertTrack(work.image, piece.points, scratch.table, work.corrections, work.separator, work.datum);
    appendPointLines(scratch.text, scratch.table, 1, piece.points.points);
    if (piece.last) appendDocumentTail(scratch.text);
}

// Forms a piece in a scratch of its own, for its lines to wait for their turn.
ScratchPool::Lease formApart(const TrackWork& work, Piece& piece)
{
    auto lines = work.scratches.lease();
    lines->text.clear();
    formPiece(work, piece, *lines);
    return lines;
}

// A track's points in pieces of kPiecePoints, the last one ending the document.
std::shared_ptr<std::vector<Piece>> slicePieces(const TrackSlot& track)
{
    const unsigned count = (track.points + kPiecePoints - 1) / kPiecePoints;
    auto pieces = std::make_shared<std::vector<Piece>>(count);
    for (unsigned i = 0; i < count; ++i) {
        const unsigned first = i * kPiecePoints;
        (*pieces)[i].points = trackPart(track, first, std::min(kPiecePoints, track.points - first));
        (*pieces)[i].last = i + 1 == count;
    }
    return pieces;
}

// The first piece, formed here after the document's head before any is
// offered: corrections that fail, fail here.
void formFirstPiece(const TrackWork& work, Piece& first, const DocumentPlace& place, Scratch& mine)
{
    first.takeHere();
    mine.text.clear();
    appendDocumentHead(mine.text, place.nameLine, work.datum);
    formPiece(work, first, mine);
}

// Offers the pieces after the first to the workers: one that takes a piece
// before the track's own worker comes to it forms it apart.
void offerPieces(const TrackWork& work, const std::shared_ptr<std::vector<Piece>>& pieces, TrackWorkers& workers)
{
    const auto count = static_cast<unsigned>(pieces->size());
    for (unsigned i = 1; i < count; ++i) {
        workers.submit([pieces, i, work] {
            Piece& piece = (*pieces)[i];
            if (piece.taken.exchange(true)) return;
            try {
                piece.lines.emplace(formApart(work, piece));
                piece.formed.set_value();
            } catch (...) {
                piece.formed.set_exception(std::current_exception());
            }
        });
    }
}

// Held while a track's pieces are on offer: however the document's making
// ends, no piece is taken from then on, and those being formed elsewhere are
// waited for, since they use the file and the scratches.
class SettlePieces {
public:
    explicit SettlePieces(std::vector<Piece>& pieces) : pieces_(pieces) {}
    SettlePieces(const SettlePieces&) = delete;
    SettlePieces& operator=(const SettlePieces&) = delete;
    ~SettlePieces()
    {
        for (auto& piece : pieces_) {
            if (piece.takeHere()) continue;
            if (piece.ready.valid()) piece.ready.wait();
            piece.lines.reset();
        }
    }

private:
    std::vector<Piece>& pieces_;
};

// Adds the pieces after the first to the document, in order. While the next
// is still being formed elsewhere, this worker forms the last piece nobody
// has taken yet, rather than wait.
void appendInOrder(const TrackWork& work, std::vector<Piece>& pieces, Scratch& mine, StagedDocument& document)
{
    const auto formedElsewhereAndPending = [](Piece& piece) {
        return piece.ready.valid() && piece.ready.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
    };
    const auto count = static_cast<unsigned>(pieces.size());
    std::size_t untaken = count;  // the pieces from here on are taken
    for (unsigned i = 1; i < count; ++i) {
        Piece& piece = pieces[i];
        if (piece.takeHere()) {
            mine.text.clear();
            formPiece(work, piece, mine);
            document.append(mine.text);
            continue;
        }
        while (formedElsewhereAndPending(piece) && untaken > i + 1) {
            Piece& later = pieces[--untaken];
            if (later.takeHere()) later.lines.emplace(formApart(work, later));
        }
        if (piece.ready.valid()) piece.ready.get();
        document.append(piece.lines.value()->text);
        piece.lines.reset();
    }
}

// Makes the document of one track: converts its points, forms its text and
// writes it, piece by piece, into a staged document. `outside` gets the
// number of its positions left as they are.
std::unique_ptr<StagedDocument> makeDocument(const TrackWork& work, const TrackSlot& track, const DocumentPlace& place,
                                             DocumentWriter& documents, TrackWorkers& workers, unsigned& outside)
{
    const auto pieces = slicePieces(track);
    const auto own = work.scratches.lease();
    Scratch& mine = *own;
    formFirstPiece(work, pieces->front(), place, mine);
    offerPieces(work, pieces, workers);
    const SettlePieces settle(*pieces);

    auto document = documents.stage(place.file);
    document->append(mine.text);
    appendInOrder(work, *pieces, mine, *document);
    // Every piece is formed by now, each one's count read where it was
    // formed or after its forming was waited for.
    outside = 0;
    for (const auto& piece : *pieces) outside += piece.outside;
    return document;
}

// A track as it is handed to the workers: where its document goes (none when
// the host declined), and the corrections it is made with.
struct TrackOrder {
    const TrackSlot* track;
    std::optional<DocumentChoice> choice;
    Corrections corrections;
    char separator;
    Datum datum;
    const TrackCleaning* cleaning;  // the run's
};

// A track's documents staged from its converted points, cleaned as the run
// asks: none, and the track told as left empty, when no point is left.
// A map page under a datum other than WGS-84 is formed from the track
// converted again from `image` in WGS-84.
StagedChoice stageTrack(const TrackOrder& order, const FileImage& image, const PointTable& table,
                        DocumentWriter& documents)
{
    const auto convertInWgs84 = [&](PointTable& page) {
        convertTrack(image, *order.track, page, order.corrections, order.separator, Datum::wgs84);
    };
    if (!order.cleaning->any()) {
        const DocumentTrack only = trackOfDocument(*order.choice, order.track->number, table);
        return stageTrackDocuments(*order.choice, only, *order.track, *order.cleaning, documents, order.datum,
                                   convertInWgs84);
    }
    const CleanTrack clean = cleanedTrack(table, *order.track, *order.cleaning);
    if (clean.points.empty()) {
        StagedChoice none;
        none.leftEmpty = true;
        return none;
    }
    const DocumentTrack only = trackOfDocument(*order.choice, order.track->number, clean);
    return stageTrackDocuments(*order.choice, only, *order.track, *order.cleaning, documents, order.datum,
                               convertInWgs84);
}

// A track's documents, staged: one per format chosen, none for a declined track.
using StagedDocuments = StagedChoice;

// What a job made of its tracks' orders: the staged documents of each up to
// the first that failed, with the number of each one's positions left as
// they are, and that failure.
struct Made {
    std::vector<StagedDocuments> documents;
    std::vector<unsigned> outside;
    std::exception_ptr failure;
};

// Tracks handed to the workers as one job: short tracks go several to a job,
// so that handing them over costs little beside making them.
struct Batch {
    std::size_t first = 0;  // the index of its first track in the run
    std::vector<TrackOrder> orders;
    std::size_t points = 0;
    std::size_t bytes = 0;  // the most its documents hold before they are committed
    std::future<Made> future;
    std::optional<Made> made;
    Made& result()
    {
        if (!made) made = future.get();
        return *made;
    }
};

// Drops the staged documents of the batches handed over, here and now, once
// their workers are done.
void letGo(std::deque<Batch>& handed)
{
    for (auto& batch : handed) {
        try {
            if (batch.future.valid()) batch.result();
        } catch (...) {
            // A batch let go has nothing to say.
        }
    }
    handed.clear();
}

// Batches go to the workers a few ahead of the one being written, so that
// no thread waits on another: at least one more than there are workers,
// more while their points stay few, never past a bound on the points in
// flight. A batch gathers tracks up to a piece's worth of points, and no
// more than a few dozen: each staged document holds a file open.
constexpr std::size_t kPointsInFlight = std::size_t{1} << 17;
constexpr std::size_t kBatchTracks = 32;

// Any other choice: the track converted whole, then each of its documents formed and staged.
StagedDocuments stageWhole(const TrackOrder& order, const FileImage& image, DocumentWriter& documents,
                           unsigned& outside)
{
    PointTable table;
    outside = convertTrack(image, *order.track, table, order.corrections, order.separator, order.datum);
    return stageTrack(order, image, table, documents);
}

// The most bytes a batch's documents can hold before they are committed: a
// plain KML document its point lines' room, any other choice its table and a
// line of each format for each point (no format's line is longer), and each
// document its head and tail.
std::size_t bytesOf(const std::vector<TrackOrder>& orders)
{
    constexpr std::size_t kDocumentRoom = 1024, kLineRoom = 64;
    std::size_t bytes = 0;
    for (const auto& order : orders) {
        if (!order.choice) continue;
        const std::size_t points = order.track->points;
        if (plainKml(*order.choice) && !order.cleaning->any())
            bytes += kDocumentRoom + pointLinesRoom(points);
        else
            bytes += order.choice->formats.size() * (kDocumentRoom + points * kLineRoom) +
                     points * sizeof(PointTable::Point);
    }
    return bytes;
}

// Makes a batch's documents on a worker, up to the first track that fails.
Made makeBatch(const FileImage& image, ScratchPool& scratches, DocumentWriter& documents, TrackWorkers& workers,
               const std::vector<TrackOrder>& orders)
{
    Made made;
    try {
        for (const auto& order : orders) {
            unsigned outside = 0;
            if (!order.choice) {
                // A declined track is still converted, and corrections that
                // fail, fail there; only its document is not made. Its
                // positions are shifted only to be counted; with cleaning,
                // whether it is left with no point is told as the plain run
                // tells it, which asks no name for such a track.
                trackCorrections(order.corrections, order.separator);
                made.documents.emplace_back();
                if (order.datum != Datum::wgs84 || order.cleaning->any()) {
                    PointTable table;
                    outside = convertTrack(image, *order.track, table, order.corrections, order.separator, order.datum);
                    made.documents.back().leftEmpty = order.cleaning->any() &&
                                                      cleanedTrack(table, *order.track, *order.cleaning).points.empty();
                }
            } else if (plainKml(*order.choice) && !order.cleaning->any()) {
                StagedDocuments staged;
                staged.documents.push_back(
                    makeDocument(TrackWork{image, scratches, order.corrections, order.separator, order.datum},
                                 *order.track, documentPlace(order.choice->name), documents, workers, outside));
                made.documents.push_back(std::move(staged));
            } else {
                made.documents.push_back(stageWhole(order, image, documents, outside));
            }
            made.outside.push_back(outside);
        }
    } catch (...) {
        made.failure = std::current_exception();
    }
    return made;
}

// One run of a file's tracks: batches handed to the workers ahead, the
// tracks' log lines and documents taken from them in order.
class ParallelRun {
public:
    ParallelRun(RunHost& host, const OpenedTrackFile& opened, DocumentWriter& documents, TrackWorkers& workers)
        : host_(host), image_(opened.image), tracks_(opened.tracks), datum_(opened.datum), documents_(documents),
          workers_(workers), fewest_(workers.size() + 1), most_(4 * workers.size() + 1), cleaning_(host.cleaning())
    {
    }
    ParallelRun(const ParallelRun&) = delete;
    ParallelRun& operator=(const ParallelRun&) = delete;
    // The workers read the image and the scratches: whatever ends this run
    // waits for them first.
    ~ParallelRun()
    {
        for (auto& batch : handed_)
            if (batch.future.valid()) batch.future.wait();
    }

    void run()
    {
        for (std::size_t current = 0; current < tracks_.size(); ++current) {
            while (roomForMore()) handOver();
            finishTrack(current);
        }
    }

private:
    // Whether to hand a batch over now: the one gathered and kept back once
    // its documents' bytes fit beside those in flight (or none are), else a
    // new one while the workers have few, or while their points stay few.
    bool roomForMore() const
    {
        if (kept_) return handed_.empty() || bytesInFlight_ + kept_->bytes <= kDocumentBytesInFlight;
        return next_ < tracks_.size() &&
               (handed_.size() < fewest_ ||
                (handed_.size() < most_ && pointsInFlight_ + kPiecePoints <= kPointsInFlight));
    }

    // Gathers the next tracks into a batch, asking for their names and
    // corrections, and hands it to the workers; one whose documents' bytes
    // do not fit beside those in flight is kept back until they do, or
    // until it is the next to be committed, when it goes alone.
    void handOver()
    {
        if (!kept_) {
            Batch batch;
            batch.first = next_;
            while (next_ < tracks_.size() && batch.orders.size() < kBatchTracks &&
                   (batch.orders.empty() || batch.points + tracks_[next_].points <= kPiecePoints)) {
                const TrackSlot& track = tracks_[next_++];
                TrackOrder order{&track, std::nullopt, {}, 0, datum_, &cleaning_};
                order.choice = host_.chooseDocumentName(track.number);
                order.corrections = host_.corrections();
                order.separator = host_.decimalSeparator();
                batch.points += track.points;
                batch.orders.push_back(std::move(order));
            }
            batch.bytes = bytesOf(batch.orders);
            kept_ = std::move(batch);
            if (!roomForMore()) return;
        }
        Batch batch = std::move(*kept_);
        kept_.reset();
        pointsInFlight_ += batch.points;
        bytesInFlight_ += batch.bytes;
        batch.future = workers_.submit(
            [&image = image_, &scratches = scratches_, &documents = documents_, &workers = workers_,
             orders = batch.orders] { return makeBatch(image, scratches, documents, workers, orders); });
        handed_.push_back(std::move(batch));
    }

    // Logs a track and commits its document once its batch has made it.
    void finishTrack(std::size_t current)
    {
        Batch& batch = handed_.front();
        const std::size_t at = current - batch.first;
        announceTrack(host_, tracks_[current]);
        Made& made = batch.result();
        // The documents that could not be formed are told once, before the
        // others are committed: a track made again alone does not tell them again.
        const StagedChoice* staged = nullptr;
        try {
            if (at >= made.documents.size()) std::rethrow_exception(made.failure);
            staged = &made.documents[at];
            if (!outsideTold_) tellPointsOutsideChina(host_, tracks_[current].number, made.outside[at]);
            outsideTold_ = true;
            commitChosenDocuments(made.documents[at], &host_);
            if (made.documents[at].leftEmpty) host_.trackLeftEmpty(tracks_[current].number);
        } catch (...) {
            makeAgainAlone(current, batch.orders[at], staged && staged->unformed.empty());
            outsideTold_ = false;
            return;
        }
        outsideTold_ = false;
        if (at + 1 == batch.orders.size()) {
            pointsInFlight_ -= batch.points;
            bytesInFlight_ -= batch.bytes;
            handed_.pop_front();
        }
    }

    // A track that failed is made again alone, as the plain run makes it,
    // once the tracks after it are let go: they may hold the room it needed.
    // The order is a copy: letting the batches go drops the one it came from.
    void makeAgainAlone(std::size_t current, const TrackOrder order, bool told)
    {
        letGo(handed_);
        kept_.reset();
        pointsInFlight_ = 0;
        bytesInFlight_ = 0;
        next_ = current + 1;
        const TrackSlot& track = tracks_[current];
        PointTable table;
        const unsigned outside = convertTrack(image_, track, table, order.corrections, order.separator, order.datum);
        if (!outsideTold_) tellPointsOutsideChina(host_, track.number, outside);
        outsideTold_ = true;
        if (!order.choice) {
            if (order.cleaning->any() && cleanedTrack(table, track, *order.cleaning).points.empty())
                host_.trackLeftEmpty(track.number);
            return;
        }
        auto staged = stageTrack(order, image_, table, documents_);
        if (told) staged.unformed.clear();
        commitChosenDocuments(staged, &host_);
        if (staged.leftEmpty) host_.trackLeftEmpty(track.number);
    }

    RunHost& host_;
    const FileImage& image_;
    const std::vector<TrackSlot>& tracks_;
    const Datum datum_;
    DocumentWriter& documents_;
    TrackWorkers& workers_;
    const std::size_t fewest_;
    const std::size_t most_;
    const TrackCleaning cleaning_;
    ScratchPool scratches_;
    std::deque<Batch> handed_;
    std::optional<Batch> kept_;  // gathered, waiting for room
    std::size_t next_ = 0;       // the first track not yet handed over
    std::size_t pointsInFlight_ = 0;
    std::size_t bytesInFlight_ = 0;  // of the batches handed over and not yet committed
    bool outsideTold_ = false;       // the current track's positions left as they are, told
};

}  // namespace

void runConversion(RunHost& host, DocumentWriter& documents, TrackWorkers& workers)
{
    std::optional<OpenedTrackFile> opened;
    try {
        opened = openTrackFile(host);
    } catch (const Failure& failure) {
        // The workers' stacks may hold the room the file needs: without
        // them, once more; they start again, as many as fit, once it is in.
        if (failure.message() != message::outOfMemory() || workers.size() == 0) throw;
        workers.stop();
        opened = openTrackFile(host);
    }
    if (!opened) return;
    workers.start();
    // No worker could be started: the plain run, on this thread.
    if (workers.size() == 0) {
        PointTable table;
        convertOpenedFile(host, *opened, table, documents);
        return;
    }
    ParallelRun(host, *opened, documents, workers).run();
}

}  // namespace kld2kml
