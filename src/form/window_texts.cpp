#include "window_texts.h"

#include <algorithm>

#include "text/ascii_text.h"
#include "failure.h"
#include "text/utf8.h"

namespace kld2kml::form {

namespace {

// The lower-case letter of an ASCII capital or a capital of the Latin, Greek
// or Cyrillic alphabets written in two bytes of UTF-8; any other character stays.
char32_t lowerCase(char32_t c)
{
    if (c < 0x80) return static_cast<unsigned char>(lowerAscii(static_cast<char>(c)));
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) || (c >= 0x410 && c <= 0x42F))
        return c + 0x20;
    if (c >= 0x400 && c <= 0x40F) return c + 0x50;
    return c;
}

bool isContinuation(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// `text` with every letter after the first in lower case.
std::string lowerCaseAfterFirst(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    std::size_t i = 0;
    // The first character, whatever its length, stays as it is.
    if (i < text.size()) result += text[i++];
    while (i < text.size() && isContinuation(text[i])) result += text[i++];
    while (i < text.size()) {
        // Bytes that begin no character stay as they are.
        const auto character = utf8CharacterAt(text, i);
        if (character.valid)
            appendUtf8(result, lowerCase(character.value));
        else
            result += text[i];
        i += character.length;
    }
    return result;
}

}  // namespace

std::string applicationTitle(const std::filesystem::path& executable)
{
    const std::string name = pathText(executable.filename());
    return lowerCaseAfterFirst(std::string_view(name).substr(0, name.find('.')));
}

std::string errorText(std::string_view message)
{
    std::string text(message);
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
    return text;
}

UiLanguage uiLanguageOf(std::string_view userLanguage)
{
    // The language is the name's first part: "zh" in "zh_CN.UTF-8", "zh-Hans-CN", "zh@stroke".
    const std::string_view language = userLanguage.substr(0, userLanguage.find_first_of("_-.@"));
    return language.size() == 2 && lowerAscii(language[0]) == 'z' && lowerAscii(language[1]) == 'h'
               ? UiLanguage::chinese
               : UiLanguage::english;
}

std::string creditsText()
{
    return "kld2kml：KLD 轨迹转换 · KLD track converter\n"
           "把 KLD 轨迹文件（.cld）转换为 KML 文档，每条轨迹一个。Turns KLD track files (.cld) into KML documents, "
           "one per track.\n"
           "版本 Version " KLD2KML_VERSION
           "\n"
           "自由软件，MIT 许可证。Free software under the MIT License.";
}

std::string replaceQuestion(const std::filesystem::path& file, UiLanguage language)
{
    std::filesystem::path shown = file;
    const std::string name = pathText(shown.make_preferred());
    if (language == UiLanguage::chinese) return name + " 已存在。要替换它吗？";
    return name + " already exists. Replace it?";
}

bool isTrackFile(const std::filesystem::path& file)
{
    return endsWithIgnoringCase(file, ".cld");
}

std::optional<std::filesystem::path> firstTrackFile(const std::vector<std::filesystem::path>& dropped)
{
    const auto found = std::find_if(dropped.begin(), dropped.end(), isTrackFile);
    if (found == dropped.end()) return std::nullopt;
    return *found;
}

}  // namespace kld2kml::form
