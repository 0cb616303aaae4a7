#pragma once

// The line style the command line sets: colours and widths as KML writes them, and the palette.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kld2kml {

// A colour as KML writes it (eight lower-case hex digits: alpha, blue, green,
// red) from "#RRGGBB" (opaque), "#AARRGGBB" or one of the colour names
// (red, green, blue, yellow, cyan, magenta, white, black, orange, purple;
// letter case aside); nullopt for any other text.
std::optional<std::string> kmlColor(std::string_view text);

// The significant digits a line width keeps: a float holds any decimal of
// this many, and a width with more would be written cut short.
inline constexpr std::size_t kWidthDigits = 6;

// A line width in pixels as KML writes it, from a decimal number above 0 and
// at most 100 ("6", "2.5") of at most kWidthDigits significant digits;
// nullopt for any other text.
std::optional<std::string> lineWidthText(std::string_view text);

// Whether the text is a number above 0 and at most 100 that has more
// significant digits than a width keeps ("2.123456789").
bool widthHasTooManyDigits(std::string_view text);

// The colours given to the tracks of one document in turn (KML colour text),
// a fixed palette of distinct colours that starts again after its last.
inline constexpr std::size_t kPaletteSize = 8;
std::string trackPalette(std::size_t index);

}  // namespace kld2kml
