/*
 * Checks the parsing of the line colour and width options and the palette of track colours.
 * kmlColor turns "#RRGGBB", "#AARRGGBB" or a colour name into KML's lowercase alpha, blue, green,
 * red hex, opaque when no alpha is given. lineWidthText turns a decimal width into its shortest
 * text, and widthHasTooManyDigits tells whether a width in range was turned down for its digits.
 */
#include "formats/line_style.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kld2kml {
namespace {

TEST(KmlColor, TakesHexAndNamesAsAlphaBlueGreenRed)
{
    // "#FF8000" gives "ff0080ff": alpha ff is added, then the pairs come in reverse, 00, 80, ff.
    // Names match in any case. Anything else is refused: a missing "#", spaces, "0x", a sign, or a
    // digit count other than six or eight.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"#FF8000", "ff0080ff"},  {"#ff8000", "ff0080ff"},   {"#80FF8000", "800080ff"},  {"#00000000", "00000000"},
        {"#123456", "ff563412"},  {"#AbCdEf", "ffefcdab"},   {"red", "ff0000ff"},        {"Blue", "ffff0000"},
        {"GREEN", "ff008000"},    {"yellow", "ff00ffff"},    {"cyan", "ffffff00"},       {"magenta", "ffff00ff"},
        {"white", "ffffffff"},    {"black", "ff000000"},     {"orange", "ff00a5ff"},     {"purple", "ff800080"},
        {"", std::nullopt},       {"#", std::nullopt},       {"#12345", std::nullopt},   {"#1234567", std::nullopt},
        {"FF8000", std::nullopt}, {"#GG0000", std::nullopt}, {" red", std::nullopt},     {"#ff8000 ", std::nullopt},
        {"pink", std::nullopt},   {"#-12345", std::nullopt}, {"0xff8000", std::nullopt},
    };
    for (const auto& [text, color] : cases) EXPECT_EQ(kmlColor(text), color) << text;
}

TEST(LineWidthText, TakesAPositiveNumberUpTo100)
{
    // A width must be plain digits with at most one point, greater than 0 and at most 100; a sign,
    // exponent, comma, space or unit is refused. Leading and trailing zeros are dropped and a bare
    // leading point gains a 0, so "06" gives "6", "2.50" gives "2.5" and ".5" gives "0.5".
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"6", "6"},
        {"2.5", "2.5"},
        {"2.50", "2.5"},
        {"06", "6"},
        {"100", "100"},
        {"0.5", "0.5"},
        {".5", "0.5"},
        {"0", std::nullopt},
        {"-1", std::nullopt},
        {"100.1", std::nullopt},
        {"", std::nullopt},
        {"1e1", std::nullopt},
        {"+3", std::nullopt},
        {"3px", std::nullopt},
        {" 3", std::nullopt},
        {"inf", std::nullopt},
        {"nan", std::nullopt},
        {"2,5", std::nullopt},
        {"1e-50", std::nullopt},
        {"0.0000000000000000000000000000000000000000000000001", std::nullopt},
        // Six significant digits are kept; a width with more is none.
        {"2.12345", "2.12345"},
        {"99.9999", "99.9999"},
        {"0.000123456", "0.000123456"},
        {"2.1234500000", "2.12345"},
        {"2.123456", std::nullopt},
        {"2.123456789", std::nullopt},
        {"99.99999", std::nullopt},
    };
    for (const auto& [text, width] : cases) EXPECT_EQ(lineWidthText(text), width) << text;
}

TEST(LineWidthText, TellsAWidthWithMoreDigitsThanItKeeps)
{
    // A width counts only when it is in range and has more than six significant digits.
    // "101.1234567" is out of range, and "2.1234500000" has six once its trailing zeros go.
    // "0.0000001234567" has seven, since its leading zeros are not significant.
    const std::pair<const char*, bool> cases[] = {
        {"2.123456789", true},
        {"99.99999", true},
        {"0.0000001234567", true},
        {"2.12345", false},
        {"2.1234500000", false},
        {"101.1234567", false},
        {"abc", false},
        {"0", false},
    };
    for (const auto& [text, tooMany] : cases) EXPECT_EQ(widthHasTooManyDigits(text), tooMany) << text;
}

TEST(TrackPalette, GivesDistinctColoursInTurn)
{
    std::vector<std::string> colors;
    // kPaletteSize colours, each eight lowercase hex digits starting with the opaque alpha "ff",
    // none repeated.
    for (std::size_t i = 0; i < kPaletteSize; ++i) {
        const std::string color = trackPalette(i);
        EXPECT_EQ(color.size(), 8u);
        EXPECT_EQ(color.substr(0, 2), "ff") << "opaque";
        EXPECT_EQ(color.find_first_not_of("0123456789abcdef"), std::string::npos) << color;
        EXPECT_THAT(colors, testing::Not(testing::Contains(color)));
        colors.push_back(color);
    }
    // Indexes wrap modulo kPaletteSize, so colours repeat once the palette runs out.
    EXPECT_EQ(trackPalette(kPaletteSize), trackPalette(0));
    EXPECT_EQ(trackPalette(kPaletteSize + 3), trackPalette(3));
}

}  // namespace
}  // namespace kld2kml
