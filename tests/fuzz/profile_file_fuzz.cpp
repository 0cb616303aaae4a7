// The settings file on arbitrary bytes: load, save, load again gives the same
// values (a line break inside a value read back as a blank), a second save
// changes nothing more, and every line the program does not own is kept, in
// its order. A file that holds no text that can be read gives the defaults,
// is never written and stays byte for byte, each save failing as a refused
// write that says why.

#include <algorithm>
#include <string>
#include <vector>

#include "failure.h"
#include "fuzz_support.h"
#include "settings/profile_file.h"
#include "settings/settings.h"

namespace {

using namespace kld2kml;

std::vector<std::string> linesOf(std::string_view text)
{
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    // A line ends at CR LF, LF, or a lone CR.
    std::vector<std::string> lines;
    while (!text.empty()) {
        const std::size_t end = text.find_first_of("\r\n");
        lines.emplace_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(text.substr(end).starts_with("\r\n") ? end + 2 : end + 1);
    }
    return lines;
}

// A line that may hold one of the two keys the program writes.
bool mayBeOwned(std::string_view line)
{
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (line.size() < 3) return false;
    std::string key(line.substr(0, 3));
    for (char& c : key) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    if (key != "N,S" && key != "W,E") return false;
    line.remove_prefix(3);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    return line.starts_with('=');
}

// Whether the bytes hold text: UTF-16 after its byte-order mark, whole units
// with every surrogate paired; without a mark, any bytes but NUL.
bool holdsText(std::string_view bytes)
{
    const bool little = bytes.starts_with("\xFF\xFE");
    if (!little && !bytes.starts_with("\xFE\xFF")) return bytes.find('\0') == std::string_view::npos;
    bytes.remove_prefix(2);
    if (bytes.size() % 2 != 0) return false;
    bool high = false;  // the unit before was a high surrogate
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        const auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
        const unsigned unit = little ? a | b << 8 : a << 8 | b;
        const bool isHigh = unit >= 0xD800 && unit <= 0xDBFF, isLow = unit >= 0xDC00 && unit <= 0xDFFF;
        if (isLow != high) return false;
        high = isHigh;
    }
    return !high;
}

// The text of bytes that hold text: UTF-16 after its byte-order mark as UTF-8
// (the mark kept in front), other bytes as they are.
std::string textOf(std::string_view bytes)
{
    const bool little = bytes.starts_with("\xFF\xFE");
    if (!little && !bytes.starts_with("\xFE\xFF")) return std::string(bytes);
    std::string text = "\xEF\xBB\xBF";
    const auto unitAt = [&](std::size_t i) -> char32_t {
        const auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
        return little ? a | b << 8 : a << 8 | b;
    };
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
        char32_t c = unitAt(i);
        if (c >= 0xD800 && c <= 0xDBFF) {
            i += 2;
            c = 0x10000 + ((c - 0xD800) << 10) + (unitAt(i) - 0xDC00);
        }
        if (c < 0x80) {
            text += static_cast<char>(c);
        } else if (c < 0x800) {
            text += static_cast<char>(0xC0 | c >> 6);
            text += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            text += static_cast<char>(0xE0 | c >> 12);
            text += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            text += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            text += static_cast<char>(0xF0 | c >> 18);
            text += static_cast<char>(0x80 | (c >> 12 & 0x3F));
            text += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            text += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return text;
}

std::string withoutLineBreaks(std::string text)
{
    std::replace(text.begin(), text.end(), '\r', ' ');
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view original(reinterpret_cast<const char*>(data), size);
    const auto file = fuzz::workFolder() / "config.ini";
    fuzz::writeFile(file, original);

    const auto state = settingsFileState(file);
    // A file past the bound is read as no file can be, whatever it holds.
    const bool readable = holdsText(original) && original.size() <= ProfileFile::kMaxFileSize;
    if ((state == SettingsFileState::Read) != readable)
        fuzz::fail(state == SettingsFileState::Read ? "bytes without text read as text" : "text not read");
    if (state != SettingsFileState::Read) {
        const auto refused = [&](const auto& save) {
            try {
                save();
            } catch (const Failure& failure) {
                if (failure.message() != message::unableToWriteTo(file) || failure.reason().empty())
                    fuzz::fail(std::string("refused as: ") + failure.what());
                return true;
            }
            return false;
        };
        const Corrections loaded = readSettings(file);
        if (loaded != Corrections{std::string(kDefaultCorrection), std::string(kDefaultCorrection)})
            fuzz::fail("no defaults without text");
        if (!refused([&] { saveSettings(file, loaded); })) fuzz::fail("a file without text was saved over");
        if (!refused([&] { saveSettings(file, {"1", "2"}); })) fuzz::fail("a file without text was saved over");
        if (fuzz::contentsOf(file) != original) fuzz::fail("a file without text was changed");
        return 0;
    }

    const Corrections loaded = readSettings(file);
    saveSettings(file, loaded);
    const std::string once = fuzz::contentsOf(file);
    const Corrections again = readSettings(file);
    if (again.ns != withoutLineBreaks(loaded.ns) || again.we != withoutLineBreaks(loaded.we))
        fuzz::fail("values after a save: '" + loaded.ns + "' '" + loaded.we + "' became '" + again.ns + "' '" +
                   again.we + "'");
    saveSettings(file, again);
    if (fuzz::contentsOf(file) != once) fuzz::fail("a second save changed the file");
    if (readSettings(file) != again) fuzz::fail("values after a second save");

    // A UTF-16 file stays UTF-16 in its byte order.
    if (original.starts_with("\xFF\xFE") || original.starts_with("\xFE\xFF"))
        if (!once.starts_with(original.substr(0, 2))) fuzz::fail("UTF-16 file written in another encoding");

    // What the program does not own is kept, in order.
    const auto after = linesOf(textOf(once));
    std::size_t at = 0;
    for (const auto& line : linesOf(textOf(original))) {
        if (mayBeOwned(line)) continue;
        while (at < after.size() && after[at] != line) ++at;
        if (at == after.size()) fuzz::fail("line lost: " + line);
        ++at;
    }
    return 0;
}
