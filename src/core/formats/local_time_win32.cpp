/*
 * Reads the local clock through Windows' GetLocalTime, copying its fields one for one.
 */
#include "formats/local_time.h"

#include <windows.h>

namespace kld2kml {

LocalTime localTimeNow()
{
    SYSTEMTIME local{};
    GetLocalTime(&local);
    return {local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond};
}

}  // namespace kld2kml
