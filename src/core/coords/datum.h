#pragma once

// The datum a document's positions are given in: WGS-84 as the logger records them, or the shifted GCJ-02 and BD-09 of the maps published in China.

#include <array>
#include <optional>
#include <string_view>

#include "coords/mainland_china.h"

namespace kld2kml {

// WGS-84 is the positions as recorded (GPS, Google Earth); GCJ-02 is them
// shifted as the maps of China by Amap, Tencent and Google's road map over
// China have them, BD-09 as Baidu's maps have them: GCJ-02 shifted again.
enum class Datum { wgs84, gcj02, bd09 };
inline constexpr std::array kDatums{Datum::wgs84, Datum::gcj02, Datum::bd09};

// The datum's name on the command line and in the settings file: "wgs84", "gcj02", "bd09".
std::string_view datumName(Datum datum);
// The datum named `name`, in any letter case; nullopt for any other text.
std::optional<Datum> datumNamed(std::string_view name);

// A converted position in single precision, as the point table keeps it.
struct DatumPosition {
    float longitude;
    float latitude;
};

// The converted (single-precision, WGS-84) position in `datum`: shifted in
// double precision throughout and rounded once to single precision; left as
// it is for wgs84 and outside mainland China (insideMainlandChina).
DatumPosition positionInDatum(Datum datum, float longitude, float latitude);

}  // namespace kld2kml
