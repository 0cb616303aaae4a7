#pragma once

// The points and tracks the core's document tests share, and a float read back from the text written of it.

#include <gtest/gtest.h>

#include <charconv>
#include <limits>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "coords/coordinate.h"
#include "formats/document_format.h"
#include "track/point_table.h"

namespace kld2kml::test {

// The float a text reads back as, the whole text read.
inline float readBack(const std::string& text)
{
    float value = std::numeric_limits<float>::quiet_NaN();
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    EXPECT_EQ(error, std::errc{}) << text;
    EXPECT_EQ(end, text.data() + text.size()) << text;
    return value;
}

// Two tracks: track 1 of two points, named with markup characters; track 3 of
// one point south and west, named with Chinese and a control character.
struct TwoTracks {
    std::vector<PointTable::Point> first{{116.39129f, 39.9f}, {116.4f, 39.91f}};
    std::vector<PointTable::Point> third{{-73.985f, -40.758f}};
    std::vector<DocumentTrack> tracks{{1, "Day \"1\" & <walk>", first, std::nullopt},
                                      {3, "北京\x01", third, std::nullopt}};
};

// Two tracks split at their gaps: track 1 of two parts, the second of one
// point; track 3 of one part.
struct SplitTracks {
    std::vector<PointTable::Point> first{{116.39129f, 39.9f}, {116.4f, 39.91f}, {117.5f, 40.5f}};
    std::vector<PointTable::Point> third{{-73.985f, -40.758f}};
    std::vector<std::size_t> firstStarts{2};
    std::vector<DocumentTrack> tracks{{1, "walk", first, std::nullopt, firstStarts, true},
                                      {3, "ride", third, std::nullopt, {}, true}};
};

// The two points of the two-track example, with the default corrections.
inline PointTable exampleTable()
{
    CoordinateConverter converter;
    const Corrections defaults{"-0.01", "-0.01"};
    PointTable table;
    for (const auto& [lon, lat] : {std::pair{419000000, 143600000}, std::pair{0, 0}})
        table.append({converter.degrees(lon, "E", defaults, '.'), converter.degrees(lat, "N", defaults, '.')});
    return table;
}

}  // namespace kld2kml::test
