#include "number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace kld2kml {

namespace {

// A float of 2^24 or more is a whole number, and plain notation writes every
// one of its digits; the shortest decimal is its shortest digits with zeros
// after them to the mark.
char* formatWholeNumber(float value, char* out)
{
    char scientific[32];
    const char* end = std::to_chars(scientific, scientific + sizeof scientific, value, std::chars_format::scientific).ptr;
    const char* digit = scientific;
    if (*digit == '-') *out++ = *digit++;
    const char* const mark = std::find(digit, end, 'e');
    int exponent = 0;
    std::from_chars(mark + 1 + (mark[1] == '+'), end, exponent);
    int written = 0;
    for (; digit != mark; ++digit) {
        if (*digit == '.') continue;
        *out++ = *digit;
        ++written;
    }
    return std::fill_n(out, exponent + 1 - written, '0');
}

}  // namespace

char* formatNumber(float value, char* out)
{
    // Zero of either sign is "0": a "-0" would read back equal but puzzle a reader.
    if (value == 0) {
        *out++ = '0';
        return out;
    }
    if (std::fabs(value) >= 16777216.0f) return formatWholeNumber(value, out);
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
