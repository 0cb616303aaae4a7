// The command-line converter end to end: exit status, stdout, stderr, files.

#include <sys/wait.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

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

struct Result {
    int status;
    std::string out;
    std::string err;
};

std::string quoted(const std::string& word)
{
    std::string text = "'";
    for (char c : word) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return text + "'";
}

class CommandLine : public testing::Test {
protected:
    TemporaryFolder folder;
    fs::path program = KLD2KML_CLI;

    // Runs the program in the test's folder with the given words.
    Result run(const std::vector<std::string>& words, const std::string& environment = "")
    {
        std::string command = "cd " + quoted(folder.path().string()) + " && " + environment + " " + quoted(program.string());
        for (const auto& word : words) command += " " + quoted(word);
        const auto out = folder / ".stdout";
        const auto err = folder / ".stderr";
        command += " >" + quoted(out.string()) + " 2>" + quoted(err.string());
        const int status = std::system(command.c_str());
        Result result{WIFEXITED(status) ? WEXITSTATUS(status) : -1, contentsOf(out), contentsOf(err)};
        fs::remove(out);
        fs::remove(err);
        return result;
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
    for (const auto& entry : fs::directory_iterator(folder / "OUT")) written.push_back(entry.path().filename());
    EXPECT_THAT(written, ElementsAre("file-1.kml"));
    EXPECT_THAT(pointLines(folder / "OUT" / "file-1.kml"),
                ElementsAre("116.291389465332,39.8258476257324,0 ", "-0.097497247159481,-0.0630394741892815,0 "));
    // The name line is the absolute, normal document name.
    EXPECT_THAT(contentsOf(folder / "OUT" / "file-1.kml"),
                HasSubstr("\r\n" + (folder / "OUT" / "file-1").string() + "\r\n</name>"));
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
    EXPECT_THAT(contentsOf(folder / "in" / "walk-3.kml"), HasSubstr("\r\n" + (folder / "in" / "walk-3").string() + "\r\n"));

    EXPECT_EQ(run({"-q", "--output-dir", "in/../out/./", "in/walk.cld"}).status, 0);
    EXPECT_THAT(contentsOf(folder / "out" / "walk-1.kml"), HasSubstr("\r\n" + (folder / "out" / "walk-1").string() + "\r\n"));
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
    for (const auto& inputs : {std::vector<std::string>{"b.cld", "a.cld", "a.cld"},
                               std::vector<std::string>{"-o", ".", "b.cld", "a.cld", "x/a.cld"}}) {
        const auto result = run(inputs);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_THAT(result.err, HasSubstr("a.cld"));
        EXPECT_THAT(result.err, HasSubstr(inputs.back()));
        EXPECT_FALSE(fs::exists(folder / "b-1.kml"));
    }
}

TEST_F(CommandLine, AFailureEndsTheRunKeepingWhatIsWritten)
{
    twoTrackExample("a.cld");
    const auto missing = run({"a.cld", "missing.cld"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "kld2kml-cli: Cannot open file " + (folder / "missing.cld").string() + "\n");
    EXPECT_TRUE(fs::exists(folder / "a-1.kml"));

    fs::remove(folder / "a-1.kml");
    const auto bad = run({"--we", "abc", "a.cld"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.out, "轨迹个数：2\n1号轨迹点数：2\n");
    EXPECT_EQ(bad.err, "kld2kml-cli: 'abc' is not a valid floating point value\n");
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
    fs::copy_file(program, folder / "program" / "kld2kml-cli");
    program = folder / "program" / "kld2kml-cli";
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

TEST_F(CommandLine, ParsesCorrectionsWithTheLocalesSeparatorButWritesPoints)
{
    // A comma locale of our own, so the test does not hang on what the machine has.
    const auto locales = folder / "locales";
    fs::create_directory(locales);
    const std::string build = "localedef -i de_DE -f UTF-8 " + quoted((locales / "de_DE.UTF-8").string()) + " >/dev/null 2>&1";
    if (std::system(build.c_str()) != 0) GTEST_SKIP() << "no locale definitions to build a comma locale from";
    const std::string environment = "LOCPATH=" + quoted(locales.string()) + " LC_ALL=de_DE.UTF-8";
    TrackFileBuilder(1).slot({{419000000, 143600000}}).writeTo(folder / "a.cld");

    EXPECT_EQ(run({"-q", "--ns", "-0,01", "--we", "-0,01", "a.cld"}, environment).status, 0);
    EXPECT_THAT(pointLines(folder / "a-1.kml"), ElementsAre("116.291389465332,39.8258476257324,0 "));
    const auto dot = run({"--ns", "-0.01", "a.cld"}, environment);
    EXPECT_EQ(dot.status, 1);
    EXPECT_EQ(dot.err, "kld2kml-cli: '-0.01' is not a valid floating point value\n");
}

}  // namespace
}  // namespace kld2kml
