#pragma once

// What the datum's file and its tests share: the two shifts in double precision, before the one rounding.

namespace kld2kml::datum_detail {

struct Position {
    double longitude;
    double latitude;
};

// The WGS-84 position shifted to GCJ-02, wherever it lies.
Position gcj02Of(Position wgs84);
// The GCJ-02 position as BD-09, wherever it lies.
Position bd09Of(Position gcj02);

}  // namespace kld2kml::datum_detail
