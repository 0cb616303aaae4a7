#include "run/conversion_run.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <fstream>

#include "coords/coordinate_text.h"
#include "failure.h"
#include "failure_of.h"
#include "formats/line_style.h"
#include "memory_documents.h"
#include "run_both_ways.h"
#include "run/run_steps.h"
#include "test_support.h"
#include "text/path_text.h"
#include "track/track_file.h"
#include "run/track_workers.h"
#include "zip_entry.h"

namespace kld2kml {
namespace {

using test::kFirstPoint;
using test::kFirstPointLine;
using test::kZeroPointLine;
using test::pointLines;
using test::TemporaryFolder;
using test::TrackFileBuilder;
using testing::ElementsAre;

// A host whose dialogs answer from a script: the track file, then one name
// (or a cancel) per save dialog, in order.
class ScriptedHost final : public RunHost {
public:
    std::optional<std::filesystem::path> trackFile;
    std::deque<std::optional<std::filesystem::path>> documentNames;
    std::vector<std::string> log{"a line of the previous run"};
    std::vector<std::size_t> tracksAskedFor;
    Corrections texts{"-0.01", "-0.01"};
    char separator = '.';

    std::optional<std::filesystem::path> chooseTrackFile() override { return trackFile; }
    std::optional<DocumentChoice> chooseDocumentName(std::size_t track) override
    {
        tracksAskedFor.push_back(track);
        if (documentNames.empty()) return std::nullopt;
        auto name = documentNames.front();
        documentNames.pop_front();
        return name;
    }
    void clearLog() override { log.clear(); }
    void appendLog(std::string_view line) override { log.emplace_back(line); }
    const Corrections& corrections() override { return texts; }
    char decimalSeparator() override { return separator; }
};

class Run : public testing::Test {
protected:
    TemporaryFolder folder;
    ScriptedHost host;
    PointTable table;

    void convert(const TrackFileBuilder& file)
    {
        file.writeTo(folder / "track.cld");
        host.trackFile = folder / "track.cld";
        runConversion(host, table);
    }
    void answerSaves(std::initializer_list<const char*> names)
    {
        for (const char* name : names) host.documentNames.push_back(name ? std::optional(folder / name) : std::nullopt);
    }
};

TEST_F(Run, ConvertsTheTwoTrackExample)
{
    answerSaves({"day1"});
    convert(test::twoTrackFile());
    EXPECT_THAT(host.log, ElementsAre("轨迹个数：2", "1号轨迹点数：2"));
    EXPECT_THAT(host.tracksAskedFor, ElementsAre(1u));
    EXPECT_THAT(folder.names(), ElementsAre("day1.kml", "track.cld"));
    EXPECT_THAT(pointLines(folder / "day1.kml"), ElementsAre(kFirstPointLine, kZeroPointLine));
}

TEST_F(Run, CountOfZeroOrBelowProcessesNoTrack)
{
    for (const int count : {0, -3}) {
        convert(TrackFileBuilder(count).slot({{1, 1}}));
        EXPECT_THAT(host.log, ElementsAre("轨迹个数：" + std::to_string(count)));
        EXPECT_TRUE(host.tracksAskedFor.empty());
        EXPECT_EQ(table.rowCount(), 1u);
    }
}

TEST_F(Run, SkipsEmptySlotsAndKeepsTheirNumbers)
{
    answerSaves({"a", "b"});
    convert(TrackFileBuilder(3).slot({{1, 1}}).slot({}).slot({{2, 2}, {3, 3}}));
    EXPECT_THAT(host.log, ElementsAre("轨迹个数：3", "1号轨迹点数：1", "3号轨迹点数：2"));
    EXPECT_THAT(host.tracksAskedFor, ElementsAre(1u, 3u));
    EXPECT_THAT(folder.names(), ElementsAre("a.kml", "b.kml", "track.cld"));
}

TEST_F(Run, StopsSilentlyAtTheFirstSlotPastTheEnd)
{
    convert(TrackFileBuilder(5).slot({{1, 1}}).slot({{2, 2}}));
    EXPECT_THAT(host.log, ElementsAre("轨迹个数：5", "1号轨迹点数：1", "2号轨迹点数：1"));
    EXPECT_THAT(host.tracksAskedFor, ElementsAre(1u, 2u));
}

TEST_F(Run, StopsWhenTheCountWordReachesTheEndOfTheFile)
{
    // The count word is whole, but its last byte is the file's last byte.
    const std::size_t countWordEnd = TrackFileBuilder::countWordOffset(2) + 4;
    convert(TrackFileBuilder(2).slot({{1, 1}}).slot({{2, 2}}).truncate(countWordEnd));
    EXPECT_THAT(host.log, ElementsAre("轨迹个数：2", "1号轨迹点数：1"));
    // One byte more and the track is there, its missing points reading as zero.
    convert(TrackFileBuilder(2).slot({{1, 1}}).slot({{2, 2}}).truncate(countWordEnd + 1));
    EXPECT_THAT(host.log, ElementsAre("轨迹个数：2", "1号轨迹点数：1", "2号轨迹点数：1"));
    ASSERT_EQ(table.rowCount(), 2u);
    EXPECT_EQ(formatCoordinate(table.point(1).longitude), "-0.097497247159481");
    EXPECT_EQ(formatCoordinate(table.point(1).latitude), "-0.0630394741892815");
}

TEST_F(Run, ReadsMissingPointBytesAsZero)
{
    TrackFileBuilder file(1);
    file.slot({kFirstPoint, kFirstPoint});
    // The file ends after the low two bytes of the second latitude.
    file.truncate(TrackFileBuilder::pointOffset(1, 1) + 4 + 2);
    convert(file);
    ASSERT_EQ(table.rowCount(), 3u);
    EXPECT_EQ(formatCoordinate(table.point(2).longitude), "116.291389465332");
    const std::int32_t lowHalf = kFirstPoint.latitude & 0xFFFF;
    CoordinateConverter converter;
    EXPECT_EQ(table.point(2).latitude, converter.degrees(lowHalf, "N", host.texts, '.'));
}

TEST_F(Run, IgnoresTheUpperHalfOfTheCountWord)
{
    TrackFileBuilder file(1);
    file.slotCounting(0x00010005, {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}});
    convert(file);
    EXPECT_THAT(host.log, ElementsAre("轨迹个数：1", "1号轨迹点数：5"));
    EXPECT_EQ(table.rowCount(), 6u);
}

TEST_F(Run, CountAboveTheSlotsRoomReadsOnIntoTheNextSlot)
{
    TrackFileBuilder file(2);
    file.slotCounting(1001).slot({{7, 8}});
    answerSaves({"one", nullptr});
    convert(file);
    EXPECT_THAT(host.log, ElementsAre("轨迹个数：2", "1号轨迹点数：1001", "2号轨迹点数：1"));
    CoordinateConverter converter;
    // Point 1001 of track 1 is slot 2's count word and the first word of its header.
    const auto one = pointLines(folder / "one.kml");
    ASSERT_EQ(one.size(), 1001u);
    EXPECT_EQ(one[1000], formatCoordinate(converter.degrees(1, "E", host.texts, '.')) + "," +
                             formatCoordinate(converter.degrees(0, "N", host.texts, '.')) + ",0 ");
    // Track 2 is still read from its own slot.
    ASSERT_EQ(table.rowCount(), 2u);
    EXPECT_EQ(table.point(1).longitude, converter.degrees(7, "E", host.texts, '.'));
}

TEST_F(Run, TheTableHoldsTheLastTracksPointsAndEachDocumentHoldsItsOwn)
{
    answerSaves({"first", "second"});
    convert(TrackFileBuilder(2).slot({{3600000, 0}, {7200000, 0}}).slot({{0, 3600000}, {0, 7200000}, {0, 10800000}}));
    // The second track's rows begin again at 1, the first track's let go.
    ASSERT_EQ(table.rowCount(), 4u);
    CoordinateConverter converter;
    for (std::size_t row = 1; row < 4; ++row)
        EXPECT_EQ(table.point(row).latitude,
                  converter.degrees(static_cast<RawCoordinate>(3600000 * row), "N", host.texts, '.'));
    EXPECT_EQ(pointLines(folder / "first.kml").size(), 2u);
    const auto second = pointLines(folder / "second.kml");
    ASSERT_EQ(second.size(), 3u);
    const auto lineOf = [&](std::size_t row) {
        return formatCoordinate(table.point(row).longitude) + "," + formatCoordinate(table.point(row).latitude) + ",0 ";
    };
    EXPECT_EQ(second[0], lineOf(1));
    EXPECT_EQ(second[2], lineOf(3));
}

TEST_F(Run, ProcessesEverySlotOfAnExactlySizedFile)
{
    answerSaves({"1", "2", "3"});
    convert(TrackFileBuilder(3).slot({{1, 1}}).slot({{2, 2}}).slot({{3, 3}}));
    EXPECT_EQ(folder.names().size(), 4u);
    EXPECT_THAT(host.tracksAskedFor, ElementsAre(1u, 2u, 3u));
}

TEST_F(Run, CancellingASaveGoesOnWithTheNextTrack)
{
    answerSaves({nullptr, "second"});
    convert(TrackFileBuilder(2).slot({{1, 1}}).slot({{2, 2}}));
    EXPECT_THAT(host.tracksAskedFor, ElementsAre(1u, 2u));
    EXPECT_THAT(folder.names(), ElementsAre("second.kml", "track.cld"));
}

TEST_F(Run, CancellingTheOpenDialogChangesNothing)
{
    answerSaves({"first"});
    convert(TrackFileBuilder(1).slot({{1, 1}}));
    const auto log = host.log;
    host.trackFile.reset();
    runConversion(host, table);
    EXPECT_EQ(host.log, log);
    EXPECT_EQ(table.rowCount(), 2u);
}

TEST_F(Run, AFileThatCannotBeOpenedLeavesTheLogAndTable)
{
    convert(TrackFileBuilder(1).slot({{1, 1}}));
    const auto log = host.log;
    for (const auto& missing : {folder / "missing.cld", folder.path()}) {
        host.trackFile = missing;
        EXPECT_EQ(test::failureOf([&] { runConversion(host, table); }).message(),
                  "Cannot open file " + pathText(missing));
        EXPECT_EQ(host.log, log);
        EXPECT_EQ(table.rowCount(), 2u);
    }
}

TEST_F(Run, ABadCorrectionFailsAtTheFirstPointWithNoDocument)
{
    answerSaves({"first"});
    host.texts.we = "abc";
    EXPECT_THROW(convert(TrackFileBuilder(2).slot({}).slot({{1, 1}})), Failure);
    EXPECT_THAT(host.log, ElementsAre("轨迹个数：2", "2号轨迹点数：1"));
    EXPECT_TRUE(host.tracksAskedFor.empty());
    EXPECT_THAT(folder.names(), ElementsAre("track.cld"));
}

TEST_F(Run, AHeaderTooShortForTheCountReadsTheMissingBytesAsZero)
{
    TrackFileBuilder file(0x7F000102);
    convert(file.truncate(58));
    EXPECT_THAT(host.log, ElementsAre("轨迹个数：258"));
    EXPECT_TRUE(host.tracksAskedFor.empty());
}

}  // namespace
}  // namespace kld2kml

namespace kld2kml {
namespace {

// Documents kept in memory, in the order written; a write to `refused` fails.
class RecordingDocuments final : public test::MemoryDocuments {
public:
    std::filesystem::path refused;
    std::unique_ptr<StagedDocument> stage(const std::filesystem::path& file) override
    {
        if (file == refused) throw Failure(message::cannotCreateFile(file));
        return MemoryDocuments::stage(file);
    }
};

// Names every track's document after its number, as the command line does.
class NamingHost final : public test::RecordingHost {
public:
    std::filesystem::path trackFile;
    Corrections texts{"-0.01", "-0.01"};
    std::size_t declined = 2;
    // Whether the run is given the whole file, as a reference, in place of what FileImage::load reads.
    bool wholeFile = false;
    // The formats of every document, and whether a document that cannot be
    // formed is told (as a notice) and the run goes on, as the command line has it.
    std::vector<DocumentFormat> formats{DocumentFormat::kml};
    bool goesOnPastUnformed = false;
    Datum positions = Datum::wgs84;

    std::optional<std::filesystem::path> chooseTrackFile() override { return trackFile; }
    FileImage loadTrackFile(const std::filesystem::path& file) override
    {
        if (!wholeFile) return FileImage::load(file);
        std::ifstream in(file, std::ios::binary);
        FileImage::Bytes bytes(static_cast<std::size_t>(std::filesystem::file_size(file)));
        in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        EXPECT_TRUE(in) << "reading " << file;
        return FileImage(std::move(bytes));
    }
    std::optional<DocumentChoice> chooseDocumentName(std::size_t track) override
    {
        if (track == declined) return std::nullopt;  // the run goes on
        return DocumentChoice(std::filesystem::path("/out/track-" + std::to_string(track)), formats);
    }
    void documentNotFormed(const Failure& failure) override
    {
        if (!goesOnPastUnformed) throw failure;
        notices.push_back(std::string("unformed: ") + failure.what());
    }
    const Corrections& corrections() override { return texts; }
    char decimalSeparator() override { return '.'; }
    TrackCleaning clean;
    TrackCleaning cleaning() override { return clean; }
    Datum datum() override { return positions; }
};

NamingHost namingHost(const std::filesystem::path& file, const Corrections& texts, std::size_t declined = 2,
                      bool wholeFile = false)
{
    NamingHost host;
    host.trackFile = file;
    host.texts = texts;
    host.declined = declined;
    host.wholeFile = wholeFile;
    return host;
}

RecordingDocuments refusing(const std::filesystem::path& refused)
{
    RecordingDocuments documents;
    documents.refused = refused;
    return documents;
}

// A file of six tracks: gaps, a count past the slot's room, a declined name,
// and a last track cut short by the file's end.
TrackFileBuilder sixTracks()
{
    TrackFileBuilder file(7);
    file.slot({kFirstPoint, {0, 0}}).slot({{1, 2}}).slot({}).slotCounting(1001, {{3, 4}});
    file.slot({{-5, -6}, {7, 8}}).slot({{9, 10}}).slotCounting(40, {{11, 12}});
    // The file ends inside point 21 of the last track.
    return file.truncate(TrackFileBuilder::pointOffset(7, 20) + 3);
}

// Two short tracks (the second declined), then one of 40,000 points, more
// than one worker forms alone, whose last 500 lie past the end of the file.
TrackFileBuilder aLongTrack()
{
    TrackFileBuilder file(3);
    file.slot({kFirstPoint, {1, 2}}).slot({{3, 4}}).slotCounting(40000);
    for (std::int32_t i = 0; i < 39500; ++i)
        file.point(3, static_cast<std::size_t>(i), {419000000 + 37 * i, 143600000 - 11 * i});
    return file;
}

TEST(ParallelRun, GivesThePlainRunsLogDocumentsAndFailures)
{
    TemporaryFolder folder;
    sixTracks().writeTo(folder / "six.cld");
    aLongTrack().writeTo(folder / "long.cld");
    TrackWorkers workers(2);
    const std::pair<const char*, Corrections> cases[] = {
        {"defaults", {"-0.01", "-0.01"}},
        {"a correction that is no number", {"-0.01", "abc"}},
        {"a correction too large", {"1e30", "0"}},
    };
    // A write that fails ends the run there: no document of a later track.
    // A declined track is still converted: corrections that fail, fail there.
    struct File {
        const char* name;
        const char* refused;
        std::size_t declined;
    };
    const File files[] = {{"six.cld", "/out/track-4.kml", 2},
                          {"six.cld", "/out/track-5.kml", 1},
                          {"long.cld", "/out/track-3.kml", 2},
                          {"long.cld", "/out/track-1.kml", 2}};
    // As many workers as asked, fewer where the system could not start them
    // all, and none, when the plain run goes on this thread.
    const auto startingOnly = [](unsigned started) -> TrackWorkers::ThreadStart {
        return [started, count = std::make_shared<unsigned>(0)](std::function<void()> work) {
            if (++*count > started)
                throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
            return TrackWorkers::startThread(std::move(work));
        };
    };
    TrackWorkers fewer(3, startingOnly(1));
    TrackWorkers none(2, startingOnly(0));
    ASSERT_EQ(fewer.size(), 1u);
    ASSERT_EQ(none.size(), 0u);
    for (TrackWorkers* pool : {&workers, &fewer, &none}) {
        for (const auto& [what, texts] : cases) {
            for (const auto& [file, refusedName, declined] : files) {
                const auto host = namingHost(folder / file, texts, declined);
                const auto both = test::runBothWays(host, *pool, refusing({}));
                EXPECT_EQ(both.onWorkers, both.plain) << what << ", " << file << ", " << pool->size() << " workers";
                const auto refused = test::runBothWays(host, *pool, refusing(refusedName));
                EXPECT_EQ(refused.onWorkers, refused.plain)
                    << what << ", " << file << " refusing " << refusedName << ", " << pool->size() << " workers";
            }
        }
    }
    const Corrections defaults{"-0.01", "-0.01"};
    const auto longTrack = test::runOnce(namingHost(folder / "long.cld", defaults), nullptr);
    ASSERT_EQ(longTrack.written.size(), 2u);
    EXPECT_EQ(longTrack.notices, std::vector<std::string>{"3:500"});
    EXPECT_EQ(test::occurrences(longTrack.written[1].second, ",0 \r\n"), 40000u);
    const auto plain = test::runOnce(namingHost(folder / "six.cld", defaults), nullptr, refusing("/out/track-4.kml"));
    EXPECT_EQ(plain.failure, "Cannot create file " + pathText("/out/track-4.kml"));
    ASSERT_EQ(plain.written.size(), 1u);
    EXPECT_EQ(plain.written[0].first, "/out/track-1.kml");
    EXPECT_EQ(plain.log.back(), "4号轨迹点数：1001");
    const auto whole = test::runOnce(namingHost(folder / "six.cld", defaults), nullptr);
    EXPECT_EQ(whole.written.size(), 5u);
    EXPECT_EQ(whole.notices, std::vector<std::string>{"7:20"});
}

// A file the room of the workers' stacks leaves no room for is loaded once
// more without them; they start again, as many as fit, once it is in.
class CrowdedHost final : public test::RecordingHost {
public:
    std::filesystem::path trackFile;
    const TrackWorkers* workers = nullptr;
    Corrections texts{"-0.01", "-0.01"};

    std::optional<std::filesystem::path> chooseTrackFile() override { return trackFile; }
    FileImage loadTrackFile(const std::filesystem::path& file) override
    {
        if (workers && workers->size() > 0) throw Failure(message::outOfMemory());
        return FileImage::load(file);
    }
    std::optional<DocumentChoice> chooseDocumentName(std::size_t track) override
    {
        return std::filesystem::path("/out/track-" + std::to_string(track));
    }
    const Corrections& corrections() override { return texts; }
    char decimalSeparator() override { return '.'; }
};

TEST(ParallelRun, AFileWithoutRoomBesideTheWorkersIsLoadedWithoutThem)
{
    TemporaryFolder folder;
    sixTracks().writeTo(folder / "six.cld");
    TrackWorkers workers(2);
    CrowdedHost host;
    host.trackFile = folder / "six.cld";
    const auto plain = test::runOnce(host, nullptr);
    host.workers = &workers;
    const auto crowded = test::runOnce(host, &workers);
    EXPECT_EQ(crowded, plain);
    EXPECT_EQ(crowded.failure, "");
    EXPECT_EQ(workers.size(), 2u);
}

// Documents kept in memory until committed, as a writer without unnamed
// files keeps them, counting the bytes of those staged and not yet committed.
class CountingDocuments final : public DocumentWriter {
public:
    std::atomic<std::size_t> inFlight{0}, mostInFlight{0}, committed{0};
    std::unique_ptr<StagedDocument> stage(const std::filesystem::path&) override
    {
        return std::make_unique<Staged>(*this);
    }

private:
    class Staged final : public StagedDocument {
    public:
        explicit Staged(CountingDocuments& documents) : documents_(documents) {}
        ~Staged() override { documents_.inFlight -= bytes_; }
        void append(std::string_view bytes) override
        {
            bytes_ += bytes.size();
            const std::size_t now = documents_.inFlight += bytes.size();
            std::size_t most = documents_.mostInFlight;
            while (now > most && !documents_.mostInFlight.compare_exchange_weak(most, now)) {}
        }
        void commit() override
        {
            documents_.inFlight -= bytes_;
            bytes_ = 0;
            ++documents_.committed;
        }

    private:
        CountingDocuments& documents_;
        std::size_t bytes_ = 0;
    };
};

TEST(ParallelRun, TheDocumentsInFlightStayWithinTheBudgetWhateverTheWorkers)
{
    // 48 tracks of 65,535 points, 2.5 MB of KML each, read on past the end
    // of the file; and as GPX and CSV, each track whole on its worker.
    TemporaryFolder folder;
    TrackFileBuilder file(48);
    for (int track = 0; track < 48; ++track) file.slotCounting(65535);
    file.writeTo(folder / "long.cld");
    const std::vector<std::vector<DocumentFormat>> choices{{DocumentFormat::kml},
                                                           {DocumentFormat::gpx, DocumentFormat::csv}};
    for (const unsigned count : {2u, 8u}) {
        TrackWorkers workers(count);
        for (const auto& formats : choices) {
            auto host = namingHost(folder / "long.cld", {"0", "0"}, 0);
            host.formats = formats;
            CountingDocuments documents;
            runConversion(host, documents, workers);
            EXPECT_EQ(documents.committed, 48 * formats.size());
            EXPECT_LE(documents.mostInFlight, kDocumentBytesInFlight) << count << " workers, " << formats.size();
            EXPECT_GT(documents.mostInFlight, std::size_t{2} << 20) << "at least a document at a time";
        }
    }
}

// A latitude off the map refuses the map formats' document of its track
// alone: the command line is told and goes on with the track's other
// documents and the tracks after it; without it, the run ends there, as it
// always has, with nothing of the track written.
TEST(ParallelRun, ADocumentThatCannotBeFormedIsToldAndTheOthersAreWritten)
{
    TemporaryFolder folder;
    TrackFileBuilder file(2);
    file.slot({{419000000, 143600000}, {419000000, 400000000}}).slot({{419000000, 143600000}});
    file.writeTo(folder / "off.cld");
    TrackWorkers workers(2);
    for (const bool goesOn : {true, false}) {
        auto host = namingHost(folder / "off.cld", {"0", "0"}, 0);
        host.formats = {DocumentFormat::kml, DocumentFormat::gpx, DocumentFormat::csv};
        host.goesOnPastUnformed = goesOn;
        const auto both = test::runBothWays(host, workers);
        EXPECT_EQ(both.onWorkers, both.plain) << goesOn;
        std::vector<std::string> written;
        for (const auto& [name, text] : both.plain.written) written.push_back(pathText(name));
        const std::string refusal = "Track 1 point 2 lies at latitude 111.048096, outside -90 to 90";
        if (goesOn) {
            EXPECT_EQ(written, (std::vector<std::string>{"/out/track-1.kml", "/out/track-1.csv", "/out/track-2.kml",
                                                         "/out/track-2.gpx", "/out/track-2.csv"}));
            EXPECT_EQ(both.plain.notices, std::vector<std::string>{"unformed: " + refusal});
            EXPECT_EQ(both.plain.failure, "");
        } else {
            EXPECT_EQ(written, std::vector<std::string>{});
            EXPECT_EQ(both.plain.failure, refusal);
        }
    }
}

// Cleaning gives the same documents both ways: a track read on past its
// slot's room, split and simplified on the workers as in the plain run, and a
// track cut off wholly, which gets no document and is told in its place.
TEST(ParallelRun, CleansEachTrackAsThePlainRunDoes)
{
    TemporaryFolder folder;
    TrackFileBuilder file(3);
    file.slotCounting(1200).slot({{143600000, 143600000}, {143600000, 143600000}}).slotCounting(2);
    // About a metre apart, wavering, with a gap of 3 km halfway.
    for (std::int32_t i = 0; i < 1000; ++i)
        file.point(1, static_cast<std::size_t>(i),
                   {419000000 + 37 * i + (i % 7) * 50 + (i >= 500 ? 100000 : 0), 143600000 - 11 * i});
    file.truncate(TrackFileBuilder::pointOffset(3, 0));
    file.writeTo(folder / "clean.cld");
    TrackWorkers workers(2);
    auto host = namingHost(folder / "clean.cld", {"0", "0"}, 0);
    host.formats = {DocumentFormat::kml, DocumentFormat::gpx};
    host.clean.dropMissing = true;
    host.clean.dropOverflow = true;
    host.clean.dropRepeats = true;
    host.clean.splitGap = 100;
    host.clean.simplify = 2;
    const auto both = test::runBothWays(host, workers);
    EXPECT_EQ(both.onWorkers, both.plain);
    EXPECT_EQ(both.plain.failure, "");
    EXPECT_EQ(both.plain.log,
              (std::vector<std::string>{"轨迹个数：3", "1号轨迹点数：1200", "2号轨迹点数：2", "3号轨迹点数：2"}));
    EXPECT_EQ(both.plain.notices, (std::vector<std::string>{"3:2", "empty: 3"}));
    ASSERT_EQ(both.plain.written.size(), 4u);
    const std::string& gpx = both.plain.written[1].second;
    EXPECT_EQ(test::occurrences(gpx, "<trkseg>"), 2u);
    EXPECT_LT(test::occurrences(gpx, "<trkpt"), 500u);
    EXPECT_GT(test::occurrences(gpx, "<trkpt"), 4u);
    EXPECT_EQ(test::occurrences(both.plain.written[3].second, "<trkpt"), 1u);
}

// Under a datum other than WGS-84 every position is shifted after the
// corrections, in every document of every track, the plain way and on the
// workers alike (a long track's pieces too); points outside China are left
// and told, a declined track's as well; the documents say which datum.
TEST(ParallelRun, ADatumShiftsEveryPositionAndTellsThoseOutsideChina)
{
    TemporaryFolder folder;
    // Beijing; Seoul (outside) after Beijing; a declined track; 40,000 points from Beijing on.
    constexpr RawCoordinate kSeoulLongitude = 457128000;
    constexpr RawCoordinate kSeoulLatitude = 135252000;
    TrackFileBuilder file(4);
    file.slot({kFirstPoint})
        .slot({kFirstPoint, {kSeoulLongitude, kSeoulLatitude}})
        .slot({{kSeoulLongitude, kSeoulLatitude}});
    file.slotCounting(40000);
    for (std::int32_t i = 0; i < 40000; ++i)
        file.point(4, static_cast<std::size_t>(i), {419000000 + 37 * i, 143600000 - 11 * i});
    file.writeTo(folder / "china.cld");
    const auto image = FileImage::load(folder / "china.cld");
    TrackWorkers workers(3);
    for (const auto& formats :
         {std::vector{DocumentFormat::kml}, std::vector{DocumentFormat::gpx, DocumentFormat::kml}}) {
        for (const auto datum : {Datum::gcj02, Datum::bd09}) {
            auto host = namingHost(folder / "china.cld", {"-0.01", "-0.01"}, 3);
            host.formats = formats;
            host.positions = datum;
            const auto both = test::runBothWays(host, workers);
            EXPECT_EQ(both.onWorkers, both.plain) << datumName(datum);
            EXPECT_EQ(both.plain.failure, "");
            EXPECT_EQ(both.plain.notices, (std::vector<std::string>{"2 outside China:1", "3 outside China:1"}));
            // Each KML document's point lines are the shifted points, from the corrected ones.
            for (const std::size_t track : {2, 4}) {
                PointTable wgs;
                convertTrack(image, nonEmptyTracks(image, 4)[track - 1], wgs, host.texts, '.');
                std::vector<std::string> expected;
                for (const auto& point : wgs.points()) {
                    const auto shifted = positionInDatum(datum, point.longitude, point.latitude);
                    expected.push_back(formatCoordinate(shifted.longitude) + "," + formatCoordinate(shifted.latitude) +
                                       ",0 ");
                }
                const auto kml =
                    std::find_if(both.plain.written.begin(), both.plain.written.end(), [&](const auto& document) {
                        return document.first == "/out/track-" + std::to_string(track) + ".kml";
                    });
                ASSERT_NE(kml, both.plain.written.end());
                EXPECT_EQ(test::pointLinesOf(kml->second), expected) << track;
                // Seoul stays as it is.
                if (track == 2) {
                    EXPECT_EQ(expected.back(), formatCoordinate(wgs.points()[1].longitude) + "," +
                                                   formatCoordinate(wgs.points()[1].latitude) + ",0 ");
                }
                EXPECT_EQ(test::occurrences(kml->second, "\t<description>" + *datumNote(datum) + "</description>\r\n"),
                          1u);
            }
        }
    }
}

// A track file of 16 MiB, most of it a sparse tail of zeros past what a run
// can reach.
struct LargeFile {
    const char* what;
    std::int32_t trackCount;
    bool heldWhole;  // whether a run can reach all of it
};

void PrintTo(const LargeFile& file, std::ostream* out)
{
    *out << file.what;
}

class LargeFileRun : public testing::TestWithParam<LargeFile> {};

TEST_P(LargeFileRun, ReadsOnlyWhatTheRunCanReachAndGivesTheWholeFilesLogAndDocuments)
{
    constexpr std::uint64_t kFileSize = std::uint64_t{16} << 20;
    const auto& [what, trackCount, heldWhole] = GetParam();
    // Three slots, the last counting the most points a count word's lower
    // half counts; its last point, the last bytes a run reaches, is not zero.
    TrackFileBuilder builder(trackCount);
    builder.slot({kFirstPoint, {1, 2}}).slot({}).slotCounting(0xFFFF, {{3, 4}}).point(3, 0xFFFE, kFirstPoint);
    const std::size_t lastPoint = TrackFileBuilder::pointOffset(3, 0xFFFE);
    TemporaryFolder folder;
    const auto file = folder / "large.cld";
    builder.writeTo(file);
    std::filesystem::resize_file(file, kFileSize);

    const auto image = FileImage::load(file);
    EXPECT_EQ(image.size(), kFileSize);
    if (heldWhole)
        EXPECT_EQ(image.heldSize(), kFileSize);
    else
        EXPECT_LE(image.heldSize(), lastPoint + 8);

    const Corrections texts{"-0.01", "-0.01"};
    const auto whole = test::runOnce(namingHost(file, texts, 2, true), nullptr);
    EXPECT_EQ(test::runOnce(namingHost(file, texts), nullptr), whole) << what;
    if (trackCount >= 3) {
        ASSERT_EQ(whole.written.size(), 2u) << what;
        // Only track 3's last point is there.
        EXPECT_NE(whole.written[1].second.find(kFirstPointLine + std::string("\r\n")), std::string::npos) << what;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, LargeFileRun,
                         testing::Values(LargeFile{"no tracks", -1, false}, LargeFile{"one track", 1, false},
                                         LargeFile{"a last track counting the most points", 3, false},
                                         LargeFile{"more tracks than slots", 0x7FFFFFFF, true}));

}  // namespace
}  // namespace kld2kml

namespace kld2kml {
namespace {

// Asks for one document of all the file's tracks.
class OneDocumentHost final : public test::RecordingHost {
public:
    std::filesystem::path trackFile;
    Corrections texts{"-0.01", "-0.01"};
    std::optional<DocumentChoice> choice;
    Datum positions = Datum::wgs84;

    std::optional<std::filesystem::path> chooseTrackFile() override { return trackFile; }
    std::optional<DocumentChoice> chooseDocumentName(std::size_t) override { return std::nullopt; }
    std::optional<DocumentChoice> chooseFileDocumentName() override { return choice; }
    const Corrections& corrections() override { return texts; }
    char decimalSeparator() override { return '.'; }
    Datum datum() override { return positions; }
    TrackCleaning clean;
    TrackCleaning cleaning() override { return clean; }
};

// Three tracks, two of them longer than the run forms at a time, one read on
// into the slots after it and past the end of the file.
TrackFileBuilder longTracks()
{
    TrackFileBuilder file(5);
    file.slotCounting(40000).slot({{143600000, 143600000}}).slot({}).slotCounting(20001);
    // The first track's own slot holds 1000 points; the rest are the bytes after it.
    for (std::int32_t i = 0; i < 1000; ++i)
        file.point(1, static_cast<std::size_t>(i), {419000000 + 37 * i, 143600000 - 11 * i});
    return file;
}

// The documents a run of all the tracks into one document gives, formed here
// whole from every track's points, as the one-track documents are: cleaned
// as asked, those cleaning leaves with no point left out.
std::vector<std::pair<std::filesystem::path, std::string>> wholeDocuments(const std::filesystem::path& file,
                                                                          const DocumentChoice& choice,
                                                                          const Corrections& texts,
                                                                          Datum datum = Datum::wgs84,
                                                                          const TrackCleaning& cleaning = {})
{
    const auto image = FileImage::load(file);
    const auto slots = nonEmptyTracks(image, trackCountOf(image));
    std::vector<PointTable> tables(slots.size());
    std::vector<CleanTrack> cleaned(slots.size());
    std::vector<DocumentTrack> tracks;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        convertTrack(image, slots[i], tables[i], texts, '.', datum);
        DocumentTrack track{slots[i].number, pathText(trackDocumentName(choice.name, slots[i].number)),
                            tables[i].points(),
                            choice.palette ? std::optional<std::string>(trackPalette(i)) : std::nullopt};
        if (cleaning.any()) {
            cleaned[i] = cleanTrack(tables[i].points(), slots[i].pointsPastEnd, cleaning);
            if (cleaned[i].points.empty()) continue;
            track.points = cleaned[i].points;
            track.partStarts = cleaned[i].partStarts;
            track.split = cleaned[i].split;
        }
        tracks.push_back(track);
    }
    std::vector<std::pair<std::filesystem::path, std::string>> documents;
    if (tracks.empty()) return documents;
    for (const auto format : choice.formats)
        documents.emplace_back(documentFileName(choice.name, format),
                               trackDocument(format, pathText(choice.name), tracks, choice.style, datum));
    return documents;
}

// Whether the documents a run wrote are those formed whole, an archive's
// entry for an archive; where they part when they do not.
void expectWholeDocuments(std::vector<std::pair<std::filesystem::path, std::string>> written,
                          std::vector<std::pair<std::filesystem::path, std::string>> whole, const std::string& what)
{
    ASSERT_EQ(written.size(), whole.size()) << what;
    for (std::size_t i = 0; i < whole.size(); ++i) {
        auto& [name, text] = written[i];
        EXPECT_EQ(name, whole[i].first) << what;
        if (name.extension() == ".kmz") {
            // The archive streamed is another archive of the same document.
            text = test::onlyEntry(text).bytes;
            whole[i].second = test::onlyEntry(whole[i].second).bytes;
        }
        // Where they part, rather than the texts of megabytes.
        const auto parted = std::mismatch(text.begin(), text.end(), whole[i].second.begin(), whole[i].second.end());
        EXPECT_TRUE(text == whole[i].second)
            << what << ": " << pathText(name) << " of " << text.size() << " bytes, not " << whole[i].second.size()
            << ", parts at byte " << (parted.first - text.begin());
    }
}

TEST(OneDocumentRun, LongTracksGiveTheWholeDocumentsBytes)
{
    TemporaryFolder folder;
    longTracks().writeTo(folder / "long.cld");
    TrackFileBuilder(1).slotCounting(30000).writeTo(folder / "one.cld");
    const std::pair<const char*, DocumentChoice> cases[] = {
        {"kml", DocumentChoice("/out/all", {DocumentFormat::kml})},
        {"csv", DocumentChoice("/out/all", {DocumentFormat::csv})},
        {"kml and csv, each track its colour",
         DocumentChoice("/out/all", {DocumentFormat::csv, DocumentFormat::kml},
                        LineStyle{std::string("ff0000ff"), std::string("3")}, true)},
        {"gpx and geojson", DocumentChoice("/out/all", {DocumentFormat::gpx, DocumentFormat::geojson})},
        {"kmz, each track its colour", DocumentChoice("/out/all", {DocumentFormat::kmz}, LineStyle{}, true)},
        {"every format", DocumentChoice("/out/all", {kDocumentFormats.begin(), kDocumentFormats.end()})},
    };
    for (const char* file : {"long.cld", "one.cld"}) {
        for (const auto& [what, choice] : cases) {
            OneDocumentHost host;
            host.trackFile = folder / file;
            host.choice = choice;
            test::MemoryDocuments documents;
            runConversionToOneDocument(host, documents);
            expectWholeDocuments(documents.written, wholeDocuments(folder / file, choice, host.texts),
                                 std::string(file) + ", " + what);
            const auto image = FileImage::load(folder / file);
            EXPECT_EQ(host.log.size(), 1 + nonEmptyTracks(image, trackCountOf(image)).size()) << file << ", " << what;
        }
    }
}

// Runs the one document of `host`'s file and expects it of more than twice
// 4 MiB (KMZ's entry), handed to the writer no more than 4 MiB at a time.
void expectHandedAFewMiBAtATime(OneDocumentHost& host, DocumentFormat format)
{
    constexpr std::size_t kMostAtATime = std::size_t{4} << 20;
    test::MemoryDocuments documents;
    runConversionToOneDocument(host, documents);
    ASSERT_EQ(documents.written.size(), 1u) << formatName(format);
    const auto& document = format == DocumentFormat::kmz ? test::onlyEntry(documents.written[0].second).bytes
                                                          : documents.written[0].second;
    EXPECT_GT(document.size(), 2 * kMostAtATime) << formatName(format);
    EXPECT_LE(documents.largestAppend, kMostAtATime) << formatName(format);
}

TEST(OneDocumentRun, HandsEachDocumentToTheWriterAFewMiBAtATime)
{
    // Six tracks of 65,535 points each, read on past the end of the file:
    // documents of more than 10 MB in every format (KMZ's entry).
    TemporaryFolder folder;
    TrackFileBuilder file(6);
    for (int track = 0; track < 6; ++track) file.slotCounting(65535);
    file.writeTo(folder / "long.cld");
    for (const auto format : kDocumentFormats) {
        OneDocumentHost host;
        host.trackFile = folder / "long.cld";
        host.choice = DocumentChoice("/out/all", {format});
        expectHandedAFewMiBAtATime(host, format);
    }
}

// Tracks that read on, each past its slot, into the points written after
// the last slot: tens of thousands of points each, all their own after the
// zeros of the slots, whichever half of a point a track takes for its longitude.
TrackFileBuilder longDistinctTracks(int tracks)
{
    TrackFileBuilder file(tracks);
    for (int track = 0; track < tracks; ++track) file.slotCounting(65535);
    for (std::int32_t i = 1000; i < 65535; ++i)
        file.point(static_cast<std::uint64_t>(tracks), static_cast<std::size_t>(i),
                   {108000000 + 37 * i, 126000000 + 23 * i});
    return file;
}

TEST(OneDocumentRun, CleanTracksGiveTheWholeDocumentsBytes)
{
    TemporaryFolder folder;
    longTracks().writeTo(folder / "long.cld");
    longDistinctTracks(3).writeTo(folder / "distinct.cld");
    // Track 2's points all lie past the end of the file.
    TrackFileBuilder(3)
        .slot({{419000000, 143600000}, {419003700, 143601100}})
        .slotCounting(5)
        .truncate(TrackFileBuilder::pointOffset(2, 0))
        .writeTo(folder / "one left.cld");
    TrackFileBuilder(1).slotCounting(5).truncate(TrackFileBuilder::pointOffset(1, 0)).writeTo(folder / "none left.cld");
    TrackCleaning repeats;
    repeats.dropRepeats = true;
    TrackCleaning split = repeats;
    split.splitGap = 500.0;
    TrackCleaning simplified;
    simplified.dropMissing = true;
    simplified.simplify = 20.0;
    simplified.maxPoints = 1000;
    const std::pair<const char*, TrackCleaning> cleanings[] = {{"repeats", repeats},
                                                               {"split at gaps", split},
                                                               {"missing points, simplified", simplified}};
    const std::pair<const char*, DocumentChoice> choices[] = {
        {"every format", DocumentChoice("/out/all", {kDocumentFormats.begin(), kDocumentFormats.end()})},
        {"kml, kmz and csv, each track its colour",
         DocumentChoice("/out/all", {DocumentFormat::kml, DocumentFormat::kmz, DocumentFormat::csv},
                        LineStyle{std::string("ff0000ff"), std::string("3")}, true)},
    };
    for (const char* file : {"long.cld", "distinct.cld", "one left.cld", "none left.cld"}) {
        for (const auto& [cleaningWhat, cleaning] : cleanings) {
            for (const auto& [choiceWhat, choice] : choices) {
                const std::string what = std::string(file) + ", " + cleaningWhat + ", " + choiceWhat;
                OneDocumentHost host;
                host.trackFile = folder / file;
                host.choice = choice;
                host.clean = cleaning;
                test::MemoryDocuments documents;
                runConversionToOneDocument(host, documents);
                expectWholeDocuments(documents.written,
                                     wholeDocuments(folder / file, choice, host.texts, Datum::wgs84, cleaning), what);
                // Every track is logged once, and one left with no point told once.
                const auto image = FileImage::load(folder / file);
                EXPECT_EQ(host.log.size(), 1 + nonEmptyTracks(image, trackCountOf(image)).size()) << what;
                const auto empties =
                    std::count_if(host.notices.begin(), host.notices.end(),
                                  [](const std::string& notice) { return notice.starts_with("empty"); });
                const bool leftEmpty = std::string(file).ends_with("left.cld") && cleaning.dropMissing;
                EXPECT_EQ(empties, leftEmpty ? 1 : 0) << what;
            }
        }
    }
}

TEST(OneDocumentRun, HandsCleanDocumentsToTheWriterAFewMiBAtATime)
{
    // Eight tracks of some 58,000 points each once their repeats are dropped:
    // documents of more than 10 MB in every format (KMZ's entry).
    TemporaryFolder folder;
    longDistinctTracks(8).writeTo(folder / "long.cld");
    for (const bool split : {false, true}) {
        for (const auto format : kDocumentFormats) {
            if (format == DocumentFormat::html) continue;  // a page holds every track's positions as one list
            OneDocumentHost host;
            host.trackFile = folder / "long.cld";
            host.choice = DocumentChoice("/out/all", {format});
            host.clean.dropRepeats = true;
            if (split) host.clean.splitGap = 500.0;
            expectHandedAFewMiBAtATime(host, format);
        }
    }
}

TEST(OneDocumentRun, ADatumShiftsThePositionsOfTheWholeDocument)
{
    TemporaryFolder folder;
    longTracks().writeTo(folder / "long.cld");
    for (const auto& choice : {DocumentChoice("/out/all", {DocumentFormat::kml, DocumentFormat::csv}),
                               DocumentChoice("/out/all", {DocumentFormat::geojson, DocumentFormat::gpx})}) {
        OneDocumentHost host;
        host.trackFile = folder / "long.cld";
        host.choice = choice;
        host.positions = Datum::gcj02;
        test::MemoryDocuments documents;
        runConversionToOneDocument(host, documents);
        const auto whole = wholeDocuments(folder / "long.cld", choice, host.texts, Datum::gcj02);
        EXPECT_TRUE(documents.written == whole) << formatName(choice.formats.front());
        EXPECT_FALSE(whole == wholeDocuments(folder / "long.cld", choice, host.texts));
        // Those of the tracks' points that lie outside China are told, once a track.
        EXPECT_EQ(host.notices, (std::vector<std::string>{"1:35984", "1 outside China:39000", "2 outside China:1",
                                                          "4:19001", "4 outside China:20001"}));
    }
}

// The map page holds the same positions whatever the datum: a run under
// GCJ-02 or BD-09 writes the page it writes under WGS-84, cleaned alike,
// while its GPX document holds the shifted positions; in every way of running.
enum class RunWay { plain, onWorkers, oneFile };
struct PageUnderDatum {
    const char* name;
    RunWay way;
    bool cleaned;
};
void PrintTo(const PageUnderDatum& run, std::ostream* out) { *out << run.name; }

class MapPageUnderDatum : public testing::TestWithParam<PageUnderDatum> {};

TEST_P(MapPageUnderDatum, IsThePageOfTheRunInWgs84AndTheGpxIsShifted)
{
    TemporaryFolder folder;
    // Beijing: a long track, wavering, with a gap of 3 km halfway; a short
    // one, repeated; one half in Seoul, outside China.
    TrackFileBuilder file(3);
    file.slotCounting(1000).slot({kFirstPoint, kFirstPoint, {143700000, 143600000}});
    file.slot({kFirstPoint, {457128000, 135252000}});
    for (std::int32_t i = 0; i < 1000; ++i)
        file.point(1, static_cast<std::size_t>(i),
                   {419000000 + 37 * i + (i % 7) * 50 + (i >= 500 ? 100000 : 0), 143600000 - 11 * i});
    file.writeTo(folder / "china.cld");
    const std::vector formats{DocumentFormat::gpx, DocumentFormat::html};
    TrackCleaning cleaning;
    if (GetParam().cleaned) {
        cleaning.dropRepeats = true;
        cleaning.splitGap = 100;
        cleaning.simplify = 2;
    }
    TrackWorkers workers(3);
    // The GPX and the map page documents of a run under `datum`, in the order written.
    const auto documentsOf = [&](Datum datum) {
        std::vector<std::pair<std::filesystem::path, std::string>> written;
        if (GetParam().way == RunWay::oneFile) {
            OneDocumentHost host;
            host.trackFile = folder / "china.cld";
            host.choice = DocumentChoice("/out/all", formats);
            host.positions = datum;
            host.clean = cleaning;
            test::MemoryDocuments documents;
            runConversionToOneDocument(host, documents);
            written = documents.written;
        } else {
            auto host = namingHost(folder / "china.cld", {"-0.01", "-0.01"}, 0);
            host.formats = formats;
            host.positions = datum;
            host.clean = cleaning;
            const auto both = test::runBothWays(host, workers);
            const auto& outcome = GetParam().way == RunWay::plain ? both.plain : both.onWorkers;
            EXPECT_EQ(outcome.failure, "");
            written = outcome.written;
        }
        return written;
    };
    const auto wgs84 = documentsOf(Datum::wgs84);
    const std::size_t documents = GetParam().way == RunWay::oneFile ? 2u : 6u;
    ASSERT_EQ(wgs84.size(), documents);
    for (const auto datum : {Datum::gcj02, Datum::bd09}) {
        const auto shifted = documentsOf(datum);
        ASSERT_EQ(shifted.size(), documents) << datumName(datum);
        for (std::size_t i = 0; i < documents; ++i) {
            ASSERT_EQ(shifted[i].first, wgs84[i].first);
            if (shifted[i].first.extension() == ".html") {
                EXPECT_TRUE(shifted[i].second == wgs84[i].second) << datumName(datum) << " " << shifted[i].first;
                EXPECT_EQ(shifted[i].second.find("\"datum\":"), std::string::npos);
            } else {
                EXPECT_FALSE(shifted[i].second == wgs84[i].second) << datumName(datum) << " " << shifted[i].first;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, MapPageUnderDatum,
                         testing::Values(PageUnderDatum{"plain", RunWay::plain, false},
                                         PageUnderDatum{"plainCleaned", RunWay::plain, true},
                                         PageUnderDatum{"onWorkers", RunWay::onWorkers, false},
                                         PageUnderDatum{"onWorkersCleaned", RunWay::onWorkers, true},
                                         PageUnderDatum{"oneFile", RunWay::oneFile, false},
                                         PageUnderDatum{"oneFileCleaned", RunWay::oneFile, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OneDocumentRun, ABadCorrectionFailsAtTheFirstPointWithNoDocument)
{
    TemporaryFolder folder;
    longTracks().writeTo(folder / "long.cld");
    for (const auto format : {DocumentFormat::kml, DocumentFormat::csv, DocumentFormat::gpx}) {
        for (const bool chosen : {true, false}) {
            OneDocumentHost host;
            host.trackFile = folder / "long.cld";
            host.texts.ns = "abc";
            if (chosen) host.choice = DocumentChoice("/out/all", {format});
            test::MemoryDocuments documents;
            EXPECT_THROW(runConversionToOneDocument(host, documents), Failure);
            EXPECT_THAT(host.log, ElementsAre("轨迹个数：5", "1号轨迹点数：40000"));
            EXPECT_TRUE(documents.written.empty());
        }
    }
}

}  // namespace
}  // namespace kld2kml
