/*
 * Splits the wide command line into paths, skipping the program's name at index 0; a failed split
 * gives no words.
 */
#include "window_arguments.h"

#include <windows.h>

#include <shellapi.h>

namespace kld2kml::form {

std::vector<std::filesystem::path> windowWords()
{
    std::vector<std::filesystem::path> words;
    int count = 0;
    LPWSTR* split = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!split) return words;
    for (int i = 1; i < count; ++i) words.emplace_back(split[i]);
    LocalFree(split);
    return words;
}

}  // namespace kld2kml::form
