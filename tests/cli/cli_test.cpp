// The command-line converter end to end: exit status, stdout, stderr, files.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <sstream>
#include <chrono>
#include <thread>
#include <tuple>

#ifdef _WIN32
#include <windows.h>
#endif

#include "comma_separator.h"
#include "coords/coordinate.h"
#include "coords/coordinate_text.h"
#include "coords/datum.h"
#include "coords/number_text.h"
#include "program_run.h"
#include "test_support.h"
#include "track/track_file.h"

namespace kld2kml {
namespace {

namespace fs = std::filesystem;
using test::contentsOf;
using test::kFirstPoint;
using test::kFirstPointLine;
using test::kZeroPointLine;
using test::pointLines;
using test::TemporaryFolder;
using test::TrackFileBuilder;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

using Result = test::ProgramOutcome;
using test::Output;

// The one usage line a usage error shows.
const std::string kUsageLine =
    "Usage: kld2kml-cli [--ns TEXT] [--we TEXT] [--datum DATUM] [-o DIR] [-f FORMATS] [--one-file] [--color COLOR] "
    "[--width N] [--palette] [--tiles NAME|URL] [--tiles-datum DATUM] [--open] [--drop-missing] [--drop-overflow] "
    "[--drop-repeats] [--drop-spikes METRES] [--split-gap METRES] [--simplify METRES] [--max-points N] [--info] "
    "[--json] [-q] FILE.cld [FILE.cld ...]\n";

// A path as the messages and documents carry it.
std::string text(const fs::path& path)
{
    return pathText(path);
}

// Makes `link` a symbolic link to the folder `target`, which is relative to
// the link's own folder; false when the system does not let this user.
bool linkFolder(const fs::path& target, const fs::path& link)
{
#ifdef _WIN32
    // The folder flag is required because the target is a directory. The second flag lets a user
    // without elevation make the link where the system allows it. A zero return means the system
    // refused, and callers skip their test on false.
    constexpr DWORD kUnprivileged = 0x2;  // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
    return CreateSymbolicLinkW(link.c_str(), target.c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY | kUnprivileged) != 0;
#else
    std::error_code error;
    // The error_code overload reports a refusal as a false result instead of throwing, so a test
    // can skip rather than fail.
    fs::create_directory_symlink(target, link, error);
    return !error;
#endif
}

// Each test gets a fresh temporary folder that serves as the working folder of every run. Relative
// names in the words therefore resolve inside it, and folder.names() lists only what the test and
// the program made there, plus "bin".
class CommandLine : public testing::Test {
protected:
    // Declared before `program`, whose initializer copies the built program into folder / "bin".
    // Members are constructed in declaration order, so `program` would use an unbuilt folder if it
    // came first.
    TemporaryFolder folder;
    // A copy of the program of its own, so that no config.ini beside the
    // built one (left by a window started there) changes the defaults.
    fs::path program = privateCopy(test::utf8Path(KLD2KML_CLI), folder / "bin");

    // Makes the folder `in` and puts a copy of `built` in it under the same file name, returning
    // the copy's path. create_directory expects the parent to exist already, and copy_file with
    // default options fails if the copy is already there.
    static fs::path privateCopy(const fs::path& built, const fs::path& in)
    {
        fs::create_directory(in);
        fs::copy_file(built, in / built.filename());
        return in / built.filename();
    }

    // Runs the program in the test's folder with the given words.
    Result run(const std::vector<std::string>& words, const test::Environment& environment = {})
    {
        // Only the environment is set here. The output stays at the runner's default, which
        // StandardOutput::runWith changes instead.
        return test::runProgram(program, words, folder.path(), {.environment = environment});
    }

    // Writes the shared two-track file under `name`. A name with a folder in it, such as
    // "x/a.cld", needs that folder made first.
    void twoTrackExample(const std::string& name) { test::twoTrackFile().writeTo(folder / name); }
};

// The second track of the example has no points. It therefore gets no log line and no document:
// only file-1.kml is written.
TEST_F(CommandLine, ConvertsTheTwoTrackExample)
{
    twoTrackExample("file.cld");
    fs::create_directory(folder / "OUT");
    // -0.01 for both corrections gives kFirstPointLine, as do the later runs that leave the
    // corrections at their defaults.
    const auto result = run({"--ns", "-0.01", "--we", "-0.01", "-o", "OUT", "file.cld"});
    EXPECT_EQ(result.status, 0) << result.err;
    // The log gives the track count, then one point-count line for each track that has points,
    // each ending in LF.
    EXPECT_EQ(result.out, "轨迹个数：2\n1号轨迹点数：2\n");
    EXPECT_EQ(result.err, "");
    std::vector<std::string> written;
    // Every entry of OUT is collected so that ElementsAre proves exactly one document was written,
    // not just that file-1.kml exists.
    for (const auto& entry : fs::directory_iterator(folder / "OUT")) written.push_back(text(entry.path().filename()));
    EXPECT_THAT(written, ElementsAre("file-1.kml"));
    // The name line sits between CRLF line ends and holds the document's absolute path without its
    // extension.
    EXPECT_THAT(pointLines(folder / "OUT" / "file-1.kml"), ElementsAre(kFirstPointLine, kZeroPointLine));
    // The name line is the absolute, normal document name.
    EXPECT_THAT(contentsOf(folder / "OUT" / "file-1.kml"),
                HasSubstr("\r\n" + text(folder / "OUT" / "file-1") + "\r\n</name>"));
}

TEST_F(CommandLine, NamesDocumentsAfterTheInputInItsFolderOrANormalOutputFolder)
{
    fs::create_directories(folder / "in");
    fs::create_directories(folder / "out");
    // Three slots with an empty middle one: documents are numbered by slot, so walk-3 exists while
    // walk-2 does not.
    TrackFileBuilder(3).slot({{1, 1}}).slot({}).slot({{2, 2}}).writeTo(folder / "in" / "walk.cld");
    // Without -o, the documents go beside the input, in "in" rather than in the working folder.
    EXPECT_EQ(run({"-q", "in/walk.cld"}).status, 0);
    EXPECT_TRUE(fs::exists(folder / "in" / "walk-1.kml"));
    EXPECT_TRUE(fs::exists(folder / "in" / "walk-3.kml"));
    EXPECT_FALSE(fs::exists(folder / "in" / "walk-2.kml"));
    EXPECT_THAT(contentsOf(folder / "in" / "walk-3.kml"), HasSubstr("\r\n" + text(folder / "in" / "walk-3") + "\r\n"));

    // "in/../out/./" with its trailing slash is normalised, so the name line reads
    // folder/out/walk-1 with no ".." or ".".
    EXPECT_EQ(run({"-q", "--output-dir", "in/../out/./", "in/walk.cld"}).status, 0);
    EXPECT_THAT(contentsOf(folder / "out" / "walk-1.kml"),
                HasSubstr("\r\n" + text(folder / "out" / "walk-1") + "\r\n"));
}

// With more than one input, each file's log lines follow a line holding its path as given. -q
// silences all of them.
TEST_F(CommandLine, PrecedesEachFilesLinesWithItsPathWhenThereAreSeveral)
{
    twoTrackExample("a.cld");
    TrackFileBuilder(1).slot({{1, 1}}).writeTo(folder / "b.cld");
    // The two files' logs appear in the order the inputs were given.
    const auto result = run({"a.cld", "b.cld"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "a.cld\n轨迹个数：2\n1号轨迹点数：2\nb.cld\n轨迹个数：1\n1号轨迹点数：1\n");
    const auto quiet = run({"-q", "a.cld", "b.cld"});
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.out, "");
}

// Two inputs that would produce the same document names are refused before anything is converted.
// Status 2 marks the refusal as a usage error.
TEST_F(CommandLine, RefusesInputsThatWouldWriteTheSameDocuments)
{
    fs::create_directories(folder / "x");
    twoTrackExample("a.cld");
    twoTrackExample("b.cld");
    twoTrackExample("x/a.cld");
    // The first case gives a.cld twice. The second case sends a.cld and x/a.cld into the same
    // folder "." through -o, so both would write a-N.kml.
    std::vector<std::vector<std::string>> colliding{{"b.cld", "a.cld", "a.cld"},
                                                    {"-o", ".", "b.cld", "a.cld", "x/a.cld"}};
#ifdef _WIN32
    // Windows' names ignore letter case: a.cld and x/A.CLD write the same documents.
    colliding.push_back({"-o", ".", "b.cld", "a.cld", "x/A.CLD"});
#else
    // On a system whose names keep letter case, x/A.cld is a different, missing file. The run only
    // fails that file with status 1, and a-1.kml is still written.
    EXPECT_EQ(run({"-q", "-o", ".", "a.cld", "x/A.cld"}).status, 1) << "x/A.cld is another, missing, file here";
    EXPECT_TRUE(fs::exists(folder / "a-1.kml"));
    fs::remove(folder / "a-1.kml");
#endif
    // b.cld comes first in every case, so the absence of b-1.kml shows that the refusal came
    // before any file was converted.
    for (const auto& inputs : colliding) {
        const auto result = run(inputs);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_THAT(result.err, HasSubstr("a.cld"));
        // The message names both colliding inputs as given: a.cld and the last word.
        EXPECT_THAT(result.err, HasSubstr(inputs.back()));
        EXPECT_FALSE(fs::exists(folder / "b-1.kml"));
    }
}

// A file that fails is reported and skipped; the files after it are still converted, and the run
// ends with status 1 instead of 0.
TEST_F(CommandLine, ABatchGoesOnAfterAFileThatFailsAndEndsWithStatusOne)
{
    twoTrackExample("a.cld");
    twoTrackExample("c.cld");
    const auto batch = run({"-q", "a.cld", "missing.cld", "c.cld"});
    EXPECT_EQ(batch.status, 1);
    // The message gives the input as typed, then the absolute path that failed to open, then the
    // system's words for the error.
    EXPECT_EQ(batch.err, "kld2kml-cli: missing.cld: Cannot open file " + text(folder / "missing.cld") + ": " +
                             test::systemWords(std::errc::no_such_file_or_directory, 2) + "\n");
    EXPECT_TRUE(fs::exists(folder / "a-1.kml"));
    EXPECT_TRUE(fs::exists(folder / "c-1.kml"));

    // Documents that cannot be written fail their file only.
    fs::remove(folder / "c-1.kml");
    fs::remove(folder / "a-1.kml");
    // A folder in the place of a-1.kml makes creating that document fail. Only a.cld fails; c.cld
    // is still converted.
    fs::create_directory(folder / "a-1.kml");
    const auto unwritable = run({"-q", "a.cld", "c.cld"});
    EXPECT_EQ(unwritable.status, 1);
    EXPECT_EQ(unwritable.err, "kld2kml-cli: a.cld: Cannot create file " + text(folder / "a-1.kml") + ": " +
                                  test::systemWords(std::errc::is_a_directory, 5) + "\n");
    EXPECT_TRUE(fs::exists(folder / "c-1.kml"));
}

// Both corrections are checked before any input is opened. A bad one fails the run with status 1
// and leaves the folder exactly as it was.
TEST_F(CommandLine, ACorrectionThatIsNoNumberStopsTheBatchBeforeAnyFileWithItsSource)
{
    twoTrackExample("a.cld");
    twoTrackExample("b.cld");
    TrackFileBuilder(1).slot({}).writeTo(folder / "empty.cld");
    const std::string notANumber = "' is not a valid floating point value\n";
    // The third case has two bad corrections and both are reported, --ns first. The empty --we
    // counts as no number, which shows in the message as ''.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--we", "abc", "a.cld", "b.cld"}, "kld2kml-cli: --we: 'abc" + notANumber},
        // The bad text is told, not the missing file the batch would meet first.
        {{"--ns", "abc", "-o", ".", "missing.cld", "b.cld"}, "kld2kml-cli: --ns: 'abc" + notANumber},
        // Both texts are checked, N,S first; a file without tracks needs none, and is not opened either.
        {{"--we", "", "--ns", "1;5", "empty.cld"},
         "kld2kml-cli: --ns: '1;5" + notANumber + "kld2kml-cli: --we: '" + notANumber},
        {{"--we", "1e300", "a.cld"},
         "kld2kml-cli: --we: Invalid floating point operation: the whole part is 2^63 or more\n"},
        {{"--ns", "1e20", "a.cld"},
         "kld2kml-cli: --ns: Invalid floating point operation: the whole part is 2^63 or more\n"},
    };
    // The 1e20 case shows that a number well within double range is still refused: its whole part
    // exceeds 2^63, which is about 9.22e18.
    for (const auto& [words, err] : cases) {
        const auto bad = run(words);
        EXPECT_EQ(bad.status, 1) << err;
        EXPECT_EQ(bad.out, "");
        EXPECT_EQ(bad.err, err);
        // "bin" is the fixture's folder holding the program copy. It is listed with the inputs,
        // and nothing else is created.
        EXPECT_THAT(folder.names(), ElementsAre("a.cld", "b.cld", "bin", "empty.cld")) << err;
    }
}

// The saved corrections are read from config.ini beside the program copy, that is, in folder/bin.
// A bad saved value is reported with that file and its key.
TEST_F(CommandLine, ASavedCorrectionThatIsNoNumberIsToldWithItsFileAndKey)
{
    const auto config = program.parent_path() / "config.ini";
    twoTrackExample("a.cld");
    const std::string notANumber = "' is not a valid floating point value\n";
    // In the second case, the given --ns replaces the bad saved N,S, which is then not reported.
    // In the third case, the bad given --ns is reported before the bad saved W,E, each on a line
    // of its own, and 584 adds the program prefix in front of the first line.
    const std::tuple<std::string, std::vector<std::string>, std::string> cases[] = {
        {"[CONFIG]\r\nN,S=abc\r\n", {"a.cld"}, text(config) + ": key N,S: 'abc" + notANumber},
        {"[CONFIG]\r\nN,S=abc\r\nW,E=x\r\n", {"--ns", "0", "a.cld"}, text(config) + ": key W,E: 'x" + notANumber},
        {"[CONFIG]\r\nW,E=x\r\n",
         {"--ns", "y", "a.cld"},
         "--ns: 'y" + notANumber + "kld2kml-cli: " + text(config) + ": key W,E: 'x" + notANumber},
    };
    for (const auto& [saved, words, err] : cases) {
        test::writeFile(config, saved);
        const auto bad = run(words);
        EXPECT_EQ(bad.status, 1) << saved;
        EXPECT_EQ(bad.err, "kld2kml-cli: " + err);
        EXPECT_FALSE(fs::exists(folder / "a-1.kml"));
    }
    // Given texts that are numbers win over saved ones that are not.
    EXPECT_EQ(run({"-q", "--ns", "0", "--we", "0", "a.cld"}).status, 0);
    EXPECT_TRUE(fs::exists(folder / "a-1.kml"));
}

// The KML point line of a raw point with corrections of 0, in `datum`.
std::string pointLineIn(Datum datum, RawCoordinate longitude, RawCoordinate latitude)
{
    const auto position =
        positionInDatum(datum, coordinateDegrees(longitude, "E", 0, 0), coordinateDegrees(latitude, "N", 0, 0));
    return formatCoordinate(position.longitude) + "," + formatCoordinate(position.latitude) + ",0 ";
}

// A track in Beijing whose second point lies in Seoul.
constexpr RawCoordinate kSeoulLongitude = 457128000;
constexpr RawCoordinate kSeoulLatitude = 135252000;

TEST_F(CommandLine, TheDatumAskedOrSavedShiftsThePositionsAndPointsOutsideChinaAreWarnedOf)
{
    // The track has two points: the Beijing first point, and a second point from the Seoul
    // constants that lies outside China.
    TrackFileBuilder(1).slot({kFirstPoint, {kSeoulLongitude, kSeoulLatitude}}).writeTo(folder / "a.cld");
    const auto config = program.parent_path() / "config.ini";
    // The warning goes to standard error and counts the points left unshifted. Here the count is
    // 1.
    const std::string outside = "kld2kml-cli: warning: a.cld: 1 point outside China is left as it is\n";
    const auto beijing = [](Datum datum) { return pointLineIn(datum, kFirstPoint.longitude, kFirstPoint.latitude); };
    // The Seoul point is expected in WGS84 whatever datum is asked for, since points outside China
    // are left as they are.
    const std::string seoul = pointLineIn(Datum::wgs84, kSeoulLongitude, kSeoulLatitude);

    // Asked for in any case; -q silences the log, not the warning.
    auto result = run({"-q", "--ns", "0", "--we", "0", "--datum", "GCJ02", "a.cld"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, outside);
    EXPECT_THAT(pointLines(folder / "a-1.kml"), ElementsAre(beijing(Datum::gcj02), seoul));
    // This guards the test itself: if GCJ02 gave the same line as WGS84, the assertion above would
    // prove no shift.
    EXPECT_NE(beijing(Datum::gcj02), beijing(Datum::wgs84));
    // Asking for a datum on the command line never creates config.ini.
    EXPECT_FALSE(fs::exists(config));

    // Saved, it applies and is told; a datum asked for wins over it.
    test::writeFile(config, "[CONFIG]\r\nDatum=bd09\r\n");
    // A saved datum applies without being asked for. Its notice goes to standard error ahead of
    // the outside-China warning and names how to return to GPS positions.
    result = run({"--ns", "0", "--we", "0", "a.cld"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "kld2kml-cli: positions in bd09, the datum saved in " + text(config) +
                              " (--datum wgs84 gives GPS positions)\n" + outside);
    EXPECT_THAT(pointLines(folder / "a-1.kml"), ElementsAre(beijing(Datum::bd09), seoul));
    // A datum given on the command line replaces the saved one, and no notice is given.
    result = run({"--ns", "0", "--we", "0", "--datum", "wgs84", "a.cld"});
    EXPECT_EQ(result.err, "");
    EXPECT_THAT(pointLines(folder / "a-1.kml"), ElementsAre(beijing(Datum::wgs84), seoul));
    // No datum adds a description element to the document.
    EXPECT_EQ(contentsOf(folder / "a-1.kml").find("<description>"), std::string::npos);

    // --info tells the facts of the positions written, and warns alike.
    result = run({"--info", "--json", "--ns", "0", "--we", "0", "--datum", "gcj02", "a.cld"});
    // --info reports facts about the shifted positions that would be written, and gives the same
    // warning as a conversion.
    EXPECT_EQ(result.status, 0) << result.err;
    // The first point shifted to GCJ02 with no correction is expected to supply both min_lon and
    // max_lat in the JSON.
    const auto shifted = positionInDatum(Datum::gcj02, coordinateDegrees(kFirstPoint.longitude, "E", 0, 0),
                                         coordinateDegrees(kFirstPoint.latitude, "N", 0, 0));
    EXPECT_THAT(result.out, HasSubstr("\"min_lon\":" + numberText(shifted.longitude) +
                                      ",\"max_lat\":" + numberText(shifted.latitude) + ","));
    EXPECT_EQ(result.err, outside);

    // A saved text that names no datum fails before any file, named with its file and key, unless one is asked for.
    test::writeFile(config, "[CONFIG]\r\nDatum=mars\r\n");
    // The document is removed so that the next assertion can show the failed run wrote none.
    fs::remove(folder / "a-1.kml");
    // A saved datum that is none of the three fails with status 1, like a bad saved correction,
    // and names the file and the key.
    result = run({"a.cld"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err,
              "kld2kml-cli: " + text(config) + ": key Datum: 'mars' is not a datum: wgs84, gcj02 or bd09\n");
    EXPECT_FALSE(fs::exists(folder / "a-1.kml"));
    // A datum given on the command line means the bad saved one is never read. The run succeeds,
    // and config.ini is left byte for byte as it was.
    EXPECT_EQ(run({"-q", "--datum", "gcj02", "a.cld"}).status, 0);
    EXPECT_EQ(contentsOf(config), "[CONFIG]\r\nDatum=mars\r\n");

    // A datum asked for that is none is a usage error that lists them.
    result = run({"--datum", "wgs-84", "a.cld"});
    // A bad --datum value, unlike a bad saved one, is a usage error: status 2, followed by the
    // usage line and the hint.
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "kld2kml-cli: --datum: 'wgs-84' is not a datum: wgs84, gcj02 or bd09\n" + kUsageLine +
                              "Try 'kld2kml-cli --help' for more information.\n");
}

TEST_F(CommandLine, MakesAMissingOutputFolderWithItsParentsAsTheRunStarts)
{
    // The output folder and its missing parent "out" are created when the run starts.
    twoTrackExample("a.cld");
    // As the README's first example, on a fresh clone.
    const auto made = run({"-o", "out/sample", "a.cld"});
    // An empty err shows that creating the folder produces no message.
    EXPECT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(made.err, "");
    EXPECT_THAT(test::TemporaryFolder::namesIn(folder / "out" / "sample"), ElementsAre("a-1.kml"));
    // A second run into the folder made finds it there.
    EXPECT_EQ(run({"-q", "-o", "out/sample/", "a.cld"}).status, 0);

    // A run refused for any reason makes no folder.
    for (const auto& words : {std::vector<std::string>{"--ns", "abc", "-o", "new", "a.cld"},
                              std::vector<std::string>{"-o", "new", "a.cld", "a.cld"}}) {
        // Both refusals happen before the output folder would be made, so "new" never appears: one
        // for a bad number, one for the same input given twice.
        EXPECT_NE(run(words).status, 0);
        EXPECT_FALSE(fs::exists(folder / "new"));
    }
}

// An output folder that exists as a file is a usage error with status 2. A folder that cannot be
// made because a file sits on its path fails with status 1 and the system's reason.
TEST_F(CommandLine, RefusesAnOutputFolderThatIsAFileOrCannotBeMade)
{
    twoTrackExample("a.cld");
    test::writeFile(folder / "file", "mine");
    // With or without a trailing slash, "file" is reported as it was typed.
    const std::tuple<std::string, int, std::string> cases[] = {
        {"file", 2, "kld2kml-cli: the output folder (-o) file exists and is not a folder\n"},
        {"file/", 2, "kld2kml-cli: the output folder (-o) file/ exists and is not a folder\n"},
        // A file on the way: the folder cannot be made, and the system says why.
        {"file/sub", 1, "kld2kml-cli: the output folder (-o) file/sub cannot be made: "},
    };
    // The file "mine" is never replaced or changed, whichever case is run.
    for (const auto& [output, status, err] : cases) {
        const auto refused = run({"-o", output, "a.cld"});
        EXPECT_EQ(refused.status, status) << output;
        // Cases whose expected text ends in ": " expect a system reason to follow. Only the start,
        // that something follows, and that everything fits on one line are checked.
        if (err.ends_with(": ")) {
            // The system's reason follows, on the same line.
            EXPECT_THAT(refused.err, testing::StartsWith(err));
            // The + 1 requires more than the trailing newline after the colon, so a reason must
            // actually be there.
            EXPECT_GT(refused.err.size(), err.size() + 1) << refused.err;
            EXPECT_EQ(std::count(refused.err.begin(), refused.err.end(), '\n'), 1) << refused.err;
        } else {
            EXPECT_EQ(refused.err, err);
        }
        EXPECT_EQ(refused.out, "");
        EXPECT_EQ(contentsOf(folder / "file"), "mine");
        EXPECT_THAT(folder.names(), ElementsAre("a.cld", "bin", "file"));
    }
}

TEST_F(CommandLine, WarnsOfTracksPastTheEndAndFilesWithoutTracks)
{
    // Track 1 counts 3 points, the file ends inside the second.
    TrackFileBuilder(1)
        .slotCounting(3, {{1, 1}, {2, 2}})
        .truncate(TrackFileBuilder::pointOffset(1, 1) + 4)
        .writeTo(folder / "short.cld");
    // Two slots, both empty: the file's count is 2, but it holds no track with points, which gets
    // its own warning.
    TrackFileBuilder(2).slot({}).slot({}).writeTo(folder / "empty.cld");
    // The warning for short.cld counts the 2 points whose bytes run past the end. Its 3 points are
    // still written, with the missing bytes read as 0.
    const auto result = run({"-q", "short.cld", "empty.cld"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err,
              "kld2kml-cli: warning: short.cld: track 1 runs past the end of the file: its last 2 points read with "
              "missing bytes as 0 (--drop-missing leaves them out)\n"
              "kld2kml-cli: warning: empty.cld: the file holds no track\n");
    EXPECT_EQ(pointLines(folder / "short-1.kml").size(), 3u);
}

// An empty name is a usage error without the usage line. Track files are counted from 1 among the
// inputs only, so the second word gives "track file 2".
TEST_F(CommandLine, EmptyNamesAreUsageErrors)
{
    twoTrackExample("a.cld");
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{""}, "kld2kml-cli: track file 1 is an empty name\n"},
        {{"a.cld", ""}, "kld2kml-cli: track file 2 is an empty name\n"},
        {{"-o", "", "a.cld"}, "kld2kml-cli: the output folder (-o) is an empty name\n"},
    };
    for (const auto& [words, err] : cases) {
        const auto result = run(words);
        EXPECT_EQ(result.status, 2) << err;
        EXPECT_EQ(result.err, err);
        EXPECT_EQ(result.out, "");
    }
    EXPECT_FALSE(fs::exists(folder / "a-1.kml"));
}

TEST_F(CommandLine, UsageHelpAndVersion)
{
    // Each case has three wrong-usage forms: no words, an unknown option, and an option whose
    // value is missing.
    for (const auto& words :
         {std::vector<std::string>{}, std::vector<std::string>{"--bogus", "a.cld"}, std::vector<std::string>{"--ns"}}) {
        const auto result = run(words);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "");
        // What is wrong, the one usage line and where to learn more; not the whole help.
        EXPECT_THAT(result.err,
                    testing::EndsWith("\n" + kUsageLine + "Try 'kld2kml-cli --help' for more information.\n"));
        // Exactly three lines: the error, the usage line, and the hint. The whole help would be
        // many more.
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 3) << result.err;
    }
    const auto help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_THAT(help.out, HasSubstr("--output-dir"));
    EXPECT_EQ(help.err, "");
    // The help holds the usage line, which names every option the help
    // lists by one of its spellings, --help and --version aside.
    ASSERT_THAT(help.out, HasSubstr(kUsageLine));
    // Each indented help line that starts with '-' describes an option. Its first word is the
    // option's spellings, such as "-o,--output-dir".
    std::istringstream lines(help.out);
    std::size_t options = 0;
    for (std::string line; std::getline(lines, line);) {
        const auto dash = line.find_first_not_of(' ');
        // dash == 0 skips unindented lines, npos skips blank ones, and a first non-space that
        // isn't '-' marks a line that describes no option.
        if (dash == 0 || dash == std::string::npos || line[dash] != '-') continue;
        // find(' ', dash) returning npos makes the length huge, and substr then takes the rest of
        // the line.
        const std::string spellings = line.substr(dash, line.find(' ', dash) - dash);
        // --help and --version are left out because the usage line does not name them.
        if (spellings.find("--help") != std::string::npos || spellings == "--version") continue;
        ++options;
        bool named = false;
        // The spellings are split at commas. start <= size lets the last piece, after the final
        // comma, be checked. min(find, size) turns npos into the end, which ends the loop once
        // start passes it. For "-o,--output-dir" the pieces are "-o", then "--output-dir".
        for (std::size_t start = 0; start <= spellings.size();) {
            const auto comma = std::min(spellings.find(',', start), spellings.size());
            // One spelling inside "[" on the usage line is enough for the option to count as
            // named.
            named = named || kUsageLine.find("[" + spellings.substr(start, comma - start)) != std::string::npos;
            start = comma + 1;
        }
        EXPECT_TRUE(named) << spellings << " is not on the usage line";
    }
    // This guards the parsing: if no help line were recognised as an option, every check above
    // would pass vacuously.
    EXPECT_GE(options, 11u) << help.out;
    const auto version = run({"--version"});
    EXPECT_EQ(version.status, 0);
    // The version line is the program name followed by the version the build was given.
    EXPECT_EQ(version.out, std::string("kld2kml-cli ") + KLD2KML_VERSION + "\n");
}

// The config of interest is config.ini beside the program, never one in the working folder. The
// program only reads it and never writes it.
TEST_F(CommandLine, TakesItsDefaultCorrectionsFromTheConfigBesideItAndNeverWritesIt)
{
    // A copy of the program with a config.ini of its own.
    fs::create_directory(folder / "program");
    // A second copy with a folder of its own. Assigning it to `program` makes every later run()
    // use it.
    fs::copy_file(program, folder / "program" / program.filename());
    // From here on, program.parent_path() is folder/program, and that is where the config is
    // looked for.
    program = folder / "program" / program.filename();
    TrackFileBuilder(1).slot({{0, 0}}).writeTo(folder / "a.cld");

    EXPECT_EQ(run({"-q", "a.cld"}).status, 0);
    EXPECT_THAT(pointLines(folder / "a-1.kml"), ElementsAre(kZeroPointLine));
    EXPECT_FALSE(fs::exists(folder / "program" / "config.ini"));

    // Both "[config]" and the key "n,s = 1" are lower case, with spaces around "=", a ";" comment
    // line and LF line ends, and they are still read as the N,S correction.
    const std::string config = "; mine\n[config]\nn,s = 1\n";
    test::writeFile(folder / "program" / "config.ini", config);
    EXPECT_EQ(run({"-q", "a.cld"}).status, 0);
    // The saved N,S of 1 changes the zero point's line from kZeroPointLine.
    EXPECT_THAT(pointLines(folder / "a-1.kml"), ElementsAre("-0.097497247159481,0.103654973208904,0 "));
    // Given texts win over the saved ones.
    EXPECT_EQ(run({"-q", "--ns", "0", "--we", "0", "a.cld"}).status, 0);
    // --ns 0 and --we 0 replace the saved and default corrections alike, and give a line different
    // from both earlier ones.
    EXPECT_THAT(pointLines(folder / "a-1.kml"), ElementsAre("-0.0974694713950157,-0.0630116984248161,0 "));
    // The config is compared with the exact bytes written, so any rewrite would show up.
    EXPECT_EQ(contentsOf(folder / "program" / "config.ini"), config);
}

// A map page's tiles: the saved Tiles, TilesDatum and TiandituKey beside the
// program, --tiles over them; a saved value that cannot serve fails the run
// with the file and the key named.
TEST_F(CommandLine, MapPagesTakeTheSavedTilesUnlessGivenOthers)
{
    // A single track with one point yields a-1.html, whose tiles the lambda reads back.
    TrackFileBuilder(1).slot({kFirstPoint}).writeTo(folder / "a.cld");
    const fs::path config = program.parent_path() / "config.ini";
    const auto tilesOfPage = [&] { return contentsOf(folder / "a-1.html"); };
    // A saved tile template and its datum show up in the page's tile settings as "own" tiles, with
    // gcj02 set true.
    test::writeFile(config, "[CONFIG]\nTiles=https://t.example/{z}/{x}/{y}.png\nTilesDatum=gcj02\n");
    ASSERT_EQ(run({"-q", "-f", "html", "a.cld"}).status, 0);
    EXPECT_THAT(tilesOfPage(), HasSubstr("\"url\":\"https://t.example/{z}/{x}/{y}.png\",\"subdomains\":\"abc\","
                                         "\"attribution\":\"\",\"maxZoom\":19,\"gcj02\":true}"));
    EXPECT_THAT(tilesOfPage(), HasSubstr("\"tiles\":\"own\""));
    // --tiles with a named source replaces the saved template, which then appears nowhere in the
    // page.
    ASSERT_EQ(run({"-q", "-f", "html", "--tiles", "amap", "a.cld"}).status, 0);
    EXPECT_THAT(tilesOfPage(), HasSubstr("\"tiles\":\"amap\""));
    EXPECT_THAT(tilesOfPage(), Not(HasSubstr("t.example")));
    // Other formats never read them.
    test::writeFile(config, "[CONFIG]\nTiles=google\n");
    // A GPX-only run never reads the saved Tiles, so the bad "google" does no harm. Adding html to
    // the formats makes it fail with the file and the key named.
    EXPECT_EQ(run({"-q", "-f", "gpx", "a.cld"}).status, 0);
    const auto refused = run({"-q", "-f", "gpx,html", "a.cld"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_THAT(refused.err, testing::StartsWith("kld2kml-cli: " + text(config) + ": key Tiles: 'google' is neither"));
    // tianditu needs a saved TiandituKey. With none, the run fails with status 1 instead of 2.
    const auto keyless = run({"-q", "-f", "html", "--tiles", "tianditu", "a.cld"});
    EXPECT_EQ(keyless.status, 1);
    EXPECT_EQ(keyless.err,
              "kld2kml-cli: tianditu needs the user's own Tianditu key (TiandituKey in config.ini)\n");
}

#ifndef _WIN32
// --open hands each document written to xdg-open, its absolute name as one
// argument whatever it holds, the first ten of a run; the rest are told of.
// With no display nothing is started and a warning says so; the status stays.
TEST_F(CommandLine, OpensTheFirstTenDocumentsWrittenWithXdgOpen)
{
    const fs::path tools = folder / "tools";
    fs::create_directory(tools);
    const fs::path noted = folder / "opened.txt";
    // An xdg-open that notes each of its arguments on a line of its own.
    test::writeFile(tools / "xdg-open",
                    "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + text(noted) + "'; done\n");
    // owner_all makes the script executable. Without that, it could not be started in place of the
    // real xdg-open.
    fs::permissions(tools / "xdg-open", fs::perms::owner_all);
    // A name with spaces, a semicolon, a command substitution, quotes and a leading dash. Arriving
    // as one intact line proves it went to xdg-open as a single argument, never through a shell.
    const std::string input = "a b; $(touch gotcha) \"q\" -x.cld";
    TrackFileBuilder builder(12);
    // Twelve one-point tracks give twelve documents, two past the ten a run opens.
    for (int i = 0; i < 12; ++i) builder.slot({kFirstPoint});
    builder.writeTo(folder / input);
    const std::string path = "/usr/bin:/bin";
    // The openers are started and not waited for. This polls up to 100 times, 50 ms apart, about 5
    // s in all, until `lines` lines are there, then returns whatever was noted.
    const auto opened = [&](std::size_t lines) {
        // The openers run on their own: their notes are waited for.
        for (int i = 0; i < 100 && test::occurrences(fs::exists(noted) ? contentsOf(noted) : "", "\n") < lines; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return fs::exists(noted) ? contentsOf(noted) : std::string();
    };

    // DISPLAY is set and WAYLAND_DISPLAY left empty, so a desktop appears to be there. "--" keeps
    // the name's leading dash from being read as an option.
    const auto result = run({"-q", "-f", "html", "--open", "--", input},
                            {{"PATH", text(tools) + ":" + path}, {"DISPLAY", ":99"}, {"WAYLAND_DISPLAY", ""}});
    EXPECT_EQ(result.status, 0);
    // The cap is reported on standard error. The status stays 0 because all twelve documents were
    // written.
    EXPECT_EQ(result.err, "kld2kml-cli: warning: opened 10 documents, the most a run opens; 2 others were written "
                          "and left unopened\n");
    std::string expected;
    // The first ten documents, as absolute paths, are the ones expected to have been opened.
    for (int i = 1; i <= 10; ++i) expected += text(folder / ("a b; $(touch gotcha) \"q\" -x-" + std::to_string(i) + ".html")) + "\n";
    std::string lines = opened(10);
    std::vector<std::string> sorted;
    // `lines` is both the source of the stream and getline's target. This works because
    // istringstream copies the string when it is built. The lines are sorted because the openers
    // may finish in any order.
    for (std::istringstream in(lines); std::getline(in, lines);) sorted.push_back(lines + "\n");
    std::sort(sorted.begin(), sorted.end());
    std::vector<std::string> want;
    for (std::istringstream in(expected); std::getline(in, expected);) want.push_back(expected + "\n");
    std::sort(want.begin(), want.end());
    EXPECT_EQ(sorted, want);
    // No gotcha file: the $(touch gotcha) in the name was never run.
    EXPECT_FALSE(fs::exists(folder / "gotcha"));
    EXPECT_TRUE(fs::exists(folder / "a b; $(touch gotcha) \"q\" -x-12.html"));

    fs::remove(noted);
    // With both DISPLAY and WAYLAND_DISPLAY empty, no opener is started at all. The run only warns
    // and still ends with status 0.
    const auto headless =
        run({"-q", "-f", "kml", "--open", "--", input}, {{"PATH", text(tools) + ":" + path}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}});
    EXPECT_EQ(headless.status, 0);
    EXPECT_EQ(headless.err, "kld2kml-cli: warning: no program could open the documents written (no desktop?); "
                            "they are written all the same\n");
    EXPECT_FALSE(fs::exists(noted));
    EXPECT_TRUE(fs::exists(folder / "a b; $(touch gotcha) \"q\" -x-12.kml"));
}
#endif

#ifndef _WIN32
// Locales are POSIX's: Windows takes the separator from the user's settings.
TEST_F(CommandLine, ParsesCorrectionsWithTheLocalesSeparatorButWritesPoints)
{
    // Sets up an environment with a locale whose decimal separator is a comma, and skips the test
    // where the system has no such locale.
    const test::CommaDecimalSeparator comma(folder.path());
    if (!comma.problem().empty()) GTEST_SKIP() << comma.problem();
    const test::Environment& environment = comma.environment();
    TrackFileBuilder(1).slot({kFirstPoint}).writeTo(folder / "a.cld");

    // With the comma locale, "-0,01" is read as -0.01 and gives the same point line. The KML
    // points are still written with a dot.
    EXPECT_EQ(run({"-q", "--ns", "-0,01", "--we", "-0,01", "a.cld"}, environment).status, 0);
    EXPECT_THAT(pointLines(folder / "a-1.kml"), ElementsAre(kFirstPointLine));
    // "." is a decimal mark there too: the defaults, and texts saved under a dot locale, convert alike.
    for (const auto& words :
         {std::vector<std::string>{"-q", "a.cld"}, std::vector<std::string>{"-q", "--ns", "-0.01", "a.cld"}}) {
        // A dot is still read as a decimal mark, so the built-in defaults and texts written with a
        // dot give the same result.
        const auto dot = run(words, environment);
        EXPECT_EQ(dot.status, 0) << dot.err;
        EXPECT_THAT(pointLines(folder / "a-1.kml"), ElementsAre(kFirstPointLine));
    }
    // A thousands separator is still no part of a number.
    EXPECT_EQ(run({"--ns", "1.000,5", "a.cld"}, environment).err,
              "kld2kml-cli: --ns: '1.000,5' is not a valid floating point value\n");
}
#endif

// The input and the output folder have non-Latin names and a space. test::utf8Path builds the
// paths the tests check from the same UTF-8 text.
TEST_F(CommandLine, TakesNamesInAnyScriptForInputsAndTheOutputFolder)
{
    const std::string input = "北京 walk.cld";
    const std::string output = "输出";
    fs::create_directory(folder / test::utf8Path(output));
    TrackFileBuilder(1).slot({kFirstPoint}).writeTo(folder / test::utf8Path(input));
    // The second run writes over the documents from the first. namesIn then shows that it left one
    // document, not a renamed second copy.
    for (int run = 0; run < 2; ++run) {  // the second run replaces the documents
        // `run` here is the loop counter, so the fixture's method has to be reached through
        // this->.
        const auto result = run == 0 ? this->run({"-o", output, input}) : this->run({"-q", "-o", output, input});
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, "");
        const auto document = folder / test::utf8Path(output) / test::utf8Path("北京 walk-1.kml");
        EXPECT_THAT(pointLines(document), ElementsAre(kFirstPointLine));
        EXPECT_THAT(contentsOf(document),
                    HasSubstr("\r\n" + text(folder / test::utf8Path(output) / test::utf8Path("北京 walk-1")) + "\r\n"));
        EXPECT_THAT(test::TemporaryFolder::namesIn(folder / test::utf8Path(output)), ElementsAre("北京 walk-1.kml"));
    }
    // Redirected, the log is UTF-8 with LF line ends on every system.
    EXPECT_EQ(run({"-o", output, input}).out, "轨迹个数：1\n1号轨迹点数：1\n");
    // A missing non-Latin name is reported as typed and as its absolute path, in UTF-8.
    const auto missing = run({"上海.cld"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "kld2kml-cli: 上海.cld: Cannot open file " + text(folder / "上海.cld") + ": " +
                               test::systemWords(std::errc::no_such_file_or_directory, 2) + "\n");
}

TEST_F(CommandLine, InputsThatReachOneFolderThroughALinkWouldWriteTheSameDocuments)
{
    fs::create_directory(folder / "a");
    twoTrackExample("a/x.cld");
    // "al" leads to a, and "up" leads to the test's folder itself, so "up/al" and "up/up/a" reach
    // a too. The targets are relative to each link's own folder.
    if (!linkFolder("a", folder / "al") || !linkFolder(".", folder / "up"))
        GTEST_SKIP() << "the system lets this user make no folder links";
    // Wine makes the link, and then does not follow it.
    if (!fs::exists(folder / "up" / "al" / "x.cld")) GTEST_SKIP() << "the system's folder links lead nowhere";
    // Each pair names the same x.cld by different routes through the links. Both inputs would
    // write the same x-N documents.
    std::vector<std::vector<std::string>> colliding{
        {"a/x.cld", "al/x.cld"},
        {"al/x.cld", "up/a/x.cld"},
        {"up/al/x.cld", "up/up/a/x.cld"},
    };
#ifdef _WIN32
    colliding.push_back({"a/x.cld", "AL/X.CLD"});
#endif
    // The message names the documents by the second input's route as typed, without resolving
    // links. For {"al/x.cld", "up/a/x.cld"} it names folder/up/a/x-N.kml.
    for (const auto& inputs : colliding) {
        const auto result = run(inputs);
        EXPECT_EQ(result.status, 2) << inputs.back();
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "kld2kml-cli: " + inputs.front() + " and " + inputs.back() + " would both write " +
                                  text((folder / inputs.back()).parent_path() / "x") + "-N.kml\n");
        EXPECT_THAT(test::TemporaryFolder::namesIn(folder / "a"), ElementsAre("x.cld"));
    }
    // Each alone converts, into the folder the link leads to.
    EXPECT_EQ(run({"-q", "up/al/x.cld"}).status, 0);
    // Alone, the linked route converts, and the document lands in the real folder a beside x.cld.
    EXPECT_THAT(test::TemporaryFolder::namesIn(folder / "a"), ElementsAre("x-1.kml", "x.cld"));
}

#ifdef _WIN32
TEST_F(CommandLine, InputsThatReachOneFolderByItsShortNameWouldWriteTheSameDocuments)
{
    const std::string longName = "a folder with a long name";
    fs::create_directory(folder / longName);
    twoTrackExample(longName + "/x.cld");
    // GetShortPathNameW returns the number of characters written, or 0 on failure, and the resize
    // keeps exactly those.
    std::wstring shortPath(MAX_PATH, L'\0');
    shortPath.resize(GetShortPathNameW((folder / longName).c_str(), shortPath.data(), MAX_PATH));
    ASSERT_FALSE(shortPath.empty());
    const std::string shortName = text(fs::path(shortPath).filename());
    // A file system that keeps no 8.3 names gives the long name back, and then there is nothing to
    // test.
    if (shortName == longName) GTEST_SKIP() << "the file system keeps no short names";
    // The long and short spellings of the same folder count as the same documents, just as links
    // do.
    const auto result = run({longName + "/x.cld", shortName + "/x.cld"});
    EXPECT_EQ(result.status, 2);
    EXPECT_THAT(result.err, HasSubstr(" would both write "));
    EXPECT_THAT(test::TemporaryFolder::namesIn(folder / longName), ElementsAre("x.cld"));
}
#endif

TEST_F(CommandLine, WarnsInOneLineForAFileOfEveryTrackThatRunsPastTheEnd)
{
    // Seven slots; a track counts one point, or so many that the given number of them lie past the end.
    const auto trackFile = [&](const std::string& name, const std::map<std::uint64_t, std::uint64_t>& pastEnd) {
        // Seven slots. The file is exactly sizeOfSlots(7) bytes long, so `size` is where the file
        // ends.
        constexpr std::uint64_t kTracks = 7;
        const std::uint64_t size = TrackFileBuilder::sizeOfSlots(kTracks);
        TrackFileBuilder builder(kTracks);
        for (std::uint64_t track = 1; track <= kTracks; ++track) {
            // Where the given track's first point starts in the file.
            const std::uint64_t firstPoint = TrackFileBuilder::pointOffset(track, 0);
            const auto past = pastEnd.find(track);
            // A track listed in pastEnd counts the points that fit between its first point and the
            // file's end, plus the given number more, which then lie past the end. Every other
            // track counts its one point.
            builder.slotCounting(
                static_cast<std::uint32_t>(
                    past == pastEnd.end() ? 1 : (size - firstPoint) / track_file::kPointSize + past->second),
                {{1, 1}});
        }
        builder.writeTo(folder / name);
    };
    // one.cld has track 7 with 1 point past the end. The 1001 points expected in one-7.kml mean
    // that 1000 of them fit in the file.
    trackFile("one.cld", {{7, 1}});
    trackFile("two.cld", {{1, 1}, {2, 2}});
    // many.cld has 1+1+1+1+11 = 15 points past the end. Tracks 3, 4 and 5 are run together as
    // "3-5" in the warning.
    trackFile("many.cld", {{1, 1}, {3, 1}, {4, 1}, {5, 1}, {7, 11}});
    trackFile("none.cld", {});
    // none.cld has no track running past the end, so it gives no warning. Each affected file gets
    // one line, whatever the number of tracks.
    const auto result = run({"-q", "one.cld", "two.cld", "many.cld", "none.cld"});
    EXPECT_EQ(result.status, 0);
    const std::string prefix = "kld2kml-cli: warning: ";
    // A single point gets the singular "point reads" and "leaves it out". Several tracks get "in
    // all" with the total.
    EXPECT_EQ(result.err,
              prefix +
                  "one.cld: track 7 runs past the end of the file: its last 1 point reads with missing bytes as 0 "
                  "(--drop-missing leaves it out)\n" +
                  prefix +
                  "two.cld: tracks 1 and 2 run past the end of the file: 3 points in all read with missing bytes as 0 "
                  "(--drop-missing leaves them out)\n" +
                  prefix +
                  "many.cld: tracks 1, 3-5 and 7 run past the end of the file: 15 points in all read with missing "
                  "bytes as 0 (--drop-missing leaves them out)\n");
    // The documents are written all the same, the points past the end among them.
    EXPECT_EQ(pointLines(folder / "one-7.kml").size(), 1001u);
    // Track 6 of many.cld is untouched by the cut and still gets its document.
    EXPECT_TRUE(fs::exists(folder / "many-6.kml"));
}

// These tracks are counted in the file's header, but their slots are partly or wholly missing.
// That differs from a track whose points run past the end.
TEST_F(CommandLine, WarnsOfCountedTracksPastTheEndAndInfoWarnsAlike)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::string log;
        std::string warnings;
    };
    const std::string prefix = "kld2kml-cli: warning: ";
    // cut.cld counts 3 tracks but holds one slot, so tracks 2 and 3 lie wholly past the end. The
    // log still gives the count of 3.
    const Case cases[] = {
        // Cut on a slot boundary: one of the three counted slots is there.
        {"cut.cld", TrackFileBuilder(3).slot({kFirstPoint}).bytes(), "轨迹个数：3\n1号轨迹点数：1\n",
         prefix + "cut.cld: tracks 2-3 lie past the end of the file\n"},
        {"last.cld", TrackFileBuilder(3).slot({kFirstPoint}).slot({}).bytes(), "轨迹个数：3\n1号轨迹点数：1\n",
         prefix + "last.cld: track 3 lies past the end of the file\n"},
        // Cut inside the count word of track 2.
        {"word.cld",
         TrackFileBuilder(2).slot({kFirstPoint}).slot({{5, 5}}).truncate(TrackFileBuilder::sizeOfSlots(1) + 2).bytes(),
         "轨迹个数：2\n1号轨迹点数：1\n", prefix + "word.cld: track 2 lies past the end of the file\n"},
        // Its last point's bytes past the end, and the slots after it.
        {"both.cld", TrackFileBuilder(3).slotCounting(1001, {kFirstPoint}).bytes(), "轨迹个数：3\n1号轨迹点数：1001\n",
         prefix +
             "both.cld: track 1 runs past the end of the file: its last 1 point reads with missing bytes as 0 "
             "(--drop-missing leaves it out)\n" +
             prefix + "both.cld: tracks 2-3 lie past the end of the file\n"},
        {"header.cld", TrackFileBuilder(2).bytes(), "轨迹个数：2\n",
         prefix + "header.cld: tracks 1-2 lie past the end of the file\n" + prefix +
             "header.cld: the file holds no track\n"},
        {"whole.cld", TrackFileBuilder(2).slot({kFirstPoint}).slot({}).bytes(), "轨迹个数：2\n1号轨迹点数：1\n", ""},
    };
    // Each file is written over the last case's one, under its own name, and checked on its own.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::writeFile(folder / c.name, c.bytes);
        const auto converted = run({c.name});
        EXPECT_EQ(converted.status, 0);
        EXPECT_EQ(converted.out, c.log);
        EXPECT_EQ(converted.err, c.warnings);
        // -q silences the log, not the warnings; one document of the file is warned of alike.
        EXPECT_EQ(run({"-q", c.name}).err, c.warnings);
        // --one-file writes a single document per input, and the warnings stay the same.
        EXPECT_EQ(run({"-q", "--one-file", c.name}).err, c.warnings);
        // --info, with or without --json, writes nothing but gives the same warnings on standard
        // error.
        for (const auto& info : {std::vector<std::string>{"--info", c.name}, {"--info", "--json", c.name}}) {
            const auto facts = run(info);
            EXPECT_EQ(facts.status, 0);
            EXPECT_EQ(facts.err, c.warnings);
        }
    }
}

TEST_F(CommandLine, AWordThatLooksLikeAnOptionIsNamedAsAnUnknownOneWithTheHint)
{
    twoTrackExample("-q.cld");
    twoTrackExample("a.cld");
    // A leading dash marks an unknown option, even in a file name such as "-q.cld" or "-5.cld". So
    // does a near miss such as --nss, after an --output-dir=out that was accepted.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"-q.cld"}, "-q.cld"},
        {{"a.cld", "--bogus"}, "--bogus"},
        {{"-qx", "a.cld"}, "-qx"},
        {{"-o", "out", "-5.cld"}, "-5.cld"},
        {{"--output-dir=out", "--nss", "1", "a.cld"}, "--nss"},
    };
    for (const auto& [words, unknown] : cases) {
        const auto result = run(words);
        EXPECT_EQ(result.status, 2) << unknown;
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "kld2kml-cli: unknown option " + unknown +
                                  " (put -- before file names that begin with -)\n" + kUsageLine +
                                  "Try 'kld2kml-cli --help' for more information.\n");
    }
    // None of the refused runs wrote a document or made the folder "out".
    EXPECT_THAT(folder.names(), ElementsAre("-q.cld", "a.cld", "bin"));
    // Values of options may begin with "-"; after "--" every word is a file name.
    const auto converted = run({"-q", "--ns", "-0.01", "-o", "-out", "--", "-q.cld", "--"});
    // "-0.01" and "-out" are taken as option values. After "--", "-q.cld" is converted into -out,
    // and the second "--" is a file name that does not exist, which fails the run with status 1.
    EXPECT_EQ(converted.status, 1);
    EXPECT_THAT(converted.err, testing::StartsWith("kld2kml-cli: --: Cannot open file "));
    // -out did not exist, and the run created it.
    EXPECT_THAT(test::TemporaryFolder::namesIn(folder / "-out"), ElementsAre("-q-1.kml"));
}

TEST_F(CommandLine, APathThatBeginsWithASlashIsAFileName)
{
    twoTrackExample("a.cld");
    // From the root of the working folder's drive on Windows, absolute elsewhere.
    const std::string rooted = text(fs::path("/") / folder.path().relative_path() / "a.cld");
    const auto converted = run({"-q", rooted});
    EXPECT_EQ(converted.status, 0) << converted.err;
    EXPECT_TRUE(fs::exists(folder / "a-1.kml"));
    // "/q" is a missing file, not an option, so it fails to open with status 1.
    const auto missing = run({"/q"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_THAT(missing.err, testing::StartsWith("kld2kml-cli: /q: Cannot open file "));
}

#ifdef _WIN32
TEST_F(CommandLine, ExpandsTheWildcardsThatWindowsShellsPassOn)
{
    fs::create_directory(folder / "sub");
    twoTrackExample("a.cld");
    twoTrackExample("B.CLD");
    twoTrackExample("c.txt");
    twoTrackExample("sub/d.cld");
    // The wildcards are expanded by the program. c.txt doesn't match, and "sub\\?.cld" matches
    // d.cld inside sub.
    const auto all = run({"*.cld", "sub\\?.cld"});
    EXPECT_EQ(all.status, 0) << all.err;
    // In name order, letter case aside, each under its folder as typed.
    EXPECT_EQ(all.out,
              "a.cld\n轨迹个数：2\n1号轨迹点数：2\nB.CLD\n轨迹个数：2\n1号轨迹点数：2\n"
              "sub\\d.cld\n轨迹个数：2\n1号轨迹点数：2\n");
    // The documents land beside each matched input. B.CLD writes B-1.kml, keeping the letter case
    // of its stem.
    EXPECT_THAT(folder.names(), ElementsAre("B-1.kml", "B.CLD", "a-1.kml", "a.cld", "bin", "c.txt", "sub"));
    EXPECT_TRUE(fs::exists(folder / "sub" / "d-1.kml"));
    // A pattern that matches nothing is a name of its own, and no file has it.
    const auto none = run({"-q", "none*.cld"});
    // A pattern that matches nothing is tried as a literal name and fails like a missing file.
    EXPECT_EQ(none.status, 1);
    EXPECT_THAT(none.err, testing::StartsWith("kld2kml-cli: none*.cld: Cannot open file "));
}

TEST_F(CommandLine, TakesTheDecimalSeparatorFromTheUsersRegionalSettingsAsTheWindowDoes)
{
    // Sets the user's regional decimal separator to a comma. Unlike the POSIX case, this is
    // required rather than skipped, and no environment is passed.
    const test::CommaDecimalSeparator comma;
    ASSERT_EQ(comma.problem(), "");
    TrackFileBuilder(1).slot({kFirstPoint}).writeTo(folder / "a.cld");
    // Both the comma and the dot spellings give kFirstPointLine.
    for (const auto& correction : {"-0,01", "-0.01"}) {
        const auto result = run({"-q", "--ns", correction, "--we", correction, "a.cld"});
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_THAT(pointLines(folder / "a-1.kml"), ElementsAre(kFirstPointLine));
    }
    // A text holding both a dot and a comma is refused. Here the dot can't serve as a thousands
    // separator.
    EXPECT_EQ(run({"--ns", "1.000,5", "a.cld"}).err,
              "kld2kml-cli: --ns: '1.000,5' is not a valid floating point value\n");
}
#else
TEST_F(CommandLine, LeavesWildcardsToTheShell)
{
    twoTrackExample("x*.cld");
    twoTrackExample("xy.cld");
    EXPECT_EQ(run({"-q", "x*.cld"}).status, 0);
    // Without expansion, "x*.cld" is the literal name of a file. Its document is x*-1.kml, and
    // xy.cld is not converted.
    EXPECT_THAT(folder.names(), ElementsAre("bin", "x*-1.kml", "x*.cld", "xy.cld"));
}
#endif

// Runs the same words with standard output unwritable or closed, as the parameter chooses.
class StandardOutput : public CommandLine, public testing::WithParamInterface<Output> {
protected:
    Result runWith(const std::vector<std::string>& words)
    {
        return test::runProgram(program, words, folder.path(), {.output = GetParam()});
    }
};

TEST_P(StandardOutput, ThatFailsFailsTheRunOnceAllIsDone)
{
    twoTrackExample("two.cld");
    // A run with a working standard output gives the document the broken runs must reproduce.
    ASSERT_EQ(run({"-q", "two.cld"}).status, 0);
    const std::string expected = contentsOf(folder / "two-1.kml");
    fs::remove(folder / "two-1.kml");
#ifdef _WIN32
    const std::string reason = "";
#else
    const std::string reason = GetParam() == Output::Closed ? "Bad file descriptor\n" : "No space left on device\n";
#endif
    // A conversion, --help and --version all write to standard output, and each one fails when it
    // can't.
    for (const auto& words : {std::vector<std::string>{"-o", ".", "two.cld"}, std::vector<std::string>{"--help"},
                              std::vector<std::string>{"--version"}}) {
        const auto result = runWith(words);
        EXPECT_EQ(result.status, 1) << words.front();
        EXPECT_THAT(result.err, testing::StartsWith("kld2kml-cli: write error: " + reason)) << words.front();
        // The write error is reported once, on one line, not once for each failed write.
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    }
    // The documents are made all the same, and no log line finds its way into one.
    EXPECT_EQ(contentsOf(folder / "two-1.kml"), expected);
    // With nothing to write, nothing fails.
    const auto quiet = runWith({"-q", "-o", ".", "two.cld"});
    // With -q, nothing is written to standard output, so its state does not matter.
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.err, "");
}

TEST_F(CommandLine, WritesEveryFormatAskedForEachInAFileOfItsOwn)
{
    twoTrackExample("walk.cld");
    ASSERT_EQ(run({"-q", "walk.cld"}).status, 0);
    const std::string plain = contentsOf(folder / "walk-1.kml");
    fs::remove(folder / "walk-1.kml");
    // Each format once, whatever the list repeats; KML as the default run writes it.
    const auto result = run({"-q", "-f", "csv,kml,gpx,geojson,kmz,csv", "walk.cld"});
    // csv appears twice in the list but gives one document. The five distinct formats give five
    // documents.
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_THAT(folder.names(), ElementsAre("bin", "walk-1.csv", "walk-1.geojson", "walk-1.gpx", "walk-1.kml",
                                            "walk-1.kmz", "walk.cld"));
    // The KML is byte for byte what a run with no -f writes.
    EXPECT_EQ(contentsOf(folder / "walk-1.kml"), plain);
    // Each format is recognised by its opening bytes. The KMZ starts like a ZIP archive, and the
    // CSV starts with its header row and CRLF.
    const std::pair<const char*, std::string> starts[] = {
        {"walk-1.csv", "track,point,latitude,longitude\r\n1,1,"},
        {"walk-1.gpx", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"},
        {"walk-1.geojson", "{"},
        {"walk-1.kmz", std::string("PK\x03\x04", 4)},
    };
    for (const auto& [name, start] : starts) EXPECT_THAT(contentsOf(folder / name), testing::StartsWith(start)) << name;
}

TEST_F(CommandLine, OneFileHoldsEveryTrackOfAnInputNamedAfterIt)
{
    // Three slots, the middle one empty: the single document holds tracks 1 and 3.
    TrackFileBuilder(3).slot({{1, 1}}).slot({}).slot({{2, 2}, {3, 3}}).writeTo(folder / "day.cld");
    const auto result = run({"--one-file", "-f", "kml,csv", "day.cld"});
    EXPECT_EQ(result.status, 0) << result.err;
    // The log is the one of a run of documents per track.
    EXPECT_EQ(result.out, "轨迹个数：3\n1号轨迹点数：1\n3号轨迹点数：2\n");
    // --one-file names each document after the input alone, with no track number.
    EXPECT_THAT(folder.names(), ElementsAre("bin", "day.cld", "day.csv", "day.kml"));
    const std::string kml = contentsOf(folder / "day.kml");
    // One Placemark per track with points; the empty track 2 has none.
    EXPECT_EQ(test::occurrences(kml, "<Placemark>"), 2u);
    // Inside the single KML, track 3 keeps the name of its per-track document, day-3.
    EXPECT_THAT(kml, HasSubstr(text(folder / "day-3")));
    const std::string csv = contentsOf(folder / "day.csv");
    // Track 1's one point gives one CSV row starting "1,", and track 3's two points give two rows.
    EXPECT_EQ(test::occurrences(csv, "\r\n1,"), 1u);
    EXPECT_EQ(test::occurrences(csv, "\r\n3,"), 2u);
    // A file without tracks writes no document and is said to hold none.
    TrackFileBuilder(1).slot({}).writeTo(folder / "none.cld");
    // With no track, --one-file writes no document. The run still ends with status 0 and a
    // warning.
    const auto none = run({"-q", "--one-file", "none.cld"});
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(none.err, "kld2kml-cli: warning: none.cld: the file holds no track\n");
    EXPECT_FALSE(fs::exists(folder / "none.kml"));
}

// A document that would be written over one of the run's inputs → the words
// and the message naming the document and the input.
struct OverInputCase {
    const char* what;
    std::vector<std::string> words;
    const char* writer;    // the input whose document it is
    const char* document;  // the document's file, from the test's folder
    const char* input;     // the input it would be written over, as given
};

// Any document that would be written over an input refuses the whole run with status 2. No other
// document is written either.
TEST_F(CommandLine, RefusesADocumentThatWouldBeWrittenOverAnInputAndWritesNothing)
{
    fs::create_directories(folder / "a");
    twoTrackExample("walk.cld");
    twoTrackExample("a/x.cld");
    // Files that are no track files, as a slip of tab completion gives them.
    const std::map<std::string, std::string> kept{
        {"walk.kml", "<?xml version=\"1.0\"?><kml>a walk</kml>"},
        {"trip.csv", "track,point,latitude,longitude\r\n1,1,39.8,116.2\r\n"},
        {"walk.gpx", "<?xml version=\"1.0\"?><gpx/>"},
        {"walk-2.kml", "<kml>track 2</kml>"},
        {"walk-1.gpx", "<gpx>track 1</gpx>"},
        {"a/walk.kml", "<kml>in a</kml>"},
        {"a/x-12.csv", "12"},
    };
    // These files are given as inputs although they are no track files. Their contents are checked
    // after every case to show they were never written over.
    for (const auto& [name, contents] : kept) test::writeFile(folder / name, contents);

    // The first case: one KML for the input walk.kml is named walk.kml, which is the input itself.
    std::vector<OverInputCase> cases{
        {"OneFileOfAKml", {"--one-file", "walk.kml"}, "walk.kml", "walk.kml", "walk.kml"},
        {"OneFileCsvOfACsv", {"--one-file", "-f", "csv", "trip.csv"}, "trip.csv", "trip.csv", "trip.csv"},
        {"OneFileTheSecondFormat", {"--one-file", "-f", "kml,gpx", "walk.gpx"}, "walk.gpx", "walk.gpx", "walk.gpx"},
        // An input whose stem ends in a document's extension writes the document of that name.
        {"OneFileAnotherInput", {"--one-file", "walk.kml.cld", "walk.kml"}, "walk.kml.cld", "walk.kml", "walk.kml"},
        {"ATrackOfAnotherInput", {"walk.cld", "walk-2.kml"}, "walk.cld", "walk-2.kml", "walk-2.kml"},
        {"ATrackInTheSecondFormat",
         {"-f", "kml,gpx", "walk-1.gpx", "walk.cld"},
         "walk.cld",
         "walk-1.gpx",
         "walk-1.gpx"},
        {"ATrackIntoTheOutputFolder",
         {"-f", "csv", "-o", "a", "x.cld", "a/x-12.csv"},
         "x.cld",
         "a/x-12.csv",
         "a/x-12.csv"},
        {"AnotherSpelling",
         {"-o", "a/../a/.", "--one-file", "./a/walk.kml"},
         "./a/walk.kml",
         "a/walk.kml",
         "./a/walk.kml"},
    };
    // Written after `kept`, so that `before` below counts them among the files that must stay.
    twoTrackExample("x.cld");
    twoTrackExample("walk.kml.cld");
#ifdef _WIN32
    // Windows' names ignore letter case.
    cases.push_back(
        {"InAnyCase", {"--one-file", "-o", "A", "-f", "kml", "a/WALK.KML"}, "a/WALK.KML", "A/WALK.kml", "a/WALK.KML"});
#endif
    // Through a folder link, where the system lets this user make one that it follows.
    if (linkFolder("a", folder / "al") && fs::exists(folder / "al" / "x.cld")) {
        // The link route to the same file is caught just as the direct one is, while the message
        // names the document by its real absolute path.
        cases.push_back(
            {"ThroughALink", {"--one-file", "-o", "al", "a/walk.kml"}, "a/walk.kml", "al/walk.kml", "a/walk.kml"});
        cases.push_back({"ATrackThroughALink",
                         {"-f", "csv", "-o", "a", "x.cld", "al/x-12.csv"},
                         "x.cld",
                         "a/x-12.csv",
                         "al/x-12.csv"});
    }
    // Taken before any case runs. Comparing with it after each case shows that nothing was made or
    // removed.
    const auto before = folder.names();

    // The refusals run before the later conversions, which write walk-1.csv and walk.csv and would
    // change `before`.
    for (const auto& c : cases) {
        const auto result = run(c.words);
        EXPECT_EQ(result.status, 2) << c.what;
        EXPECT_EQ(result.out, "") << c.what;
        // The document is named by its absolute, normalised path, and the input as it was given.
        EXPECT_EQ(result.err, "kld2kml-cli: " + std::string(c.writer) + " would write " +
                                  text(fs::absolute(folder / c.document).lexically_normal()) + " over the track file " +
                                  c.input + "\n")
            << c.what;
        EXPECT_EQ(folder.names(), before) << c.what;
        EXPECT_THAT(test::TemporaryFolder::namesIn(folder / "a"), ElementsAre("walk.kml", "x-12.csv", "x.cld"))
            << c.what;
        for (const auto& [name, contents] : kept) EXPECT_EQ(contentsOf(folder / name), contents) << c.what << name;
    }

    // Names that only look like a document's are no reason to refuse.
    for (const auto& words : {std::vector<std::string>{"-q", "-f", "csv", "walk.cld", "walk-2.kml"},
                              std::vector<std::string>{"-q", "--one-file", "-f", "csv", "walk.cld", "walk-2.kml"}}) {
        // A CSV of walk.cld doesn't collide with the input walk-2.kml, so these runs aren't
        // refused, whatever becomes of walk-2.kml as a track file.
        const auto result = run(words);
        EXPECT_THAT(result.err, testing::Not(HasSubstr("over the track file")));
        EXPECT_EQ(contentsOf(folder / "walk-2.kml"), kept.at("walk-2.kml"));
    }
    // walk-1.csv comes from the per-track run and walk.csv from the --one-file run.
    EXPECT_TRUE(fs::exists(folder / "walk-1.csv"));
    EXPECT_TRUE(fs::exists(folder / "walk.csv"));
}

// A latitude off the map refuses the map formats' documents of its track (or
// file) alone: the failure is told as a file's is, the run goes on with the
// other documents, tracks and files, and ends with status 1.
TEST_F(CommandLine, ADocumentThatCannotBeFormedIsToldAndTheRunGoesOnToFail)
{
    // Raw latitude units are 1/3,600,000 degree, the calibration
    // 0.063011697876 subtracted: with no correction this is 90.00001 (in
    // single precision 90.0000076, written as the shortest text that reads back).
    constexpr std::int32_t kPastTheNorthPole = 324226878;
    // Track 1 has a second point past the North Pole, and track 2 is a lone valid point.
    TrackFileBuilder(2)
        .slot({kFirstPoint, {419000000, kPastTheNorthPole}})
        .slot({kFirstPoint})
        .writeTo(folder / "off.cld");
    twoTrackExample("two.cld");
    // The failure line has the same form as a file's failure, naming the track and point and the
    // latitude as written.
    const std::string failureLine =
        "kld2kml-cli: off.cld: Track 1 point 2 lies at latitude 90.00001, outside -90 to 90\n";

    // Track 1 fails in one format, but its other documents, the other track and the next file are
    // all written, and the run ends with status 1.
    const auto perTrack = run({"--ns", "0", "--we", "0", "-f", "kml,csv,gpx", "off.cld", "two.cld"});
    EXPECT_EQ(perTrack.status, 1);
    EXPECT_EQ(perTrack.out,
              "off.cld\n轨迹个数：2\n1号轨迹点数：2\n2号轨迹点数：1\ntwo.cld\n轨迹个数：2\n1号轨迹点数：2\n");
    EXPECT_EQ(perTrack.err, failureLine);
    // off-1.gpx is the only document missing. The KML and the CSV of track 1 were written with
    // both points.
    EXPECT_THAT(folder.names(), ElementsAre("bin", "off-1.csv", "off-1.kml", "off-2.csv", "off-2.gpx", "off-2.kml",
                                            "off.cld", "two-1.csv", "two-1.gpx", "two-1.kml", "two.cld"));
    EXPECT_EQ(pointLines(folder / "off-1.kml").size(), 2u);
    EXPECT_EQ(test::occurrences(contentsOf(folder / "off-1.csv"), "\r\n1,"), 2u);

    // Everything from the per-track run is removed except the input and the program folder, so the
    // names below are the one-file run's own.
    for (const auto& entry : fs::directory_iterator(folder.path()))
        if (entry.path().filename() != "off.cld" && entry.path().filename() != "bin") fs::remove(entry.path());
    const auto oneFile = run({"-q", "--ns", "0", "--we", "0", "-f", "kml,csv,gpx", "--one-file", "off.cld"});
    EXPECT_EQ(oneFile.status, 1);
    EXPECT_EQ(oneFile.out, "");
    EXPECT_EQ(oneFile.err, failureLine);
    // With --one-file, the GPX of the whole file is refused, while off.kml and off.csv hold all
    // three points.
    EXPECT_THAT(folder.names(), ElementsAre("bin", "off.cld", "off.csv", "off.kml"));
    EXPECT_EQ(test::occurrences(contentsOf(folder / "off.kml"), "<Placemark>"), 2u);
    EXPECT_EQ(test::occurrences(contentsOf(folder / "off.csv"), "\r\n1,"), 2u);
    EXPECT_EQ(test::occurrences(contentsOf(folder / "off.csv"), "\r\n2,"), 1u);
}

TEST_F(CommandLine, KmlLinesTakeTheColourAndWidthAsked)
{
    twoTrackExample("walk.cld");
    // #0000FF is given as #RRGGBB.
    ASSERT_EQ(run({"-q", "--color", "#0000FF", "--width", "2", "walk.cld"}).status, 0);
    const std::string kml = contentsOf(folder / "walk-1.kml");
    // KML colours are aabbggrr, so blue 0000FF with full alpha ff becomes ffff0000.
    EXPECT_THAT(kml, HasSubstr("<color>ffff0000</color>"));
    EXPECT_THAT(kml, HasSubstr("<width>2</width>"));
    // Styling leaves the points as they were.
    EXPECT_THAT(pointLines(folder / "walk-1.kml"), ElementsAre(kFirstPointLine, kZeroPointLine));
}

TEST_F(CommandLine, RefusesDocumentOptionsThatWhatIsAskedWouldNotUse)
{
    twoTrackExample("a.cld");
    // Each option that the chosen formats, mode or other options would not use is refused as a
    // usage error, as is every malformed value, before any file is read.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"-f", "gpx,txt", "a.cld"}, "--format: 'gpx,txt' is not a list of kml, kmz, gpx, geojson, csv and html"},
        {{"-f", "", "a.cld"}, "--format: '' is not a list of kml, kmz, gpx, geojson, csv and html"},
        {{"-f", "KML", "a.cld"}, "--format: 'KML' is not a list of kml, kmz, gpx, geojson, csv and html"},
        {{"-f", "gpx,csv", "--color", "red", "a.cld"}, "--color is only for the kml, kmz and html formats"},
        {{"-f", "geojson", "--width", "3", "a.cld"}, "--width is only for the kml, kmz and html formats"},
        {{"--tiles", "amap", "a.cld"}, "--tiles is only for the html format"},
        {{"-f", "html", "--tiles-datum", "gcj02", "a.cld"}, "--tiles-datum is only for --tiles URL"},
        {{"-f", "html", "--tiles", "google", "a.cld"},
         "--tiles: 'google' is neither a tile source (opentopomap, amap, amap-satellite, tianditu, "
         "tianditu-satellite) nor a tile template such as https://host/{z}/{x}/{y}.png"},
        {{"-f", "html", "--tiles", "https://t.example/{z}/{x}/{y}.png\"</script>", "a.cld"},
         "--tiles: 'https://t.example/{z}/{x}/{y}.png\"</script>' is neither a tile source (opentopomap, amap, "
         "amap-satellite, tianditu, tianditu-satellite) nor a tile template such as https://host/{z}/{x}/{y}.png"},
        {{"-f", "html", "--tiles", "amap", "--tiles-datum", "gcj02", "a.cld"},
         "--tiles-datum: a datum is only for a tile template; amap has its own"},
        {{"-f", "html", "--tiles", "https://t.example/{z}/{x}/{y}.png", "--tiles-datum", "bd09", "a.cld"},
         "--tiles-datum: 'bd09' is not a datum of tiles: wgs84 or gcj02"},
        {{"--info", "--open", "a.cld"}, "--open cannot go with --info, which writes nothing"},
        {{"--color", "teal-ish", "a.cld"},
         "--color: 'teal-ish' is not a colour (#RRGGBB, #AARRGGBB or a colour's name)"},
        {{"--width", "0", "a.cld"},
         "--width: '0' is not a line width in pixels: it must be a number above 0 and at most 100"},
        {{"--width", "101", "a.cld"},
         "--width: '101' is not a line width in pixels: it must be a number above 0 and at most 100"},
        {{"--width", "2.123456789", "a.cld"},
         "--width: '2.123456789' has more digits than the 6 significant ones a width keeps"},
        {{"--width", "0.0000001234567", "a.cld"},
         "--width: '0.0000001234567' has more digits than the 6 significant ones a width keeps"},
        {{"--palette", "a.cld"}, "--palette is only for --one-file"},
        {{"--one-file", "--palette", "--color", "red", "a.cld"}, "--palette and --color cannot go together"},
        {{"--json", "a.cld"}, "--json is only for --info"},
        {{"--info", "-o", "out", "a.cld"}, "--output-dir cannot go with --info, which writes nothing"},
        {{"--info", "-f", "gpx", "a.cld"}, "--format cannot go with --info, which writes nothing"},
        {{"--info", "--one-file", "a.cld"}, "--one-file cannot go with --info, which writes nothing"},
    };
    // Every refusal is a three-line usage error that writes nothing to standard output.
    for (const auto& [words, err] : cases) {
        const auto result = run(words);
        EXPECT_EQ(result.status, 2) << err;
        EXPECT_EQ(result.err,
                  "kld2kml-cli: " + err + "\n" + kUsageLine + "Try 'kld2kml-cli --help' for more information.\n");
        EXPECT_EQ(result.out, "");
    }
    // No case wrote anything.
    EXPECT_THAT(folder.names(), ElementsAre("a.cld", "bin"));
}

// The name function gives the two parameter values readable test names.
INSTANTIATE_TEST_SUITE_P(CommandLine, StandardOutput, testing::Values(Output::Unwritable, Output::Closed),
                         [](const auto& info) { return info.param == Output::Closed ? "Closed" : "Unwritable"; });

// Cleaning on the command line: a track file of three tracks. Track 1
// repeats its first point, goes 11 m north, then has a gap of about 8 km
// before its last; track 2 is a straight line of 40 points; track 3 is cut
// short, its one point past the end of the file.
class Cleaning : public CommandLine {
protected:
    void SetUp() override
    {
        // Forty points with equal raw steps in longitude and latitude lie on a straight line,
        // which --simplify 1 reduces to its two ends.
        std::vector<TrackFileBuilder::RawPoint> line;
        for (int i = 0; i < 40; ++i) line.push_back({kFirstPoint.longitude + 360 * i, kFirstPoint.latitude + 200 * i});
        // Track 1's four points: the first point, a repeat of it, one 360 units north, then one
        // 360000 units east. Track 3 counts one point, but the file is cut 3 bytes into it.
        TrackFileBuilder(3)
            .slot({kFirstPoint,
                   kFirstPoint,
                   {kFirstPoint.longitude, kFirstPoint.latitude + 360},
                   {kFirstPoint.longitude + 360'000, kFirstPoint.latitude}})
            .slot(line)
            .slotCounting(1)
            .truncate(TrackFileBuilder::pointOffset(3, 0) + 3)
            .writeTo(folder / "walk.cld");
    }
    // Counts the point lines of a document in the test's folder.
    std::size_t points(const std::string& document) { return pointLines(folder / document).size(); }
};

TEST_F(Cleaning, EachOptionLeavesWhatItsRuleLeavesInTheRulesOrder)
{
    const std::string prefix = "kld2kml-cli: warning: walk.cld: ";
    struct Case {
        std::vector<std::string> words;
        std::size_t first, second;  // the points of walk-1.kml and walk-2.kml
        std::string err;
    };
    const std::string pastEnd = "track 3 runs past the end of the file: its last 1 point ";
    // The default leaves 4 and 40 points, and --drop-repeats drops track 1's repeat. The third and
    // fourth cases give the same options in different orders with the same result. The last case
    // shows the final --drop-missing=no wins over the earlier =yes.
    const Case cases[] = {
        {{}, 4, 40, prefix + pastEnd + "reads with missing bytes as 0 (--drop-missing leaves it out)\n"},
        {{"--drop-repeats"},
         3,
         40,
         prefix + pastEnd + "reads with missing bytes as 0 (--drop-missing leaves it out)\n"},
        {{"--drop-missing", "--drop-repeats", "--simplify", "1"},
         3,
         2,
         prefix + pastEnd + "was left out (--drop-missing)\n" + prefix +
             "track 3 has no point left once cleaned: no document\n"},
        {{"--simplify", "1", "--drop-repeats", "--drop-missing"},
         3,
         2,
         prefix + pastEnd + "was left out (--drop-missing)\n" + prefix +
             "track 3 has no point left once cleaned: no document\n"},
        {{"--max-points", "2", "--drop-missing=yes", "--drop-missing=no"},
         2,
         2,
         prefix + pastEnd + "reads with missing bytes as 0 (--drop-missing leaves it out)\n"},
    };
    // Old KML documents are removed first, because the check on walk-3.kml must only see this
    // case's output.
    for (const auto& c : cases) {
        for (const auto& entry : fs::directory_iterator(folder.path()))
            if (entry.path().extension() == ".kml") fs::remove(entry.path());
        std::vector<std::string> words{"-q"};
        words.insert(words.end(), c.words.begin(), c.words.end());
        words.push_back("walk.cld");
        const auto result = run(words);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(points("walk-1.kml"), c.first) << c.words.size();
        EXPECT_EQ(points("walk-2.kml"), c.second);
        // walk-3.kml is written exactly when no "no document" warning was given for track 3.
        EXPECT_EQ(fs::exists(folder / "walk-3.kml"), c.err.find("no document") == std::string::npos);
    }
}

TEST_F(Cleaning, ASplitTrackIsInPartsInEveryFormatAndOneFileAlike)
{
    // A 500 m gap splits track 1 before its last point, about 8 km away, into two parts. Track 2
    // has no gap and stays whole.
    ASSERT_EQ(run({"-q", "-f", "gpx,geojson,csv,kml", "--split-gap", "500", "walk.cld"}).status, 0);
    EXPECT_EQ(test::occurrences(contentsOf(folder / "walk-1.gpx"), "<trkseg>"), 2u);
    EXPECT_THAT(contentsOf(folder / "walk-1.geojson"), HasSubstr("\"MultiLineString\""));
    EXPECT_EQ(test::occurrences(contentsOf(folder / "walk-1.kml"), "<LineString>"), 2u);
    EXPECT_THAT(contentsOf(folder / "walk-1.csv"), HasSubstr("track,segment,point,latitude,longitude\r\n1,1,1,"));
    // The CSV gains a segment column. Point numbers run on across parts, so the last point is
    // "1,2,4", point 4 in segment 2.
    EXPECT_THAT(contentsOf(folder / "walk-1.csv"), HasSubstr("\r\n1,2,4,"));
    EXPECT_EQ(test::occurrences(contentsOf(folder / "walk-2.gpx"), "<trkseg>"), 1u);
    // The one document of all tracks holds the same parts.
    ASSERT_EQ(run({"-q", "--one-file", "-f", "gpx,kml", "--split-gap", "500", "-o", "one", "walk.cld"}).status, 0);
    // Four trksegs: two for track 1, one for track 2, and one for track 3's point.
    EXPECT_EQ(test::occurrences(contentsOf(folder / "one" / "walk.gpx"), "<trkseg>"), 4u);
    // Only track 1 is split, so only it needs a MultiGeometry.
    EXPECT_EQ(test::occurrences(contentsOf(folder / "one" / "walk.kml"), "<MultiGeometry>"), 1u);
}

TEST_F(Cleaning, SavedCleaningIsTheDefaultSaidOnStandardErrorAndAnOptionTurnsItOff)
{
    const auto config = program.parent_path() / "config.ini";
    // An empty MaxPoints counts as unset. The notice lists only the two keys that apply.
    test::writeFile(config, "[CONFIG]\r\nN,S=-0.01\r\nW,E=-0.01\r\nDropRepeats=1\r\nSimplify=1\r\nMaxPoints=\r\n");
    auto result = run({"-q", "walk.cld"});
    EXPECT_EQ(result.status, 0);
    // The saved cleaning is announced on standard error even with -q, naming its file.
    EXPECT_THAT(result.err, testing::StartsWith("kld2kml-cli: the saved cleaning applies (" + text(config) +
                                                "): DropRepeats=1, Simplify=1\n"));
    EXPECT_EQ(points("walk-1.kml"), 3u);
    EXPECT_EQ(points("walk-2.kml"), 2u);
    // "=no" and the separate value "no" both turn a saved rule off, and with none left the notice
    // goes away.
    result = run({"-q", "--drop-repeats=no", "--simplify", "no", "walk.cld"});
    EXPECT_THAT(result.err, testing::Not(HasSubstr("saved cleaning")));
    EXPECT_EQ(points("walk-1.kml"), 4u);
    EXPECT_EQ(points("walk-2.kml"), 40u);
    // The saved file is never written.
    EXPECT_EQ(contentsOf(config),
              "[CONFIG]\r\nN,S=-0.01\r\nW,E=-0.01\r\nDropRepeats=1\r\nSimplify=1\r\nMaxPoints=\r\n");
}

TEST_F(Cleaning, BadValuesAreRefusedNamingTheOptionOrTheFileAndKey)
{
    // Bad values on the command line are usage errors with status 2 and the usage line.
    const std::pair<std::vector<std::string>, std::string> usage[] = {
        {{"--simplify", "abc"}, "--simplify: 'abc' is not a distance in metres, a number above 0"},
        {{"--split-gap", "-5"}, "--split-gap: '-5' is not a distance in metres, a number above 0"},
        {{"--drop-spikes", "0"}, "--drop-spikes: '0' is not a distance in metres, a number above 0"},
        {{"--max-points", "1"}, "--max-points: '1' is not a whole number of points, at least 2"},
    };
    for (const auto& [words, message] : usage) {
        auto all = words;
        all.push_back("walk.cld");
        const auto result = run(all);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.err,
                  "kld2kml-cli: " + message + "\n" + kUsageLine + "Try 'kld2kml-cli --help' for more information.\n");
    }
    const auto config = program.parent_path() / "config.ini";
    // Bad saved values fail with status 1 instead, naming the file and the key, and no document is
    // written.
    const std::pair<std::string, std::string> saved[] = {
        {"DropRepeats=yes", "key DropRepeats: 'yes' is not 1 or 0"},
        {"SplitGap=1,5", "key SplitGap: '1,5' is not a distance in metres, a number above 0"},
        {"MaxPoints=many", "key MaxPoints: 'many' is not a whole number of points, at least 2"},
    };
    for (const auto& [line, message] : saved) {
        test::writeFile(config, "[CONFIG]\r\n" + line + "\r\n");
        const auto result = run({"walk.cld"});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "kld2kml-cli: " + text(config) + ": " + message + "\n");
        EXPECT_FALSE(fs::exists(folder / "walk-1.kml"));
    }
    // The option given replaces the bad saved value, which is then not read.
    EXPECT_EQ(run({"-q", "--max-points", "no", "walk.cld"}).status, 0);
}

TEST_F(Cleaning, InfoShowsEachRulesEffect)
{
    // --info lists, for each track, the points as read and then after each rule in turn.
    const auto result = run({"--info", "--drop-repeats", "--split-gap", "500", "walk.cld"});
    EXPECT_EQ(result.status, 0);
    EXPECT_THAT(result.out, HasSubstr("walk.cld: track 1: as read 4 points, "));
    EXPECT_THAT(result.out, HasSubstr("; --drop-repeats 3 points, "));
    EXPECT_THAT(result.out, HasSubstr("; --split-gap 500 3 points in 2 parts, "));
    // In JSON, each rule has an object of its own, with the rule as written, its points, parts and
    // length, and a tolerance.
    const auto json = run({"--info", "--json", "--max-points", "2", "walk.cld"});
    EXPECT_THAT(json.out, HasSubstr("{\"rule\":\"--max-points 2\",\"points\":2,\"parts\":1,\"length_m\":"));
    EXPECT_THAT(json.out, HasSubstr(",\"tolerance_m\":"));
}

}  // namespace
}  // namespace kld2kml
