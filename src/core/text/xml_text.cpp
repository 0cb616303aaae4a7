#include "text/xml_text.h"

#include "text/utf8.h"

namespace kld2kml {

std::string documentNameLine(std::string_view text)
{
    // The line is always well-formed UTF-8 XML, whatever bytes a name holds:
    // a byte that is not part of a UTF-8 character, and a character that
    // XML 1.0 does not allow, stand as U+FFFD. A CR is written as a reference.
    constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
    std::string line;
    line.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto character = utf8CharacterAt(text, i);
        const char32_t c = character.value;
        const bool allowed = character.valid &&
                             (c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c != 0xFFFE && c != 0xFFFF));
        switch (c) {
        case '&':
            line += "&amp;";
            break;
        case '<':
            line += "&lt;";
            break;
        case '>':
            line += "&gt;";
            break;
        case '\r':
            // A reader turns a raw CR (and CR LF) into LF; the reference comes back as CR.
            line += "&#13;";
            break;
        default:
            allowed ? line.append(text.substr(i, character.length)) : line.append(kReplacement);
        }
        i += character.length;
    }
    return line;
}

}  // namespace kld2kml
