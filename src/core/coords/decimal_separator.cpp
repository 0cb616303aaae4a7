/*
 * One ASCII separator character passes through; any other separator text falls back to ".".
 */
#include "coords/decimal_separator.h"

namespace kld2kml {

char decimalSeparatorOf(std::string_view localeSeparator)
{
    if (localeSeparator.size() == 1 && static_cast<unsigned char>(localeSeparator.front()) < 0x80)
        return localeSeparator.front();
    return '.';
}

}  // namespace kld2kml
