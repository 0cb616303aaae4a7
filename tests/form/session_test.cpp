// The window's session driven through a scripted view and seams: what the
// user sees in the fields, the log and the boxes, and what lands on disk.

#include "session.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <optional>
#include <new>
#include <ostream>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "coords/coordinate.h"
#include "coords/coordinate_text.h"
#include "coords/correction_text.h"
#include "coords/datum.h"
#include "failure.h"
#include "test_support.h"

namespace kld2kml::form {
namespace {

namespace fs = std::filesystem;
using correction_field::Key;
using correction_field::KeyAction;
using test::contentsOf;
using test::kFirstPoint;
using test::kFirstPointLine;
using test::kZeroPointLine;
using test::TemporaryFolder;
using test::TrackFileBuilder;

// The window as the session sees it: fields, log and beeps it keeps, dialogs
// and boxes that answer from scripts (an empty script: cancel, or No) and
// note what they were shown.
class ScriptedWindow final : public View, public Seams {
public:
    struct Dialog {
        std::deque<std::optional<fs::path>> answers;
        // The type chosen with each answer, in turn; when none is left, the type offered.
        std::deque<std::size_t> typeAnswers;
        std::vector<std::string> filters;             // the type offered, by its name, each time shown
        std::vector<std::size_t> offeredTypes;        // its index, each time shown
        std::vector<std::vector<std::string>> types;  // the names of all the types, each time shown
        std::vector<fs::path> offered;
        std::function<void()> whenShown;  // runs before the dialog answers

        std::optional<SaveChoice> show(std::span<const FileFilter> shown, std::size_t offeredType, const fs::path& name)
        {
            filters.emplace_back(shown[offeredType].name);
            offeredTypes.push_back(offeredType);
            types.emplace_back();
            for (const FileFilter& type : shown) types.back().emplace_back(type.name);
            offered.push_back(name);
            if (whenShown) whenShown();
            if (answers.empty()) return std::nullopt;
            auto answer = answers.front();
            answers.pop_front();
            std::size_t type = offeredType;
            if (!typeAnswers.empty()) {
                type = typeAnswers.front();
                typeAnswers.pop_front();
            }
            if (!answer) return std::nullopt;
            return SaveChoice{*answer, type};
        }
    };
    struct Box {
        std::string kind;
        std::string caption;
        std::string text;
        bool operator==(const Box&) const = default;
    };

    const std::string& fieldText(Field field) override { return texts[static_cast<int>(field)]; }
    void setFieldText(Field field, std::string_view text) override { texts[static_cast<int>(field)] = text; }
    void clearLog() override { log.clear(); }
    void appendLog(std::string_view line) override { log.emplace_back(line); }
    void beep() override { ++beeps; }

    std::optional<fs::path> openDialog(const FileFilter& filter, const fs::path& offered) override
    {
        if (openFails) throw std::logic_error("the dialog broke");
        if (openRunsOutOfMemory) throw std::bad_alloc();
        const auto chosen = open.show({&filter, 1}, 0, offered);
        if (!chosen) return std::nullopt;
        return chosen->name;
    }
    std::optional<SaveChoice> saveDialog(std::span<const FileFilter> types, std::size_t offeredType,
                                         const fs::path& offered) override
    {
        return save.show(types, offeredType, offered);
    }
    void showError(std::string_view caption, std::string_view text) override
    {
        boxes.push_back({"error", std::string(caption), std::string(text)});
    }
    void showCredits(std::string_view caption, std::string_view text) override
    {
        boxes.push_back({"credits", std::string(caption), std::string(text)});
        if (whenCredits) whenCredits();
    }
    bool ask(std::string_view caption, std::string_view text) override
    {
        questions.push_back(std::string(caption) + "|" + std::string(text));
        if (answers.empty()) return false;
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
    bool openPage(const fs::path& file) override
    {
        pagesOpened.push_back(file);
        return hasBrowser;
    }

    std::string texts[2] = {"0", "0"};  // as the window is built
    std::vector<std::string> log;
    int beeps = 0;
    Dialog open;
    Dialog save;
    bool openFails = false;
    bool openRunsOutOfMemory = false;
    std::vector<Box> boxes;
    std::function<void()> whenCredits;
    std::deque<bool> answers;
    std::vector<std::string> questions;
    std::vector<fs::path> pagesOpened;  // the pages the session asked to open, in turn
    bool hasBrowser = true;
};

constexpr const char* kTitle = "Kld2kml";

// A session over a scripted window, its settings in the folder "program".
class SessionTest : public testing::Test {
protected:
    SessionTest() { fs::create_directories(settings().parent_path()); }

    fs::path settings() const { return folder / "program" / "config.ini"; }
    fs::path file(const std::string& name) const { return folder / name; }
    void create()
    {
        session.emplace(window, window, settings(), folder / "program" / "KLD2KML.EXE", language);
        session->FormCreate();
    }
    // The open button, `trackFile` chosen in the open dialog.
    void convert(const fs::path& trackFile)
    {
        window.open.answers.push_back(trackFile);
        session->Button1Click();
    }
    // Makes every write of the settings file fail, for root too.
    void blockSettings(bool folderAsFile)
    {
        blocked_ = folderAsFile ? test::systemWords(std::errc::not_a_directory, 3)
                                : test::systemWords(std::errc::is_a_directory, 5);
        if (folderAsFile) {
            fs::remove_all(settings().parent_path());
            test::writeFile(settings().parent_path(), "a file where the folder must be");
        } else {
            fs::remove_all(settings());
            fs::create_directories(settings());
        }
    }
    // The box of a save that blockSettings made fail: the message, and why.
    std::string unableToWrite() const { return "Unable to write to " + pathText(settings()) + "\n" + blocked_ + "."; }
    std::string missingFile(const fs::path& file) const
    {
        return "Cannot open file " + pathText(file) + "\n" +
               test::systemWords(std::errc::no_such_file_or_directory, 2) + ".";
    }
    void oneTrack(const std::string& name) const { TrackFileBuilder(1).slot({kFirstPoint}).writeTo(file(name)); }

    TemporaryFolder folder;
    ScriptedWindow window;
    std::optional<Session> session;
    UiLanguage language = UiLanguage::english;  // of the window's own texts, given at create
    std::string blocked_;                       // why blockSettings makes a save fail
};

// The start: config.ini before it → the texts in the fields → config.ini after.
struct StartCase {
    const char* name;
    const char* before;  // config.ini before the start; nullptr: none
    bool folderMissing;  // whether config.ini's folder is missing too
    const char* ns;
    const char* we;
    const char* after;
};

void PrintTo(const StartCase& c, std::ostream* out)
{
    *out << c.name;
}

class Start : public SessionTest, public testing::WithParamInterface<StartCase> {};

TEST_P(Start, LoadsTheSettingsIntoTheFieldsAndSavesThemAtOnce)
{
    const StartCase& c = GetParam();
    if (c.before) test::writeFile(settings(), c.before);
    if (c.folderMissing) fs::remove_all(settings().parent_path());
    create();
    EXPECT_TRUE(window.boxes.empty());
    EXPECT_EQ(window.texts[0], c.ns);
    EXPECT_EQ(window.texts[1], c.we);
    EXPECT_EQ(contentsOf(settings()), c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Session, Start,
    testing::Values(StartCase{"FirstStart", nullptr, false, "-0.01", "-0.01", "[CONFIG]\r\nN,S=-0.01\r\nW,E=-0.01\r\n"},
                    StartCase{"FirstStartMakesTheFolder", nullptr, true, "-0.01", "-0.01",
                              "[CONFIG]\r\nN,S=-0.01\r\nW,E=-0.01\r\n"},
                    StartCase{"AMissingKeyIsAddedAtOnce", "[CONFIG]\r\nW,E=0.5\r\n", false, "-0.01", "0.5",
                              "[CONFIG]\r\nW,E=0.5\r\nN,S=-0.01\r\n"},
                    StartCase{"NotNumbersAreKeptAsTheyAre", "[CONFIG]\r\nN,S=abc\r\nW,E=2\r\n", false, "abc", "2",
                              "[CONFIG]\r\nN,S=abc\r\nW,E=2\r\n"},
                    StartCase{"OtherLinesStay", "; mine\r\n[CONFIG]\r\nN,S=1\r\nW,E=2\r\n[OTHER]\r\nx=y\r\n", false,
                              "1", "2", "; mine\r\n[CONFIG]\r\nN,S=1\r\nW,E=2\r\n[OTHER]\r\nx=y\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

class StartUnwritable : public SessionTest, public testing::WithParamInterface<bool> {};

TEST_P(StartUnwritable, ShowsTheFailureAndRunsOnWithTheDefaults)
{
    blockSettings(GetParam());
    create();
    ASSERT_EQ(window.boxes.size(), 1u);
    EXPECT_EQ(window.boxes[0], (ScriptedWindow::Box{"error", kTitle, unableToWrite()}));
    EXPECT_EQ(window.texts[0], "-0.01");
    EXPECT_EQ(window.texts[1], "-0.01");

    oneTrack("one.cld");
    window.save.answers = {file("one")};
    convert(file("one.cld"));
    EXPECT_EQ(window.boxes.size(), 1u);
    EXPECT_EQ(test::pointLines(file("one.kml")), std::vector<std::string>{kFirstPointLine});
}

INSTANTIATE_TEST_SUITE_P(Session, StartUnwritable, testing::Bool(), [](const auto& info) {
    return info.param ? "FileWhereItsFolderMustBe" : "FolderWhereConfigIniMustBe";
});

TEST_F(SessionTest, WholeRunThroughTheDialogs)
{
    create();
    // Track 1: two points; track 2: empty; track 3: one point; track 4: one point.
    TrackFileBuilder(4)
        .slot({kFirstPoint, {0, 0}})
        .slot({})
        .slot({{419003600, 143603600}})
        .slot({kFirstPoint})
        .writeTo(file("walk.cld"));
    window.save.answers = {file("first"), std::nullopt, file("fourth")};
    convert(file("walk.cld"));

    EXPECT_EQ(window.log,
              (std::vector<std::string>{"轨迹个数：4", "1号轨迹点数：2", "3号轨迹点数：1", "4号轨迹点数：1"}));
    EXPECT_EQ(window.open.filters, std::vector<std::string>{"KLD files (*.cld)"});
    EXPECT_EQ(window.save.filters, std::vector<std::string>(3, "google earth files (*.kml)"));
    // Each save dialog offers the last chosen name; a cancelled one keeps it.
    EXPECT_EQ(window.save.offered, (std::vector<fs::path>{{}, file("first"), file("first")}));
    EXPECT_TRUE(window.boxes.empty());
    EXPECT_TRUE(window.questions.empty());

    EXPECT_EQ(test::pointLines(file("first.kml")), (std::vector<std::string>{kFirstPointLine, kZeroPointLine}));
    EXPECT_EQ(test::pointLines(file("fourth.kml")), std::vector<std::string>{kFirstPointLine});
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"first.kml", "fourth.kml", "program", "walk.cld"}));

    // The next run's open dialog offers the file of this one.
    session->Button1Click();
    EXPECT_EQ(window.open.offered, (std::vector<fs::path>{{}, file("walk.cld")}));
}

TEST_F(SessionTest, CancellingTheOpenDialogChangesNothing)
{
    create();
    oneTrack("one.cld");
    window.save.answers = {file("one")};
    convert(file("one.cld"));
    const auto log = window.log;
    const std::string document = contentsOf(file("one.kml"));

    session->Button1Click();
    EXPECT_EQ(window.open.offered.size(), 2u);
    EXPECT_EQ(window.log, log);
    EXPECT_EQ(window.save.offered.size(), 1u);
    EXPECT_EQ(contentsOf(file("one.kml")), document);
    EXPECT_TRUE(window.boxes.empty());
}

struct ReplaceCase {
    const char* name;
    std::vector<const char*> names;      // the save dialog's answers in turn
    std::vector<bool> answers;           // the answers to the questions in turn
    std::vector<const char*> questions;  // the files asked about
    const char* secondFile;              // where the second track went; empty: nowhere
};

void PrintTo(const ReplaceCase& c, std::ostream* out)
{
    *out << c.name;
}

class Replace : public SessionTest, public testing::WithParamInterface<ReplaceCase> {};

TEST_P(Replace, IsAskedForTheFileReallyWritten)
{
    const ReplaceCase& c = GetParam();
    create();
    // Two one-point tracks, the second (raw 0, 0) told apart by its point line.
    TrackFileBuilder(2).slot({kFirstPoint}).slot({{0, 0}}).writeTo(file("two.cld"));
    for (const char* name : c.names) window.save.answers.push_back(file(name));
    window.answers.assign(c.answers.begin(), c.answers.end());
    convert(file("two.cld"));

    std::vector<std::string> asked;
    for (const char* name : c.questions)
        asked.push_back(std::string(kTitle) + "|" + pathText(file(name)) + " already exists. Replace it?");
    EXPECT_EQ(window.questions, asked);
    EXPECT_TRUE(window.boxes.empty());
    // After a No the dialog comes back offering the name refused.
    if (!c.answers.empty() && !c.answers.front()) {
        EXPECT_EQ(window.save.offered.at(2), file(c.names[1]));
    }

    const std::string second = c.secondFile;
    EXPECT_EQ(test::pointLines(file("day.kml")),
              std::vector<std::string>{second == "day.kml" ? kZeroPointLine : kFirstPointLine});
    if (!second.empty() && second != "day.kml") {
        EXPECT_EQ(test::pointLines(file(second)), std::vector<std::string>{kZeroPointLine});
    }
    if (second.empty()) {
        EXPECT_EQ(folder.names(), (std::vector<std::string>{"day.kml", "program", "two.cld"}));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Session, Replace,
    testing::Values(ReplaceCase{"SameNameNoThenAnother", {"day", "day", "day2"}, {false}, {"day.kml"}, "day2.kml"},
                    ReplaceCase{"SameNameYes", {"day", "day"}, {true}, {"day.kml"}, "day.kml"},
                    ReplaceCase{"TypedWithKml", {"day", "day.kml"}, {true}, {"day.kml"}, "day.kml"},
                    ReplaceCase{"NoThenCancel", {"day", "day"}, {false}, {"day.kml"}, ""},
                    ReplaceCase{"OtherNamesNoQuestion", {"day", "Day.KML.kml"}, {}, {}, "Day.KML.kml"}),
    [](const auto& info) { return std::string(info.param.name); });

// The window's own texts in the language the session is given; the log and
// the written document are the same in both.
class OwnTexts : public SessionTest, public testing::WithParamInterface<UiLanguage> {};

TEST_P(OwnTexts, TheSaveDialogsTypesAndTheQuestionAreInTheLanguageGiven)
{
    language = GetParam();
    const bool chinese = language == UiLanguage::chinese;
    create();
    EXPECT_EQ(session->language(), language);
    oneTrack("one.cld");
    test::writeFile(file("day.kml"), "old");
    window.save.answers = {file("day")};
    window.answers = {true};
    convert(file("one.cld"));

    ASSERT_EQ(window.save.types.size(), 1u);
    EXPECT_EQ(window.save.types[0],
              chinese
                  ? (std::vector<std::string>{"google earth files (*.kml)", "GPX 文件 (*.gpx)",
                                              "GeoJSON 文件 (*.geojson)", "KMZ 文件 (*.kmz)", "CSV 文件 (*.csv)",
                                              "地图网页 (*.html)"})
                  : (std::vector<std::string>{"google earth files (*.kml)", "GPX files (*.gpx)",
                                              "GeoJSON files (*.geojson)", "KMZ files (*.kmz)", "CSV files (*.csv)", "Map page (*.html)"}));
    EXPECT_EQ(window.questions,
              std::vector<std::string>{std::string(kTitle) + "|" + pathText(file("day.kml")) +
                                       (chinese ? " 已存在。要替换它吗？" : " already exists. Replace it?")});
    EXPECT_EQ(window.log, (std::vector<std::string>{"轨迹个数：1", "1号轨迹点数：1"}));
    EXPECT_EQ(test::pointLines(file("day.kml")), std::vector<std::string>{kFirstPointLine});
}

INSTANTIATE_TEST_SUITE_P(Session, OwnTexts, testing::Values(UiLanguage::english, UiLanguage::chinese),
                         [](const auto& info) { return info.param == UiLanguage::chinese ? "Chinese" : "English"; });

// The file type chosen in the save dialog → the file written, in that format.
struct TypeCase {
    const char* name;
    std::size_t type;      // the type chosen, an index into the types offered
    const char* typed;     // the name typed
    const char* existing;  // a file there before the run (replaced after the question); nullptr: none
    const char* written;   // the file written
    std::string begins;    // what its first bytes are
    const char* holds;     // a text it holds: the first track's point, for KMZ its KML entry's name
};

void PrintTo(const TypeCase& c, std::ostream* out)
{
    *out << c.name;
}

class SaveType : public SessionTest, public testing::WithParamInterface<TypeCase> {};

TEST_P(SaveType, DecidesTheFormatAndTheExtensionAndIsOfferedAgain)
{
    using namespace std::string_literals;
    const TypeCase& c = GetParam();
    create();
    TrackFileBuilder(2).slot({kFirstPoint}).slot({{0, 0}}).writeTo(file("two.cld"));
    if (c.existing) test::writeFile(file(c.existing), "an older file");
    window.save.answers = {file(c.typed)};
    window.save.typeAnswers = {c.type};
    window.answers = {true};
    convert(file("two.cld"));

    EXPECT_TRUE(window.boxes.empty());
    std::vector<std::string> asked;
    if (c.existing)
        asked.push_back(std::string(kTitle) + "|" + pathText(file(c.written)) + " already exists. Replace it?");
    EXPECT_EQ(window.questions, asked);

    std::vector<std::string> names = {c.written, "program", "two.cld"};
    std::sort(names.begin(), names.end());
    EXPECT_EQ(folder.names(), names);
    const std::string document = contentsOf(file(c.written));
    EXPECT_EQ(document.substr(0, c.begins.size()), c.begins);
    EXPECT_NE(document.find(c.holds), std::string::npos) << document;

    // Every dialog offers all the types, in the formats' order; the second
    // track's offers the name and the type chosen for the first.
    ASSERT_EQ(window.save.offered.size(), 2u);
    const std::vector<std::string> types = {"google earth files (*.kml)", "GPX files (*.gpx)",
                                            "GeoJSON files (*.geojson)", "KMZ files (*.kmz)", "CSV files (*.csv)",
                                            "Map page (*.html)"};
    EXPECT_EQ(window.save.types, (std::vector<std::vector<std::string>>(2, types)));
    const std::size_t kept = c.type < types.size() ? c.type : 0;
    EXPECT_EQ(window.save.offeredTypes, (std::vector<std::size_t>{0, kept}));
    EXPECT_EQ(window.save.offered, (std::vector<fs::path>{{}, file(c.typed)}));

    // And so does the next run's.
    convert(file("two.cld"));
    EXPECT_EQ(window.save.offeredTypes.back(), kept);
    EXPECT_EQ(window.save.offered.back(), file(c.typed));
}

// The first track's one point, kFirstPoint, as each format writes it.
const char* const kGpxPoint = "<trkpt lat=\"39.825848\" lon=\"116.29139\"/>";
const char* const kGeoJsonPoint = "[116.29139, 39.825848]";
const char* const kCsvRow = "\r\n1,1,39.825848,116.29139\r\n";
const std::string kXml = "<?xml";
const std::string kZipEntry = std::string("PK\x03\x04", 4);
const std::string kCsvHeader = "track,point,latitude,longitude\r\n";

INSTANTIATE_TEST_SUITE_P(
    Session, SaveType,
    testing::Values(TypeCase{"Kml", 0, "walk", nullptr, "walk.kml", kXml, kFirstPointLine},
                    TypeCase{"Gpx", 1, "walk", nullptr, "walk.gpx", kXml, kGpxPoint},
                    TypeCase{"GeoJson", 2, "walk", nullptr, "walk.geojson", "{", kGeoJsonPoint},
                    TypeCase{"Kmz", 3, "walk", nullptr, "walk.kmz", kZipEntry, "doc.kml"},
                    TypeCase{"Csv", 4, "walk", nullptr, "walk.csv", kCsvHeader, kCsvRow},
                    TypeCase{"GpxTypedWithItsExtensionInAnyCase", 1, "walk.GPX", nullptr, "walk.GPX", kXml, kGpxPoint},
                    TypeCase{"GpxTypedWithTheKmlExtension", 1, "walk.kml", nullptr, "walk.kml.gpx", kXml, kGpxPoint},
                    TypeCase{"KmlTypedWithTheGpxExtension", 0, "walk.gpx", nullptr, "walk.gpx.kml", kXml,
                             kFirstPointLine},
                    TypeCase{"ATypeNotOfferedIsKml", 99, "walk", nullptr, "walk.kml", kXml, kFirstPointLine},
                    TypeCase{"ReplacesTheFileOfTheTypeChosen", 1, "day", "day.gpx", "day.gpx", kXml, kGpxPoint},
                    TypeCase{"ReplacesTheTypedFileOfItsType", 4, "day.CSV", "day.CSV", "day.CSV", kCsvHeader, kCsvRow}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SessionTest, AFileOfAnotherTypeIsNoReasonToAsk)
{
    create();
    oneTrack("one.cld");
    test::writeFile(file("day.kml"), "kept");
    window.save.answers = {file("day")};
    window.save.typeAnswers = {1};
    convert(file("one.cld"));
    EXPECT_TRUE(window.questions.empty());
    EXPECT_EQ(contentsOf(file("day.kml")), "kept");
    EXPECT_TRUE(fs::exists(file("day.gpx")));
}

TEST_F(SessionTest, AfterANoTheDialogComesBackWithTheNameAndTypeChosen)
{
    create();
    oneTrack("one.cld");
    test::writeFile(file("day.gpx"), "kept");
    window.save.answers = {file("day"), file("day")};
    window.save.typeAnswers = {1, 4};
    window.answers = {false};
    convert(file("one.cld"));

    EXPECT_EQ(window.questions, std::vector<std::string>{std::string(kTitle) + "|" + pathText(file("day.gpx")) +
                                                         " already exists. Replace it?"});
    EXPECT_EQ(window.save.offeredTypes, (std::vector<std::size_t>{0, 1}));
    EXPECT_EQ(window.save.offered, (std::vector<fs::path>{{}, file("day")}));
    EXPECT_EQ(contentsOf(file("day.gpx")), "kept");
    EXPECT_EQ(contentsOf(file("day.csv")).rfind(kCsvHeader, 0), 0u);
}

// The track file being converted, chosen as the document's name → a box
// that says so, and the save dialog again.
struct OverTrackFileCase {
    const char* what;
    const char* trackFile;  // the file converted, a track file whatever its name
    const char* typed;      // the first name chosen in the save dialog, which is the track file's
    std::size_t type;       // the type chosen with both names
    const char* written;    // the document written under the second name, "other"
};

class OverTrackFile : public SessionTest, public testing::WithParamInterface<OverTrackFileCase> {};

TEST_P(OverTrackFile, IsRefusedWithABoxAndTheDialogComesBack)
{
    const OverTrackFileCase& c = GetParam();
    create();
    fs::create_directory(file("in"));
    oneTrack(c.trackFile);
    const std::string before = contentsOf(file(c.trackFile));
    fs::path typed = file(c.typed);
    if (std::string(c.what) == "ThroughAFolderLink") {
        std::error_code error;
        fs::create_directory_symlink("in", file("link"), error);
        if (error || !fs::exists(file("link") / "walk.kml")) GTEST_SKIP() << "the system makes no folder link here";
    }
    window.save.answers = {typed, file("other")};
    window.save.typeAnswers = {c.type, c.type};
    convert(file(c.trackFile));

    const ScriptedWindow::Box refusal{"error", kTitle, std::string(kSaveOverTrackFileText)};
    EXPECT_EQ(window.boxes, std::vector<ScriptedWindow::Box>{refusal});
    EXPECT_TRUE(window.questions.empty()) << "no question to replace the track file";
    // The dialog comes back with the name and type refused.
    EXPECT_EQ(window.save.offered, (std::vector<fs::path>{{}, typed}));
    EXPECT_EQ(window.save.offeredTypes, (std::vector<std::size_t>{0, c.type}));
    EXPECT_EQ(contentsOf(file(c.trackFile)), before);
    EXPECT_NE(contentsOf(file(c.written)).find(c.type == 4 ? kCsvRow : kFirstPointLine), std::string::npos);
    std::vector<std::string> names = {c.written, "in", "program"};
    if (std::string(c.what) == "ThroughAFolderLink") names.push_back("link");
    if (std::string(c.trackFile).find('/') == std::string::npos) names.push_back(c.trackFile);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(folder.names(), names);
}

const OverTrackFileCase kOverTrackFileCases[] = {
    {"AKmlByItsName", "walk.kml", "walk", 0, "other.kml"},
    {"AKmlTypedWhole", "walk.kml", "walk.kml", 0, "other.kml"},
    {"ACsvOfTheCsvType", "trip.csv", "trip", 4, "other.csv"},
    {"AnotherSpelling", "in/walk.kml", "in/../in/./walk", 0, "other.kml"},
    {"ThroughAFolderLink", "in/walk.kml", "link/walk", 0, "other.kml"},
#ifdef _WIN32
    // Windows' names ignore letter case.
    {"InAnyCase", "walk.kml", "WALK.KML", 0, "other.kml"},
#endif
};

INSTANTIATE_TEST_SUITE_P(Session, OverTrackFile, testing::ValuesIn(kOverTrackFileCases),
                         [](const auto& info) { return std::string(info.param.what); });

// A run opens the map pages it writes as each is committed, the first five;
// the other formats' documents are opened by none; with no browser the log says so once.
TEST_F(SessionTest, OpensTheFirstFiveMapPagesARunWrites)
{
    constexpr std::size_t kHtml = 5;  // the save dialog's map page type
    TrackFileBuilder builder(8);
    for (int i = 0; i < 8; ++i) builder.slot({kFirstPoint});
    builder.writeTo(file("eight.cld"));
    create();
    for (int i = 0; i < 8; ++i) {
        window.save.answers.push_back(file("day-" + std::to_string(i)));
        window.save.typeAnswers.push_back(i == 0 ? 1 : kHtml);  // the first track as GPX
    }
    convert(file("eight.cld"));
    EXPECT_TRUE(window.boxes.empty());
    std::vector<fs::path> first;
    for (int i = 1; i <= 5; ++i) first.push_back(file("day-" + std::to_string(i) + ".html"));
    EXPECT_EQ(window.pagesOpened, first);
    EXPECT_TRUE(fs::exists(file("day-7.html")));
    EXPECT_EQ(std::count(window.log.begin(), window.log.end(), std::string(kNoBrowserLine)), 0);

    // No browser: tried once, said once in the log, and the run goes on to its end.
    window.pagesOpened.clear();
    window.hasBrowser = false;
    for (int i = 0; i < 8; ++i) window.save.answers.push_back(file("again-" + std::to_string(i)));
    convert(file("eight.cld"));
    EXPECT_TRUE(window.boxes.empty());
    EXPECT_EQ(window.pagesOpened, (std::vector<fs::path>{file("again-0.html")}));
    EXPECT_TRUE(fs::exists(file("again-7.html")));
    EXPECT_EQ(window.log.back(), kNoBrowserLine);
}

// The map page's tiles come from the settings file, read at each page; one
// that cannot serve is an error box naming the file and the key.
TEST_F(SessionTest, MapPagesShowTheTilesTheSettingsFileChooses)
{
    oneTrack("walk.cld");
    create();
    test::writeFile(settings(), "[CONFIG]\r\nN,S=0\r\nW,E=0\r\nTiles=amap\r\n");
    window.save.answers = {file("walk")};
    window.save.typeAnswers = {5};
    convert(file("walk.cld"));
    EXPECT_TRUE(window.boxes.empty());
    EXPECT_NE(contentsOf(file("walk.html")).find("\"tiles\":\"amap\""), std::string::npos);

    test::writeFile(settings(), "[CONFIG]\r\nTiles=google\r\n");
    window.save.answers = {file("again")};
    convert(file("walk.cld"));
    ASSERT_EQ(window.boxes.size(), 1u);
    EXPECT_EQ(window.boxes[0].text.rfind(pathText(settings()) + ": key Tiles: 'google' is neither", 0), 0u)
        << window.boxes[0].text;
    EXPECT_FALSE(fs::exists(file("again.html")));
}

TEST_F(SessionTest, FailureIsShownAndTheSessionGoesOn)
{
    create();
    oneTrack("one.cld");
    window.texts[0] = "bad";
    convert(file("one.cld"));

    ASSERT_EQ(window.boxes.size(), 1u);
    EXPECT_EQ(window.boxes[0], (ScriptedWindow::Box{"error", kTitle, "'bad' is not a valid floating point value."}));
    // What was done stays; nothing was asked for the failed track.
    EXPECT_EQ(window.log, (std::vector<std::string>{"轨迹个数：1", "1号轨迹点数：1"}));
    EXPECT_TRUE(window.save.offered.empty());

    // A missing file fails before the log is touched.
    convert(file("missing.cld"));
    ASSERT_EQ(window.boxes.size(), 2u);
    EXPECT_EQ(window.boxes[1].text, missingFile(file("missing.cld")));
    EXPECT_EQ(window.log.size(), 2u);

    // Any exception is shown the same way.
    window.openFails = true;
    session->Button1Click();
    ASSERT_EQ(window.boxes.size(), 3u);
    EXPECT_EQ(window.boxes[2], (ScriptedWindow::Box{"error", kTitle, "the dialog broke."}));
    window.openFails = false;

    // Memory running out anywhere shows as the system's out-of-memory message.
    window.openRunsOutOfMemory = true;
    session->Button1Click();
    ASSERT_EQ(window.boxes.size(), 4u);
    EXPECT_EQ(window.boxes[3], (ScriptedWindow::Box{"error", kTitle, "Out of memory while expanding memory stream."}));
    window.openRunsOutOfMemory = false;
    window.boxes.pop_back();

    // Mended, the next run converts: the corrections are read at every run.
    window.texts[0] = "-0.01";
    window.save.answers = {file("one")};
    convert(file("one.cld"));
    EXPECT_EQ(window.boxes.size(), 3u);
    EXPECT_EQ(test::pointLines(file("one.kml")), std::vector<std::string>{kFirstPointLine});
}

TEST_F(SessionTest, CorrectionsAreReadAtEveryCoordinate)
{
    create();
    TrackFileBuilder(2).slot({kFirstPoint}).slot({{0, 0}}).writeTo(file("two.cld"));
    window.save.answers = {file("first")};
    // While the first document's name is asked for, the W,E text is changed.
    window.save.whenShown = [this] { window.texts[1] = "x"; };
    convert(file("two.cld"));

    EXPECT_EQ(test::pointLines(file("first.kml")), std::vector<std::string>{kFirstPointLine});
    ASSERT_EQ(window.boxes.size(), 1u);
    EXPECT_EQ(window.boxes[0].text, "'x' is not a valid floating point value.");
    EXPECT_EQ(window.log, (std::vector<std::string>{"轨迹个数：2", "1号轨迹点数：1", "2号轨迹点数：1"}));
}

TEST_F(SessionTest, TheLocalesSeparatorIsTakenForTypingSteppingAndConverting)
{
    create();
    session->takeDecimalSeparator(",");
    EXPECT_EQ(session->typed(Field::NS, U','), KeyAction::Accept);
    EXPECT_EQ(session->typed(Field::NS, U'.'), KeyAction::Accept);
    EXPECT_EQ(session->typed(Field::NS, U';'), KeyAction::Refuse);
    window.texts[0] = "2,5";
    session->step(Field::NS, 1);
    EXPECT_EQ(window.texts[0], "3");

    window.texts[0] = "-0,01";
    window.texts[1] = "-0,01";
    oneTrack("one.cld");
    window.save.answers = {file("one")};
    convert(file("one.cld"));
    EXPECT_TRUE(window.boxes.empty());
    EXPECT_EQ(test::pointLines(file("one.kml")), std::vector<std::string>{kFirstPointLine});

    // Taken again when the settings change.
    session->takeDecimalSeparator(".");
    EXPECT_EQ(session->typed(Field::WE, U','), KeyAction::Refuse);
    window.texts[1] = "2,5";
    session->step(Field::WE, 1);
    EXPECT_EQ(window.texts[1], "1");
}

TEST_F(SessionTest, FieldEventsGoToTheirField)
{
    create();
    window.texts[0] = "1";
    window.texts[1] = "7";

    EXPECT_EQ(session->typed(Field::NS, U'a'), KeyAction::Refuse);
    EXPECT_EQ(session->pressed(Field::NS, Key::Enter), KeyAction::Refuse);
    EXPECT_EQ(window.beeps, 2);
    EXPECT_EQ(session->typed(Field::NS, U'2'), KeyAction::Accept);
    EXPECT_EQ(window.beeps, 2);
    // A refused or accepted key leaves the text to the editor.
    EXPECT_EQ(window.texts[0], "1");

    EXPECT_EQ(session->pressed(Field::NS, Key::Up), KeyAction::StepUp);
    EXPECT_EQ(window.texts[0], "2");
    EXPECT_EQ(session->pressed(Field::NS, Key::Down), KeyAction::StepDown);
    session->step(Field::NS, -1);
    EXPECT_EQ(window.texts[0], "0");
    EXPECT_EQ(window.texts[1], "7");

    session->leave(Field::WE);
    EXPECT_EQ(window.texts[1], "5");
    window.texts[0] = "0.5";
    session->leave(Field::NS);
    EXPECT_EQ(window.texts[0], "0.5");
    EXPECT_EQ(window.beeps, 2);
}

TEST_F(SessionTest, CloseSavesThenShowsCredits)
{
    create();
    window.texts[0] = "2";
    window.texts[1] = "0.5";
    std::string savedWhenCredits;
    window.whenCredits = [&] { savedWhenCredits = contentsOf(settings()); };
    session->FormClose();

    EXPECT_NE(savedWhenCredits.find("N,S=2\r\n"), std::string::npos) << savedWhenCredits;
    EXPECT_NE(savedWhenCredits.find("W,E=0.5\r\n"), std::string::npos) << savedWhenCredits;
    EXPECT_EQ(window.boxes, (std::vector<ScriptedWindow::Box>{{"credits", kTitle, creditsText()}}));
}

// The datum menu: one item a datum, the saved one checked; a pick decides
// the next run's positions and is saved at once; a first start and a close
// with WGS-84 leave the two-key file.
TEST_F(SessionTest, TheDatumMenuChoosesTheNextRunsPositionsAndSavesTheChoice)
{
    create();
    session->FormClose();
    EXPECT_EQ(contentsOf(settings()), "[CONFIG]\r\nN,S=-0.01\r\nW,E=-0.01\r\n");
    const auto menu = [&] {
        std::vector<std::pair<std::string, bool>> items;
        for (const auto& item : session->datumMenu()) items.emplace_back(item.text, item.checked);
        return items;
    };
    EXPECT_EQ(menu(), (std::vector<std::pair<std::string, bool>>{{"WGS-84 (GPS, Google Earth)", true},
                                                                 {"GCJ-02 (高德, 腾讯, Google China)", false},
                                                                 {"BD-09 (百度)", false}}));

    oneTrack("walk.cld");
    session->pickDatum(1);
    EXPECT_EQ(contentsOf(settings()), "[CONFIG]\r\nN,S=-0.01\r\nW,E=-0.01\r\nDatum=gcj02\r\n");
    EXPECT_EQ(menu()[1].second, true);
    EXPECT_EQ(menu()[0].second, false);
    window.save.answers = {file("shifted")};
    convert(file("walk.cld"));
    const float correction = correctionDegrees("-0.01", '.');
    const auto gcj = positionInDatum(Datum::gcj02,
                                     coordinateDegrees(kFirstPoint.longitude, "E", correction, correction),
                                     coordinateDegrees(kFirstPoint.latitude, "N", correction, correction));
    EXPECT_EQ(test::pointLines(file("shifted.kml")),
              std::vector<std::string>{formatCoordinate(gcj.longitude) + "," + formatCoordinate(gcj.latitude) + ",0 "});
    // The log is as ever.
    EXPECT_EQ(window.log, (std::vector<std::string>{"轨迹个数：1", "1号轨迹点数：1"}));

    // A new window takes the saved datum; an item the menu does not have changes nothing.
    session.reset();
    create();
    EXPECT_EQ(menu()[1].second, true);
    session->pickDatum(3);
    EXPECT_EQ(menu()[1].second, true);
    session->pickDatum(0);
    session->FormClose();
    EXPECT_EQ(contentsOf(settings()), "[CONFIG]\r\nN,S=-0.01\r\nW,E=-0.01\r\nDatum=wgs84\r\n");
    window.save.answers = {file("plain")};
    convert(file("walk.cld"));
    EXPECT_EQ(test::pointLines(file("plain.kml")), std::vector<std::string>{kFirstPointLine});
}

TEST_F(SessionTest, CloseWithARefusedSaveStillShowsCredits)
{
    create();
    blockSettings(false);
    session->FormClose();
    EXPECT_EQ(window.boxes, (std::vector<ScriptedWindow::Box>{{"error", kTitle, unableToWrite()},
                                                              {"credits", kTitle, creditsText()}}));
}

TEST_F(SessionTest, ASettingsFileWithoutTextIsKeptThroughStartAndCloseAndEachSaysWhy)
{
    using namespace std::string_literals;
    const std::string bytes = "[CONFIG]\r\nN,S=0.5\r\n\0another program's\r\n"s;
    test::writeFile(settings(), bytes);
    create();
    window.texts[0] = "3";
    session->FormClose();
    const std::string refused = "Unable to write to " + pathText(settings()) +
                                "\nIt holds no text that can be read, so it is left as it is.";
    EXPECT_EQ(window.boxes, (std::vector<ScriptedWindow::Box>{{"error", kTitle, refused},
                                                              {"error", kTitle, refused},
                                                              {"credits", kTitle, creditsText()}}));
    EXPECT_EQ(contentsOf(settings()), bytes);
}

TEST_F(SessionTest, SessionEndNeitherSavesNorShowsCredits)
{
    create();
    const std::string before = contentsOf(settings());
    window.texts[0] = "3";
    session->EndSession();
    session->FormClose();
    EXPECT_TRUE(window.boxes.empty());
    EXPECT_EQ(contentsOf(settings()), before);
}

TEST_F(SessionTest, DroppingATrackFileConverts)
{
    create();
    oneTrack("dropped.cld");
    window.save.answers = {file("dropped")};

    EXPECT_FALSE(session->acceptsDrop({file("notes.txt")}));
    EXPECT_FALSE(session->drop({file("notes.txt")}));
    EXPECT_TRUE(window.log.empty());

    const std::vector<fs::path> dropped = {file("notes.txt"), file("dropped.cld"), file("other.cld")};
    EXPECT_TRUE(session->acceptsDrop(dropped));
    EXPECT_TRUE(session->drop(dropped));
    EXPECT_TRUE(window.open.offered.empty());
    EXPECT_EQ(window.log, (std::vector<std::string>{"轨迹个数：1", "1号轨迹点数：1"}));
    EXPECT_EQ(test::pointLines(file("dropped.kml")), std::vector<std::string>{kFirstPointLine});

    // As if chosen in the open dialog: it is offered there next.
    session->Button1Click();
    EXPECT_EQ(window.open.offered, std::vector<fs::path>{file("dropped.cld")});
}

TEST_F(SessionTest, NoDropIsTakenDuringARun)
{
    create();
    oneTrack("one.cld");
    bool accepted = true;
    bool taken = true;
    window.save.whenShown = [&] {
        accepted = session->acceptsDrop({file("one.cld")});
        taken = session->drop({file("one.cld")});
    };
    convert(file("one.cld"));
    EXPECT_FALSE(accepted);
    EXPECT_FALSE(taken);
    EXPECT_EQ(window.save.offered.size(), 1u);
    // After the run, drops are taken again.
    window.save.whenShown = nullptr;
    EXPECT_TRUE(session->acceptsDrop({file("one.cld")}));
}

TEST_F(SessionTest, AFailedDropIsShownAndTheNextRunOffersTheFile)
{
    create();
    EXPECT_TRUE(session->drop({file("missing.cld")}));
    ASSERT_EQ(window.boxes.size(), 1u);
    EXPECT_EQ(window.boxes[0].text, missingFile(file("missing.cld")));
    EXPECT_TRUE(session->acceptsDrop({file("missing.cld")}));
    session->Button1Click();
    EXPECT_EQ(window.open.offered, std::vector<fs::path>{file("missing.cld")});
}

// A file given when the window starts, and what its run shows.
struct GivenCase {
    const char* name;
    std::vector<const char*> given;  // under the test's folder; "missing.cld" does not exist, "folder.cld" is a folder
    bool relative;                   // given relative to the current folder
    std::vector<std::optional<const char*>> names;               // the save dialog's answers in turn; nullopt: cancel
    std::vector<const char*> failed;                             // the files whose error box shows, in order
    std::vector<std::pair<const char*, const char*>> documents;  // document written, its one point line
    std::vector<std::string> log;                                // the log at the end
};

void PrintTo(const GivenCase& c, std::ostream* out)
{
    *out << c.name;
}

class Given : public SessionTest, public testing::WithParamInterface<GivenCase> {
protected:
    Given() : startedIn_(fs::current_path()) { fs::current_path(folder.path()); }
    ~Given() override { fs::current_path(startedIn_); }

private:
    fs::path startedIn_;
};

TEST_P(Given, EachFileIsConvertedInTurnAsIfDropped)
{
    const GivenCase& c = GetParam();
    create();
    oneTrack("one.cld");
    TrackFileBuilder(1).slot({{0, 0}}).writeTo(file("zero.cld"));
    TrackFileBuilder(1).slot({{0, 0}}).writeTo(file("track.dat"));
    TrackFileBuilder(3).slot({kFirstPoint}).slot({}).slot({{0, 0}}).writeTo(file("two.cld"));
    fs::create_directory(file("folder.cld"));
    for (const auto& name : c.names) window.save.answers.push_back(name ? std::optional(file(*name)) : std::nullopt);

    std::vector<fs::path> given;
    for (const char* name : c.given) given.push_back(c.relative ? fs::path(name) : file(name));
    session->convertGiven(given);

    EXPECT_TRUE(window.open.offered.empty());
    EXPECT_TRUE(window.save.answers.empty()) << "a document was not asked for";
    ASSERT_EQ(window.boxes.size(), c.failed.size());
    for (std::size_t i = 0; i < c.failed.size(); ++i) {
        EXPECT_EQ(window.boxes[i].kind, "error");
        EXPECT_EQ(window.boxes[i].text.rfind("Cannot open file " + pathText(file(c.failed[i])), 0), 0u)
            << window.boxes[i].text;
    }
    std::vector<std::string> names = {"folder.cld", "one.cld", "program", "track.dat", "two.cld", "zero.cld"};
    for (const auto& [document, line] : c.documents) {
        EXPECT_EQ(test::pointLines(file(document)), std::vector<std::string>{line}) << document;
        names.emplace_back(document);
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(folder.names(), names);
    EXPECT_EQ(window.log, c.log);

    // The open dialog offers the last file given, by its full path.
    session->Button1Click();
    EXPECT_EQ(window.open.offered, std::vector<fs::path>{file(c.given.back())});
}

INSTANTIATE_TEST_SUITE_P(
    Session, Given,
    testing::Values(
        GivenCase{
            "OneFile", {"one.cld"}, false, {"a"}, {}, {{"a.kml", kFirstPointLine}}, {"轨迹个数：1", "1号轨迹点数：1"}},
        GivenCase{"TwoFilesInTurn",
                  {"one.cld", "zero.cld"},
                  false,
                  {"a", "b"},
                  {},
                  {{"a.kml", kFirstPointLine}, {"b.kml", kZeroPointLine}},
                  {"轨迹个数：1", "1号轨迹点数：1"}},
        GivenCase{"RelativeNames",
                  {"zero.cld", "one.cld"},
                  true,
                  {"a", "b"},
                  {},
                  {{"a.kml", kZeroPointLine}, {"b.kml", kFirstPointLine}},
                  {"轨迹个数：1", "1号轨迹点数：1"}},
        GivenCase{"MissingFirstThenTheNext",
                  {"missing.cld", "one.cld"},
                  false,
                  {"a"},
                  {"missing.cld"},
                  {{"a.kml", kFirstPointLine}},
                  {"轨迹个数：1", "1号轨迹点数：1"}},
        GivenCase{"UnreadableBetween",
                  {"one.cld", "folder.cld", "missing.cld", "zero.cld"},
                  true,
                  {"a", "b"},
                  {"folder.cld", "missing.cld"},
                  {{"a.kml", kFirstPointLine}, {"b.kml", kZeroPointLine}},
                  {"轨迹个数：1", "1号轨迹点数：1"}},
        GivenCase{"MissingLastKeepsTheLog",
                  {"one.cld", "missing.cld"},
                  false,
                  {"a"},
                  {"missing.cld"},
                  {{"a.kml", kFirstPointLine}},
                  {"轨迹个数：1", "1号轨迹点数：1"}},
        GivenCase{"CancelledDocumentThenTheNextTrackAndFile",
                  {"two.cld", "one.cld"},
                  false,
                  {std::nullopt, "z", "a"},
                  {},
                  {{"z.kml", kZeroPointLine}, {"a.kml", kFirstPointLine}},
                  {"轨迹个数：1", "1号轨迹点数：1"}},
        GivenCase{"AnyNameIsTaken",
                  {"track.dat", "two.cld"},
                  false,
                  {"a", "b", "c"},
                  {},
                  {{"a.kml", kZeroPointLine}, {"b.kml", kFirstPointLine}, {"c.kml", kZeroPointLine}},
                  {"轨迹个数：3", "1号轨迹点数：1", "3号轨迹点数：1"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SessionTest, NoGivenFileFollowsOnceTheSessionHasEnded)
{
    create();
    oneTrack("one.cld");
    oneTrack("next.cld");
    window.save.answers = {file("a"), file("b")};
    window.save.whenShown = [this] { session->EndSession(); };
    session->convertGiven({file("one.cld"), file("next.cld")});
    EXPECT_EQ(window.save.offered.size(), 1u);
    EXPECT_TRUE(fs::exists(file("a.kml")));
    EXPECT_FALSE(fs::exists(file("b.kml")));
}

// The cleaning saved in config.ini: read at the start, it cleans every run's
// tracks; the log keeps the file's own counts, a track left with no point
// gets no save dialog, and the keys are never written.
TEST_F(SessionTest, CleansTheTracksAsTheSettingsFileSaysWithoutAskingForAnEmptyOne)
{
    const std::string saved = "[CONFIG]\r\nN,S=0\r\nW,E=0\r\nDropMissing=1\r\nDropRepeats=1\r\n";
    test::writeFile(settings(), saved);
    // Track 1 repeats its point; track 2 lies wholly past the end of the file.
    TrackFileBuilder(2)
        .slot({kFirstPoint, kFirstPoint, {kFirstPoint.longitude + 3600, kFirstPoint.latitude}})
        .slotCounting(2)
        .truncate(TrackFileBuilder::pointOffset(2, 0))
        .writeTo(file("cut.cld"));
    create();
    EXPECT_TRUE(window.boxes.empty());
    window.save.answers = {file("cut")};
    convert(file("cut.cld"));
    EXPECT_EQ(window.log, (std::vector<std::string>{"轨迹个数：2", "1号轨迹点数：3", "2号轨迹点数：2"}));
    EXPECT_EQ(window.save.offered.size(), 1u) << "no dialog for the track left with no point";
    EXPECT_EQ(test::pointLines(file("cut.kml")).size(), 2u);
    EXPECT_TRUE(window.boxes.empty());
    session->FormClose();
    EXPECT_EQ(contentsOf(settings()), saved);
}

TEST_F(SessionTest, ABadSavedCleaningValueIsShownAndLeavesTheTracksAsTheyAre)
{
    test::writeFile(settings(), "[CONFIG]\r\nN,S=0\r\nW,E=0\r\nSimplify=far\r\n");
    create();
    ASSERT_EQ(window.boxes.size(), 1u);
    EXPECT_EQ(window.boxes[0].text,
              pathText(settings()) + ": key Simplify: 'far' is not a distance in metres, a number above 0.");
    TrackFileBuilder(1).slot({kFirstPoint, kFirstPoint}).writeTo(file("two.cld"));
    window.save.answers = {file("two")};
    convert(file("two.cld"));
    EXPECT_EQ(test::pointLines(file("two.kml")).size(), 2u);
}

}  // namespace
}  // namespace kld2kml::form
