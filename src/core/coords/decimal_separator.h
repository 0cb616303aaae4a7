#pragma once

// The user's decimal separator, as the system's number settings give it.

#include <string>
#include <string_view>

namespace kld2kml {

// The decimal separator of the user's own number settings, as UTF-8 text:
// on Windows the user's regional settings (GetLocaleInfoEx), elsewhere
// LC_NUMERIC of the environment. Empty when the system gives none. Read afresh
// at every call; the windows and the command line all ask here or, for Qt,
// its own locale.
std::string userDecimalSeparatorText();

// The separator a run uses for a locale's separator text: that character when
// it is one ASCII character, else ".".
char decimalSeparatorOf(std::string_view localeSeparator);

}  // namespace kld2kml
