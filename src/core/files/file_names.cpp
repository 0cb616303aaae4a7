#include "files/file_names.h"

#include "text/path_text.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace kld2kml {

std::string fileNameKey(const std::filesystem::path& path)
{
#ifdef _WIN32
    // Windows' file systems compare names by upper-casing them without regard
    // to any locale.
    const std::wstring name = path.native();
    if (name.empty()) return {};
    std::wstring upper(name.size(), L'\0');
    const int length = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, name.data(), static_cast<int>(name.size()),
                                     upper.data(), static_cast<int>(upper.size()), nullptr, nullptr, 0);
    if (length <= 0) return pathText(path);
    upper.resize(static_cast<std::size_t>(length));
    return pathText(std::filesystem::path(upper));
#else
    return pathText(path);
#endif
}

std::string sameFileKey(const std::filesystem::path& path)
{
    return fileNameKey(resolvedFolder(path.parent_path()) / path.filename());
}

#ifdef _WIN32
std::wstring win32FileName(const std::filesystem::path& path)
{
    // Room for the 8.3 name and the NUL that some calls add to the limit.
    constexpr std::size_t kClassicLimit = MAX_PATH - 14;
    const std::wstring& name = path.native();
    if (name.size() < kClassicLimit || name.starts_with(L"\\\\?\\")) return name;
    std::error_code error;
    std::wstring full = std::filesystem::absolute(path, error).lexically_normal().native();
    if (error) return name;
    for (auto& c : full)
        if (c == L'/') c = L'\\';
    if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}
#endif

}  // namespace kld2kml
