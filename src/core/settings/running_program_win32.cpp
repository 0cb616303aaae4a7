/*
 * Asks Windows for the running program's path, retrying with a larger buffer until the whole path
 * fits.
 */
#include "settings/running_program.h"

#include <string>

#include <windows.h>

namespace kld2kml {

std::optional<std::filesystem::path> runningProgram()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return std::nullopt;
        // A length that fills the whole buffer means the path was cut short; the buffer then
        // doubles and the call repeats.
        if (length < path.size()) {
            path.resize(length);
            return std::filesystem::path(path);
        }
        path.resize(path.size() * 2);
    }
}

}  // namespace kld2kml
