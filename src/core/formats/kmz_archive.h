#pragma once

// The KMZ archive: a ZIP file of one deflated KML document, and the local time its entry carries.

#include <cstdint>
#include <string>
#include <string_view>

#include "formats/local_time.h"

namespace kld2kml {

// A time in the MS-DOS form a ZIP entry holds: the date (years from 1980,
// month, day) and the time of day (hours, minutes, seconds halved). A time
// before 1980 stands as its first moment, one after 2107 as that year's last.
struct ZipTime {
    std::uint16_t date;
    std::uint16_t time;
};
ZipTime zipTime(const LocalTime& time);

// The KMZ archive of a KML document: a ZIP archive of one entry, "doc.kml",
// the document's bytes deflated, its time `time`. A document of 4 GiB or
// more, which an entry without the 64-bit extensions cannot hold, is refused.
std::string kmzArchive(std::string_view kml, ZipTime time);

}  // namespace kld2kml
