#include "coords/decimal_separator.h"

#include <clocale>

#include <langinfo.h>
#include <locale.h>

namespace kld2kml {

std::string userDecimalSeparatorText()
{
    // A locale object of its own: the program's global locale stays "C", and
    // no other thread sees it change.
    const locale_t numbers = ::newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(0));
    if (numbers == static_cast<locale_t>(0)) return {};
    const char* separator = ::nl_langinfo_l(RADIXCHAR, numbers);
    std::string text = separator ? separator : "";
    ::freelocale(numbers);
    return text;
}

}  // namespace kld2kml
