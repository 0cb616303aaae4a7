#pragma once

#include <string>
#include <string_view>

#include "utf8.h"

namespace kld2kml {

// A text as a JSON string, quotes included: always well-formed UTF-8, a byte
// that is not part of a UTF-8 character standing as U+FFFD; the quote, the
// backslash and the control characters escaped.
inline std::string jsonString(std::string_view text)
{
    constexpr char kHex[] = "0123456789abcdef";
    std::string json = "\"";
    json.reserve(text.size() + 2);
    for (std::size_t i = 0; i < text.size();) {
        const auto character = utf8CharacterAt(text, i);
        const char32_t c = character.value;
        if (!character.valid) {
            json += "\xEF\xBF\xBD";
        } else if (c == '"' || c == '\\') {
            (json += '\\') += static_cast<char>(c);
        } else if (c < 0x20) {
            (((json += "\\u00") += kHex[c >> 4]) += kHex[c & 0xF]);
        } else {
            json.append(text.substr(i, character.length));
        }
        i += character.length;
    }
    return json += '"';
}

}  // namespace kld2kml
