#pragma once

// XML text: a name as the text of an element, escaped, in well-formed UTF-8.

#include <string>
#include <string_view>

namespace kld2kml {

// The name line of a document: the chosen name as UTF-8 text with "&", "<"
// and ">" escaped, and U+FFFD for each byte that is not part of a UTF-8
// character and each character XML does not allow.
std::string documentNameLine(std::string_view chosen);

}  // namespace kld2kml
