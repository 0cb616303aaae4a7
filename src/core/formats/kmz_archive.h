#pragma once

// The KMZ archive: a ZIP file of one deflated KML document, and the local time its entry carries.

#include <cstdint>
#include <string>
#include <string_view>

namespace kld2kml {

// A time on the local clock, as a ZIP entry stands it.
struct LocalTime {
    int year;    // e.g. 2024
    int month;   // 1 … 12
    int day;     // 1 … 31
    int hour;    // 0 … 23
    int minute;  // 0 … 59
    int second;  // 0 … 59 (a leap second counts as 59)
};

// The local clock's time now (local_time_*.cpp: each system's own call).
LocalTime localTimeNow();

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
