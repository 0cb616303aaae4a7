// The settings file on arbitrary bytes: load, save, load again gives the same
// values (a line break inside a value read back as a blank), a second save
// changes nothing more, and every line the program does not own is kept, in
// its order.

#include <algorithm>
#include <string>
#include <vector>

#include "failure.h"
#include "fuzz_support.h"
#include "settings.h"

namespace {

using namespace kld2kml;

std::vector<std::string> linesOf(std::string_view text)
{
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    std::vector<std::string> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (line.ends_with('\r')) line.remove_suffix(1);
        lines.emplace_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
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

    Corrections loaded;
    loadSettings(file, loaded);
    const std::string once = fuzz::contentsOf(file);
    const Corrections again = readSettings(file);
    if (again.ns != withoutLineBreaks(loaded.ns) || again.we != withoutLineBreaks(loaded.we))
        fuzz::fail("values after a save: '" + loaded.ns + "' '" + loaded.we + "' became '" + again.ns + "' '" +
                   again.we + "'");
    saveSettings(file, again);
    if (fuzz::contentsOf(file) != once) fuzz::fail("a second save changed the file");
    if (readSettings(file) != again) fuzz::fail("values after a second save");

    // What the program does not own is kept, in order.
    const auto after = linesOf(once);
    std::size_t at = 0;
    for (const auto& line : linesOf(original)) {
        if (mayBeOwned(line)) continue;
        while (at < after.size() && after[at] != line) ++at;
        if (at == after.size()) fuzz::fail("line lost: " + line);
        ++at;
    }
    return 0;
}
