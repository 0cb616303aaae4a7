#include "formats/line_style.h"

#include <array>
#include <charconv>
#include <cmath>
#include <utility>

#include "text/ascii_text.h"
#include "coords/number_text.h"

namespace kld2kml {
namespace {

// The colour names a user may give, each with its "#RRGGBB".
constexpr std::array<std::pair<std::string_view, std::string_view>, 10> kColorNames{{
    {"red", "#ff0000"},
    {"green", "#008000"},
    {"blue", "#0000ff"},
    {"yellow", "#ffff00"},
    {"cyan", "#00ffff"},
    {"magenta", "#ff00ff"},
    {"white", "#ffffff"},
    {"black", "#000000"},
    {"orange", "#ffa500"},
    {"purple", "#800080"},
}};

// The palette as "#RRGGBB": eight colours far apart, each clear on a map.
constexpr std::array<std::string_view, kPaletteSize> kPalette{
    "#e6194b", "#4363d8", "#3cb44b", "#f58231", "#911eb4", "#42d4f4", "#f032e6", "#ffe119",
};

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (lowerAscii(c) >= 'a' && lowerAscii(c) <= 'f');
}

// "#RRGGBB" or "#AARRGGBB" as aabbggrr.
std::optional<std::string> colorFromHex(std::string_view text)
{
    if (text.size() != 7 && text.size() != 9) return std::nullopt;
    if (text[0] != '#') return std::nullopt;
    std::string digits;
    for (const char c : text.substr(1)) {
        if (!isHexDigit(c)) return std::nullopt;
        digits += lowerAscii(c);
    }
    if (digits.size() == 6) digits.insert(0, "ff");
    // AA RR GG BB → AA BB GG RR.
    return digits.substr(0, 2) + digits.substr(6, 2) + digits.substr(4, 2) + digits.substr(2, 2);
}

}  // namespace

std::optional<std::string> kmlColor(std::string_view text)
{
    for (const auto& [name, hex] : kColorNames)
        if (sameIgnoringAsciiCase(text, name)) return colorFromHex(hex);
    return colorFromHex(text);
}

namespace {

// A width's pixels as a float, as KML reads it, from a plain decimal above 0
// and at most 100: a width too small for a float is none.
std::optional<float> widthPixels(std::string_view text)
{
    double width = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), width, std::chars_format::fixed);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    const auto pixels = static_cast<float>(width);
    if (!(pixels > 0 && width <= 100)) return std::nullopt;
    return pixels;
}

// The significant digits of a plain decimal: from its first digit that is
// not 0 to its last, the fraction's closing zeros aside ("0.0250" has 2).
std::size_t significantDigits(std::string_view text)
{
    const auto point = text.find('.');
    if (point != std::string_view::npos) {
        const auto last = text.find_last_not_of('0');
        text = text.substr(0, last == point ? point : last + 1);
    }
    std::size_t digits = 0;
    bool begun = false;
    for (const char c : text) {
        if (c == '.') continue;
        begun = begun || c != '0';
        if (begun) ++digits;
    }
    return digits;
}

}  // namespace

std::optional<std::string> lineWidthText(std::string_view text)
{
    const auto pixels = widthPixels(text);
    if (!pixels || significantDigits(text) > kWidthDigits) return std::nullopt;
    return numberText(*pixels);
}

bool widthHasTooManyDigits(std::string_view text)
{
    return widthPixels(text) && significantDigits(text) > kWidthDigits;
}

std::string trackPalette(std::size_t index)
{
    return *colorFromHex(kPalette[index % kPalette.size()]);
}

}  // namespace kld2kml
