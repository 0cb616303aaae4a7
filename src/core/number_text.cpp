#include "number_text.h"

#include <charconv>
#include <cmath>

namespace kld2kml {

char* formatNumber(float value, char* out)
{
    // Zero of either sign is "0": a "-0" would read back equal but puzzle a reader.
    if (value == 0) {
        *out++ = '0';
        return out;
    }
    // Plain notation with no precision given is the shortest text that
    // reads back as the value, whatever the locale.
    return std::to_chars(out, out + kMaxNumberText, value, std::chars_format::fixed).ptr;
}

std::string numberText(float value)
{
    char text[kMaxNumberText];
    return {text, formatNumber(value, text)};
}

std::string metresText(double metres)
{
    const double decimetres = std::round(metres * 10) / 10;
    if (decimetres == 0) return "0";
    char text[400];
    return {text, std::to_chars(text, text + sizeof text, decimetres, std::chars_format::fixed).ptr};
}

}  // namespace kld2kml
