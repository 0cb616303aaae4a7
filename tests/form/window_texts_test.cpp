// The window's texts and the small rules that form them.

#include "window_texts.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace kld2kml::form {
namespace {

namespace fs = std::filesystem;

// The title is the file name up to its first dot, its first character kept as written and every
// later one lowered, beyond ASCII too: "KLD2KML.EXE" gives "Kld2kml", "/opt/My.Track.Tool.exe"
// gives "My", and ".hidden", its dot first, gives nothing. Characters without case and a four-byte
// character stay as they are.
TEST(WindowTexts, ApplicationTitleIsTheProgramNameUpToItsFirstDot)
{
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"/usr/bin/kld2kml", "kld2kml"},
        {"C:/Tools/KLD2KML.EXE", "Kld2kml"},
        {"/opt/My.Track.Tool.exe", "My"},
        {"/x/Kld2Kml_GUI-Tests", "Kld2kml_gui-tests"},
        {"/x/ÄÖÜ-ÉCOLE.exe", "Äöü-école"},
        {"/x/ПРОГРАММА", "Программа"},
        {"/x/ΔΕΛΤΑ", "Δελτα"},
        {"/x/轨迹TOOL", "轨迹tool"},
        {"/x/.hidden", ""},
        {"/x/ЀЏ", "Ѐџ"},
        {"/x/A𝐀B", "A𝐀b"},
    };
    for (const auto& [executable, title] : cases)
        EXPECT_EQ(applicationTitle(textPath(executable)), title) << executable;
}

#ifndef _WIN32
// A name of bytes that are no UTF-8: only a POSIX path can hold one.
TEST(WindowTexts, ApplicationTitleKeepsBytesThatBeginNoCharacter)
{
    // Bytes that begin no valid character are kept one by one and lowering goes on after them: in
    // "A\xE0\xC3\x89B" no continuation byte follows 0xE0, so it stays alone, then 0xC3 0x89 is
    // lowered to 0xC3 0xA9 and B to b.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/x/A\x80Z", "A\x80z"},  // a stray continuation byte
        {"/x/A\xC3", "A\xC3"},    // a character cut short at the end
        {"/x/A\xE0\xC3\x89"
         "B",
         "A\xE0\xC3\xA9"
         "b"},  // cut short before a whole one
        {"/x/A\xC1\x81"
         "B",
         "A\xC1\x81"
         "b"},  // an overlong form
        {"/x/\xC3\x89\x89"
         "E",
         "\xC3\x89\x89"
         "e"},  // the first character with a byte too many
    };
    // The path is built straight from the bytes so that they reach applicationTitle unchanged.
    for (const auto& [executable, title] : cases)
        EXPECT_EQ(applicationTitle(fs::path(executable)), title) << executable;
}
#endif

// A period follows a last character whose code is above that of '.': '/' and digits get one, while
// '-', ')' and "'" sort below and get none, as does a text already ending in '.'. A trailing
// multibyte character gets one; an empty text stays empty.
TEST(WindowTexts, ErrorTextAddsAPeriodAfterCharactersThatSortAfterIt)
{
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"Cannot create file /out/day1.kml", "Cannot create file /out/day1.kml."},
        {"Stream write error.", "Stream write error."},
        {"'x' is not a valid floating point value'", "'x' is not a valid floating point value'"},
        {"(see above)", "(see above)"},
        {"ends -", "ends -"},
        {"in /tmp/", "in /tmp/."},
        {"code 7", "code 7."},
        {"轨迹", "轨迹."},
        {"", ""},
    };
    for (const auto& [message, shown] : cases) EXPECT_EQ(errorText(message), shown) << message;
}

TEST(WindowTexts, CreditsAreFourLinesEachInChineseAndEnglish)
{
    const std::string credits = creditsText();
    EXPECT_NE(credits.back(), '\n');
    // Starting with one empty line makes n line breaks give n+1 lines, so four lines means exactly
    // three breaks, none after the last.
    std::vector<std::string> lines(1);
    for (const char c : credits) {
        if (c == '\n')
            lines.emplace_back();
        else
            lines.back() += c;
    }
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2], "版本 Version " KLD2KML_VERSION);
    // Every line holds a Chinese character (three bytes of UTF-8 from 0xE4) and an English word.
    const std::vector<std::string> english = {"converter", "Turns", "Version", "Free"};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_TRUE(std::any_of(lines[i].begin(), lines[i].end(), [](char c) {
            // Lead bytes 0xE4 to 0xE9 begin the three-byte UTF-8 forms of U+4000 to U+9FFF, where
            // the common Chinese characters lie.
            return static_cast<unsigned char>(c) >= 0xE4 && static_cast<unsigned char>(c) <= 0xE9;
        })) << lines[i];
        EXPECT_NE(lines[i].find(english[i]), std::string::npos) << lines[i];
    }
}

TEST(WindowTexts, ReplaceQuestionNamesTheFileInTheLanguageGiven)
{
    // In the system's own spelling of paths.
#ifdef _WIN32
    const fs::path file = textPath("C:/out/轨迹/day1.kml");
    // On Windows the forward slashes given are shown as backslashes.
    const std::string shown = "C:\\out\\轨迹\\day1.kml";
#else
    const fs::path file = textPath("/out/轨迹/day1.kml");
    const std::string shown = "/out/轨迹/day1.kml";
#endif
    EXPECT_EQ(replaceQuestion(file, UiLanguage::english), shown + " already exists. Replace it?");
    EXPECT_EQ(replaceQuestion(file, UiLanguage::chinese), shown + " 已存在。要替换它吗？");
}

// As the cases show, Chinese is chosen when the name's first two letters are "zh" in any case,
// followed by nothing, '_', '-' or '@'; "zha" is a longer language code and stays English, as do
// "C", "POSIX" and an empty name.
TEST(WindowTexts, TheWindowsOwnTextsAreChineseForEveryChineseAndEnglishElsewhere)
{
    const std::vector<std::pair<const char*, UiLanguage>> cases = {
        {"zh_CN.UTF-8", UiLanguage::chinese},
        {"zh-CN", UiLanguage::chinese},
        {"zh-Hans-CN", UiLanguage::chinese},
        {"zh_TW", UiLanguage::chinese},
        {"ZH-hk", UiLanguage::chinese},
        {"zh", UiLanguage::chinese},
        {"zh@stroke", UiLanguage::chinese},
        {"en_US.UTF-8", UiLanguage::english},
        {"en-GB", UiLanguage::english},
        {"de_DE", UiLanguage::english},
        {"C", UiLanguage::english},
        {"POSIX", UiLanguage::english},
        {"", UiLanguage::english},
        {"zha", UiLanguage::english},
        {"zu_ZA", UiLanguage::english},
        {"ja-JP", UiLanguage::english},
    };
    for (const auto& [name, language] : cases) EXPECT_EQ(uiLanguageOf(name), language) << name;
}

TEST(WindowTexts, TheSaveDialogsTypesAreTheDocumentFormatsInTheirOrder)
{
    struct Type {
        DocumentFormat format;
        const char* english;
        const char* chinese;
    };
    const std::vector<Type> types = {
        {DocumentFormat::kml, "google earth files (*.kml)", "google earth files (*.kml)"},
        {DocumentFormat::gpx, "GPX files (*.gpx)", "GPX 文件 (*.gpx)"},
        {DocumentFormat::geojson, "GeoJSON files (*.geojson)", "GeoJSON 文件 (*.geojson)"},
        {DocumentFormat::kmz, "KMZ files (*.kmz)", "KMZ 文件 (*.kmz)"},
        {DocumentFormat::csv, "CSV files (*.csv)", "CSV 文件 (*.csv)"},
        {DocumentFormat::html, "Map page (*.html)", "地图网页 (*.html)"},
    };
    for (const UiLanguage language : {UiLanguage::english, UiLanguage::chinese}) {
        const auto filters = documentFilters(language);
        ASSERT_EQ(filters.size(), types.size());
        for (std::size_t i = 0; i < types.size(); ++i) {
            // Checking kDocumentFormats at the same index pins the order of the dialog's types to
            // the order of the formats.
            EXPECT_EQ(kDocumentFormats[i], types[i].format) << i;
            // Only the KML entry keeps its English name in the Chinese list.
            EXPECT_EQ(filters[i].name, language == UiLanguage::chinese ? types[i].chinese : types[i].english) << i;
            // The pattern matches the files the format is written to.
            EXPECT_EQ(filters[i].pattern, "*" + std::string(formatExtension(kDocumentFormats[i])));
            // The filter for one format must agree with that format's entry in the full list.
            EXPECT_EQ(documentFilter(kDocumentFormats[i], language).name, filters[i].name);
        }
    }
}

// A track file is a name ending in ".cld" in any case; a name that is only ".cld" counts, while
// "walkcld" without the dot, a later extension, and an empty path do not.
TEST(WindowTexts, DroppedTrackFilesEndInCldOfAnyCase)
{
    const std::vector<std::pair<const char*, bool>> cases = {
        {"/x/walk.cld", true},      {"/x/WALK.CLD", true},  {"/x/walk.Cld", true}, {"/x/.cld", true},
        {"/x/walk.cld.txt", false}, {"/x/walk.kml", false}, {"/x/walkcld", false}, {"", false},
    };
    for (const auto& [file, track] : cases) EXPECT_EQ(isTrackFile(textPath(file)), track) << file;

    // The first track file in list order is picked, keeping its spelling; a list without one, or
    // an empty list, gives nothing.
    EXPECT_EQ(firstTrackFile({"/x/notes.txt", "/x/b.CLD", "/x/c.cld"}), fs::path("/x/b.CLD"));
    EXPECT_EQ(firstTrackFile({"/x/notes.txt"}), std::nullopt);
    EXPECT_EQ(firstTrackFile({}), std::nullopt);
}

// The locale's separator text is used only when it is a single ASCII character; a separator
// outside ASCII, an empty text, or two characters all give '.'.
TEST(WindowTexts, DecimalSeparatorIsTheLocalesWhenItIsOneAsciiCharacter)
{
    const std::vector<std::pair<const char*, char>> cases = {
        {".", '.'}, {",", ','}, {"٫", '.'}, {"", '.'}, {",,", '.'},
    };
    for (const auto& [locale, separator] : cases) EXPECT_EQ(decimalSeparatorOf(locale), separator) << locale;
}

}  // namespace
}  // namespace kld2kml::form
