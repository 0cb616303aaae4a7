// The correction parser against the C library's strtold. Input: a byte whose
// lowest bit picks the separator ("," or "."), then the text.
//
// A text is accepted exactly when an independent regular expression of the
// grammar matches it; an accepted text gives the value strtold gives for the
// same number written with "." and without the blanks (a number with no
// digits, a lone separator, is zero); a refused one fails with its message.

#include <cmath>
#include <cstdlib>
#include <regex>
#include <string>

#include "coords/correction_text.h"
#include "coords/extended.h"
#include "failure.h"
#include "fuzz_support.h"

namespace {

using namespace kld2kml;

// "." is a decimal mark under either separator; "," only where it is the separator.
const std::regex& grammar(char separator)
{
    static const std::regex point(R"( *[+-]?([0-9]+(\.[0-9]*)?|\.[0-9]*)([eE][+-]?[0-9]+)? *)");
    static const std::regex comma(R"( *[+-]?([0-9]+([,.][0-9]*)?|[,.][0-9]*)([eE][+-]?[0-9]+)? *)");
    return separator == ',' ? comma : point;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0 || size > 256) return -1;
    const char separator = (data[0] & 1) ? ',' : '.';
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    const bool grammatical = std::regex_match(text, grammar(separator));
    Extended value = 0;
    try {
        value = parseCorrectionText(text, separator);
    } catch (const Failure& failure) {
        if (grammatical) fuzz::fail("refused a number: '" + text + "'");
        // what() is a C string: a text with a NUL in it shows up to the NUL.
        if (failure.what() != std::string(message::notAValidFloat(text).c_str()))
            fuzz::fail(std::string("message ") + failure.what());
        return 0;
    }
    if (!grammatical) fuzz::fail("accepted what is no number: '" + text + "'");

    std::string number = text.substr(text.find_first_not_of(' '));
    number.erase(number.find_last_not_of(' ') + 1);
    for (char& c : number)
        if (c == separator) c = '.';
    const bool negative = number.front() == '-';
    Extended expected = negative ? -0.0L : 0.0L;
    if (number.find_first_of("0123456789") < number.find_first_of("eE")) {
        char* end = nullptr;
        expected = std::strtold(number.c_str(), &end);
        if (*end != '\0') fuzz::fail("strtold stopped early in '" + number + "'");
    }
    if (!(value == expected) || std::signbit(value) != std::signbit(expected)) {
        char got[64], want[64];
        std::snprintf(got, sizeof got, "%La", value);
        std::snprintf(want, sizeof want, "%La", expected);
        fuzz::fail("'" + text + "' gives " + got + ", strtold " + want);
    }
    return 0;
}
