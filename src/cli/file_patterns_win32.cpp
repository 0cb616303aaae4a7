#include "file_patterns.h"

#include <algorithm>
#include <string_view>

#include <windows.h>

#include "files/file_names.h"
#include "files/win32_file_name.h"
#include "text/path_text.h"

namespace kld2kml::cli {
namespace {

// The names a pattern matches, after its folder part; none when it matches nothing.
std::vector<std::string> matchesOf(const std::string& pattern, const std::string& folderPart)
{
    std::vector<std::string> matches;
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileExW(win32FileName(textPath(pattern)).c_str(), FindExInfoBasic, &found,
                                           FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE) return matches;
    do {
        const std::wstring_view name = found.cFileName;
        if (name != L"." && name != L"..") matches.push_back(folderPart + pathText(std::filesystem::path(name)));
    } while (FindNextFileW(search, &found));
    FindClose(search);
    // The order of the names, as the file system compares them, whatever order the folder keeps.
    std::sort(matches.begin(), matches.end(), [](const std::string& a, const std::string& b) {
        return fileNameKey(textPath(a)) < fileNameKey(textPath(b));
    });
    return matches;
}

}  // namespace

std::vector<std::string> expandWildcards(const std::vector<std::string>& names)
{
    std::vector<std::string> expanded;
    for (const auto& name : names) {
        // Windows takes wildcards in a name's last part only; "C:*.cld" is in drive C's current folder.
        const auto cut = name.find_last_of("/\\:");
        const std::string folderPart = cut == std::string::npos ? std::string() : name.substr(0, cut + 1);
        if (name.find_first_of("*?", folderPart.size()) == std::string::npos) {
            expanded.push_back(name);
            continue;
        }
        auto matches = matchesOf(name, folderPart);
        if (matches.empty()) expanded.push_back(name);
        expanded.insert(expanded.end(), std::make_move_iterator(matches.begin()),
                        std::make_move_iterator(matches.end()));
    }
    return expanded;
}

}  // namespace kld2kml::cli
