#include "files/file_names.h"

#include <optional>

#include <windows.h>

#include "files/win32_file_name.h"
#include "text/path_text.h"

namespace kld2kml {
namespace {

// The final path of an existing file or folder, as the system names it
// ("\\?\C:\Users\…", "\\?\UNC\server\share\…"); nullopt when it cannot be opened.
std::optional<std::filesystem::path> finalPath(const std::filesystem::path& existing)
{
    // No access asked: a folder another program holds, or one this user may
    // not list, still opens to be named.
    const HANDLE handle = CreateFileW(win32FileName(existing).c_str(), 0,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
    std::wstring name(MAX_PATH, L'\0');
    DWORD length =
        GetFinalPathNameByHandleW(handle, name.data(), static_cast<DWORD>(name.size()), FILE_NAME_NORMALIZED);
    if (length >= name.size()) {
        name.resize(length);
        length = GetFinalPathNameByHandleW(handle, name.data(), static_cast<DWORD>(name.size()), FILE_NAME_NORMALIZED);
    }
    CloseHandle(handle);
    if (length == 0 || length >= name.size()) return std::nullopt;
    name.resize(length);
    return std::filesystem::path(name);
}

}  // namespace

std::string fileNameKey(const std::filesystem::path& path)
{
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
}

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

std::filesystem::path resolvedFolder(const std::filesystem::path& folder)
{
    std::error_code error;
    auto full = std::filesystem::absolute(folder, error).lexically_normal();
    if (error) return folder.lexically_normal();
    if (!full.has_filename() && full.has_relative_path()) full = full.parent_path();
    // The deepest folder on the way that exists, and what lies below it.
    std::filesystem::path missing;
    for (auto existing = full;;) {
        if (const auto resolved = finalPath(existing)) return missing.empty() ? *resolved : *resolved / missing;
        if (!existing.has_relative_path()) return full;
        missing = missing.empty() ? existing.filename() : existing.filename() / missing;
        existing = existing.parent_path();
    }
}

}  // namespace kld2kml
