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
    for (const auto& [executable, title] : cases)
        EXPECT_EQ(applicationTitle(fs::path(executable)), title) << executable;
}
#endif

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

TEST(WindowTexts, CreditsAreFourLinesWithTheVersion)
{
    const std::string credits = creditsText();
    EXPECT_EQ(std::count(credits.begin(), credits.end(), '\n'), 3);
    EXPECT_NE(credits.back(), '\n');
    EXPECT_NE(credits.find("Version " KLD2KML_VERSION "\n"), std::string::npos);
}

TEST(WindowTexts, ReplaceQuestionNamesTheFile)
{
    // In the system's own spelling of paths.
#ifdef _WIN32
    EXPECT_EQ(replaceQuestion(textPath("C:/out/轨迹/day1.kml")), "C:\\out\\轨迹\\day1.kml already exists. Replace it?");
#else
    EXPECT_EQ(replaceQuestion(textPath("/out/轨迹/day1.kml")), "/out/轨迹/day1.kml already exists. Replace it?");
#endif
}

TEST(WindowTexts, TheSaveDialogsTypesAreTheDocumentFormatsInTheirOrder)
{
    const std::vector<std::pair<const char*, DocumentFormat>> names = {
        {"google earth files (*.kml)", DocumentFormat::kml},
        {"GPX files (*.gpx)", DocumentFormat::gpx},
        {"GeoJSON files (*.geojson)", DocumentFormat::geojson},
        {"KMZ files (*.kmz)", DocumentFormat::kmz},
        {"CSV files (*.csv)", DocumentFormat::csv},
        {"Map page (*.html)", DocumentFormat::html},
    };
    ASSERT_EQ(kDocumentFilters.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(kDocumentFormats[i], names[i].second) << i;
        EXPECT_EQ(kDocumentFilters[i].name, names[i].first) << i;
        // The pattern matches the files the format is written to.
        EXPECT_EQ(kDocumentFilters[i].pattern, "*" + std::string(formatExtension(kDocumentFormats[i])));
        EXPECT_EQ(documentFilter(kDocumentFormats[i]).name, kDocumentFilters[i].name);
    }
}

TEST(WindowTexts, DroppedTrackFilesEndInCldOfAnyCase)
{
    const std::vector<std::pair<const char*, bool>> cases = {
        {"/x/walk.cld", true},      {"/x/WALK.CLD", true},  {"/x/walk.Cld", true}, {"/x/.cld", true},
        {"/x/walk.cld.txt", false}, {"/x/walk.kml", false}, {"/x/walkcld", false}, {"", false},
    };
    for (const auto& [file, track] : cases) EXPECT_EQ(isTrackFile(textPath(file)), track) << file;

    EXPECT_EQ(firstTrackFile({"/x/notes.txt", "/x/b.CLD", "/x/c.cld"}), fs::path("/x/b.CLD"));
    EXPECT_EQ(firstTrackFile({"/x/notes.txt"}), std::nullopt);
    EXPECT_EQ(firstTrackFile({}), std::nullopt);
}

TEST(WindowTexts, DecimalSeparatorIsTheLocalesWhenItIsOneAsciiCharacter)
{
    const std::vector<std::pair<const char*, char>> cases = {
        {".", '.'}, {",", ','}, {"٫", '.'}, {"", '.'}, {",,", '.'},
    };
    for (const auto& [locale, separator] : cases) EXPECT_EQ(decimalSeparatorOf(locale), separator) << locale;
}

}  // namespace
}  // namespace kld2kml::form
