#pragma once

// The local clock's time now, as each system tells it.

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

// The local clock's time now (local_time_posix.cpp, local_time_win32.cpp: each system's own call).
LocalTime localTimeNow();

}  // namespace kld2kml
