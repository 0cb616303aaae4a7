// The command-line converter end to end: exit status, stdout, stderr, files.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "program_run.h"
#include "test_support.h"

namespace kld2kml {
namespace {

namespace fs = std::filesystem;
using test::contentsOf;
using test::pointLines;
using test::TemporaryFolder;
using test::TrackFileBuilder;
using testing::ElementsAre;
using testing::HasSubstr;

using Result = test::ProgramOutcome;

// A path as the messages and documents carry it.
std::string text(const fs::path& path)
{
    return pathText(path);
}

class CommandLine : public testing::Test {
protected:
    TemporaryFolder folder;
    // A copy of the program of its own, so that no config.ini beside the
    // built one (left by a window started there) changes the defaults.
    fs::path program = privateCopy(test::utf8Path(KLD2KML_CLI), folder / "bin");

    static fs::path privateCopy(const fs::path& built, const fs::path& in)
    {
        fs::create_directory(in);
        fs::copy_file(built, in / built.filename());
        return in / built.filename();
    }

    // Runs the program in the test's folder with the given words.
    Result run(const std::vector<std::string>& words, const test::Environment& environment = {})
    {
        return test::runProgram(program, words, folder.path(), environment);
    }

    void twoTrackExample(const std::string& name)
    {
        TrackFileBuilder(2).slot({{419000000, 143600000}, {0, 0}}).slot({}).writeTo(folder / name);
    }
};

TEST_F(CommandLine, ConvertsTheTwoTrackExample)
{
    twoTrackExample("file.cld");
    fs::create_directory(folder / "OUT");
    const auto result = run({"--ns", "-0.01", "--we", "-0.01", "-o", "OUT", "file.cld"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "轨迹个数：2\n1号轨迹点数：2\n");
    EXPECT_EQ(result.err, "");
    std::vector<std::string> written;
    for (const auto& entry : fs::directory_iterator(folder / "OUT")) written.push_back(text(entry.path().filename()));
    EXPECT_THAT(written, ElementsAre("file-1.kml"));
    EXPECT_THAT(pointLines(folder / "OUT" / "file-1.kml"),
                ElementsAre("116.291389465332,39.8258476257324,0 ", "-0.097497247159481,-0.0630394741892815,0 "));
    // The name line is the absolute, normal document name.
    EXPECT_THAT(contentsOf(folder / "OUT" / "file-1.kml"),
                HasSubstr("\r\n" + text(folder / "OUT" / "file-1") + "\r\n</name>"));
}

TEST_F(CommandLine, NamesDocumentsAfterTheInputInItsFolderOrANormalOutputFolder)
{
    fs::create_directories(folder / "in");
    fs::create_directories(folder / "out");
    TrackFileBuilder(3).slot({{1, 1}}).slot({}).slot({{2, 2}}).writeTo(folder / "in" / "walk.cld");
    EXPECT_EQ(run({"-q", "in/walk.cld"}).status, 0);
    EXPECT_TRUE(fs::exists(folder / "in" / "walk-1.kml"));
    EXPECT_TRUE(fs::exists(folder / "in" / "walk-3.kml"));
    EXPECT_FALSE(fs::exists(folder / "in" / "walk-2.kml"));
    EXPECT_THAT(contentsOf(folder / "in" / "walk-3.kml"), HasSubstr("\r\n" + text(folder / "in" / "walk-3") + "\r\n"));

    EXPECT_EQ(run({"-q", "--output-dir", "in/../out/./", "in/walk.cld"}).status, 0);
    EXPECT_THAT(contentsOf(folder / "out" / "walk-1.kml"), HasSubstr("\r\n" + text(folder / "out" / "walk-1") + "\r\n"));
}

TEST_F(CommandLine, PrecedesEachFilesLinesWithItsPathWhenThereAreSeveral)
{
    twoTrackExample("a.cld");
    TrackFileBuilder(1).slot({{1, 1}}).writeTo(folder / "b.cld");
    const auto result = run({"a.cld", "b.cld"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "a.cld\n轨迹个数：2\n1号轨迹点数：2\nb.cld\n轨迹个数：1\n1号轨迹点数：1\n");
    const auto quiet = run({"-q", "a.cld", "b.cld"});
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.out, "");
}

TEST_F(CommandLine, RefusesInputsThatWouldWriteTheSameDocuments)
{
    fs::create_directories(folder / "x");
    twoTrackExample("a.cld");
    twoTrackExample("b.cld");
    twoTrackExample("x/a.cld");
    std::vector<std::vector<std::string>> colliding{{"b.cld", "a.cld", "a.cld"}, {"-o", ".", "b.cld", "a.cld", "x/a.cld"}};
#ifdef _WIN32
    // Windows' names ignore letter case: a.cld and x/A.CLD write the same documents.
    colliding.push_back({"-o", ".", "b.cld", "a.cld", "x/A.CLD"});
#else
    EXPECT_EQ(run({"-q", "-o", ".", "a.cld", "x/A.cld"}).status, 1) << "x/A.cld is another, missing, file here";
    EXPECT_TRUE(fs::exists(folder / "a-1.kml"));
    fs::remove(folder / "a-1.kml");
#endif
    for (const auto& inputs : colliding) {
        const auto result = run(inputs);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_THAT(result.err, HasSubstr("a.cld"));
        EXPECT_THAT(result.err, HasSubstr(inputs.back()));
        EXPECT_FALSE(fs::exists(folder / "b-1.kml"));
    }
}

TEST_F(CommandLine, ABatchGoesOnAfterAFileThatFailsAndEndsWithStatusOne)
{
    twoTrackExample("a.cld");
    twoTrackExample("c.cld");
    const auto batch = run({"-q", "a.cld", "missing.cld", "c.cld"});
    EXPECT_EQ(batch.status, 1);
    EXPECT_EQ(batch.err, "kld2kml-cli: missing.cld: Cannot open file " + text(folder / "missing.cld") + ": " +
                             test::systemWords(std::errc::no_such_file_or_directory, 2) + "\n");
    EXPECT_TRUE(fs::exists(folder / "a-1.kml"));
    EXPECT_TRUE(fs::exists(folder / "c-1.kml"));

    // Documents that cannot be written fail their file only.
    fs::remove(folder / "c-1.kml");
    fs::remove(folder / "a-1.kml");
    fs::create_directory(folder / "a-1.kml");
    const auto unwritable = run({"-q", "a.cld", "c.cld"});
    EXPECT_EQ(unwritable.status, 1);
    EXPECT_EQ(unwritable.err, "kld2kml-cli: a.cld: Cannot create file " + text(folder / "a-1.kml") + ": " +
                                  test::systemWords(std::errc::is_a_directory, 5) + "\n");
    EXPECT_TRUE(fs::exists(folder / "c-1.kml"));
}

TEST_F(CommandLine, ACorrectionThatIsNoNumberStopsTheBatchAtOnce)
{
    twoTrackExample("a.cld");
    twoTrackExample("b.cld");
    const auto bad = run({"--we", "abc", "a.cld", "b.cld"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.out, "a.cld\n轨迹个数：2\n1号轨迹点数：2\n");
    EXPECT_EQ(bad.err, "kld2kml-cli: 'abc' is not a valid floating point value\n");
    EXPECT_FALSE(fs::exists(folder / "a-1.kml"));
    EXPECT_FALSE(fs::exists(folder / "b-1.kml"));
}

TEST_F(CommandLine, WarnsOfTracksPastTheEndAndFilesWithoutTracks)
{
    // Track 1 counts 3 points, the file ends inside the second.
    TrackFileBuilder(1).slot({{1, 1}, {2, 2}}).truncate(68 + 44 + 12).writeTo(folder / "short.cld");
    auto bytes = contentsOf(folder / "short.cld");
    bytes[68] = 3;
    test::writeFile(folder / "short.cld", bytes);
    TrackFileBuilder(2).slot({}).slot({}).writeTo(folder / "empty.cld");
    const auto result = run({"-q", "short.cld", "empty.cld"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err,
              "kld2kml-cli: warning: short.cld: track 1 runs past the end of the file: its last 2 points read as 0,0\n"
              "kld2kml-cli: warning: empty.cld: the file holds no track\n");
    EXPECT_EQ(pointLines(folder / "short-1.kml").size(), 3u);
}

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
    for (const auto& words : {std::vector<std::string>{}, std::vector<std::string>{"--bogus", "a.cld"},
                              std::vector<std::string>{"--ns"}}) {
        const auto result = run(words);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_THAT(result.err, HasSubstr("Usage:"));
    }
    const auto help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_THAT(help.out, HasSubstr("--output-dir"));
    EXPECT_EQ(help.err, "");
    const auto version = run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("kld2kml-cli ") + KLD2KML_VERSION + "\n");
}

TEST_F(CommandLine, TakesItsDefaultCorrectionsFromTheConfigBesideItAndNeverWritesIt)
{
    // A copy of the program with a config.ini of its own.
    fs::create_directory(folder / "program");
    fs::copy_file(program, folder / "program" / program.filename());
    program = folder / "program" / program.filename();
    TrackFileBuilder(1).slot({{0, 0}}).writeTo(folder / "a.cld");

    EXPECT_EQ(run({"-q", "a.cld"}).status, 0);
    EXPECT_THAT(pointLines(folder / "a-1.kml"), ElementsAre("-0.097497247159481,-0.0630394741892815,0 "));
    EXPECT_FALSE(fs::exists(folder / "program" / "config.ini"));

    const std::string config = "; mine\n[config]\nn,s = 1\n";
    test::writeFile(folder / "program" / "config.ini", config);
    EXPECT_EQ(run({"-q", "a.cld"}).status, 0);
    EXPECT_THAT(pointLines(folder / "a-1.kml"), ElementsAre("-0.097497247159481,0.103654973208904,0 "));
    // Given texts win over the saved ones.
    EXPECT_EQ(run({"-q", "--ns", "0", "--we", "0", "a.cld"}).status, 0);
    EXPECT_THAT(pointLines(folder / "a-1.kml"), ElementsAre("-0.0974694713950157,-0.0630116984248161,0 "));
    EXPECT_EQ(contentsOf(folder / "program" / "config.ini"), config);
}

#ifndef _WIN32
// Locales are POSIX's: Windows takes the separator from the user's settings.
TEST_F(CommandLine, ParsesCorrectionsWithTheLocalesSeparatorButWritesPoints)
{
    // A comma locale of our own, so the test does not hang on what the machine has.
    const auto locales = folder / "locales";
    fs::create_directory(locales);
    const std::string build = "localedef -i de_DE -f UTF-8 '" + text(locales / "de_DE.UTF-8") + "' >/dev/null 2>&1";
    if (std::system(build.c_str()) != 0) GTEST_SKIP() << "no locale definitions to build a comma locale from";
    const test::Environment environment{{"LOCPATH", text(locales)}, {"LC_ALL", "de_DE.UTF-8"}};
    TrackFileBuilder(1).slot({{419000000, 143600000}}).writeTo(folder / "a.cld");

    EXPECT_EQ(run({"-q", "--ns", "-0,01", "--we", "-0,01", "a.cld"}, environment).status, 0);
    EXPECT_THAT(pointLines(folder / "a-1.kml"), ElementsAre("116.291389465332,39.8258476257324,0 "));
    // "." is a decimal mark there too: the defaults, and texts saved under a dot locale, convert alike.
    for (const auto& words : {std::vector<std::string>{"-q", "a.cld"}, std::vector<std::string>{"-q", "--ns", "-0.01", "a.cld"}}) {
        const auto dot = run(words, environment);
        EXPECT_EQ(dot.status, 0) << dot.err;
        EXPECT_THAT(pointLines(folder / "a-1.kml"), ElementsAre("116.291389465332,39.8258476257324,0 "));
    }
    // A thousands separator is still no part of a number.
    EXPECT_EQ(run({"--ns", "1.000,5", "a.cld"}, environment).err, "kld2kml-cli: '1.000,5' is not a valid floating point value\n");
}
#endif

TEST_F(CommandLine, TakesNamesInAnyScriptForInputsAndTheOutputFolder)
{
    const std::string input = "北京 walk.cld";
    const std::string output = "输出";
    fs::create_directory(folder / test::utf8Path(output));
    TrackFileBuilder(1).slot({{419000000, 143600000}}).writeTo(folder / test::utf8Path(input));
    for (int run = 0; run < 2; ++run) {  // the second run replaces the documents
        const auto result = run == 0 ? this->run({"-o", output, input}) : this->run({"-q", "-o", output, input});
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, "");
        const auto document = folder / test::utf8Path(output) / test::utf8Path("北京 walk-1.kml");
        EXPECT_THAT(pointLines(document), ElementsAre("116.291389465332,39.8258476257324,0 "));
        EXPECT_THAT(contentsOf(document),
                    HasSubstr("\r\n" + text(folder / test::utf8Path(output) / test::utf8Path("北京 walk-1")) + "\r\n"));
        EXPECT_THAT(test::TemporaryFolder::namesIn(folder / test::utf8Path(output)), ElementsAre("北京 walk-1.kml"));
    }
    // Redirected, the log is UTF-8 with LF line ends on every system.
    EXPECT_EQ(run({"-o", output, input}).out, "轨迹个数：1\n1号轨迹点数：1\n");
    const auto missing = run({"上海.cld"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "kld2kml-cli: 上海.cld: Cannot open file " + text(folder / "上海.cld") + ": " +
                               test::systemWords(std::errc::no_such_file_or_directory, 2) + "\n");
}

}  // namespace
}  // namespace kld2kml
