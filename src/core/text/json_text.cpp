#include "text/json_text.h"

#include "text/utf8.h"

namespace kld2kml {

std::string jsonString(std::string_view text)
{
    constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
    constexpr char kHex[] = "0123456789abcdef";
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted += '"';
    for (std::size_t i = 0; i < text.size();) {
        const auto character = utf8CharacterAt(text, i);
        const char32_t c = character.value;
        if (!character.valid) {
            quoted += kReplacement;
        } else if (c == '"' || c == '\\') {
            (quoted += '\\') += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            (quoted += "\\u00") += kHex[c >> 4];
            quoted += kHex[c & 0xF];
        } else {
            quoted.append(text.substr(i, character.length));
        }
        // An invalid byte counts as one byte long, so each gives its own U+FFFD.
        i += character.length;
    }
    quoted += '"';
    return quoted;
}

}  // namespace kld2kml
