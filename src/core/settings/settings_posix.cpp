// Where the settings live on Linux and other POSIX systems.

#include "settings/settings_system.h"
#include "settings/settings_system_posix.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "text/path_text.h"
#include "settings/running_program.h"

namespace kld2kml {
namespace {

std::optional<std::string> environmentVariable(std::string_view name)
{
    const char* value = std::getenv(std::string(name).c_str());
    if (!value) return std::nullopt;
    return std::string(value);
}

// The home directory of the account running the program, from the account
// database (which needs no /proc and no environment).
std::optional<std::filesystem::path> accountHome()
{
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::string buffer(size > 0 ? static_cast<std::size_t>(size) : 1024, '\0');
    for (;;) {
        passwd entry{};
        passwd* found = nullptr;
        const int error = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found);
        if (error == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (error != 0 || !found || !found->pw_dir) return std::nullopt;
        return std::filesystem::path(found->pw_dir);
    }
}

// Whether files can be made in the folder. Only asked for a portable copy:
// for root it is always so, which is why it never decides an installed one.
bool canWriteIn(const std::filesystem::path& folder)
{
    return ::access(folder.c_str(), W_OK) == 0;
}

// An absolute path that a text names, or nothing.
std::optional<std::filesystem::path> absolutePath(const std::optional<std::string>& text)
{
    if (!text || text->empty()) return std::nullopt;
    auto path = textPath(*text);
    if (!path.is_absolute()) return std::nullopt;
    return path;
}

UserAccount thisAccount()
{
    return {environmentVariable, accountHome};
}

}  // namespace

std::optional<std::filesystem::path> homeFolder(const UserAccount& account)
{
    if (auto home = absolutePath(account.variable("HOME"))) return home;
    auto home = account.accountHome();
    if (!home || !home->is_absolute()) return std::nullopt;
    return home;
}

std::optional<std::filesystem::path> configFolder(const UserAccount& account)
{
    if (auto config = absolutePath(account.variable("XDG_CONFIG_HOME"))) return config;
    if (auto home = homeFolder(account)) return *home / ".config";
    return std::nullopt;
}

std::vector<std::filesystem::path> installFolders(const std::optional<std::filesystem::path>& home)
{
    std::vector<std::filesystem::path> folders{KLD2KML_INSTALL_BINDIR, "/usr/bin", "/usr/local/bin"};
    if (home) folders.push_back(*home / ".local" / "bin");
    return folders;
}

bool installedIn(const std::filesystem::path& folder, const std::vector<std::filesystem::path>& installs)
{
    for (const auto& install : installs) {
        std::error_code error;
        if (std::filesystem::equivalent(folder, install, error)) return true;
    }
    return false;
}

SettingsPlaces systemSettingsPlaces()
{
    const auto program = runningProgram();
    return {program ? std::optional(program->parent_path()) : std::nullopt,
            [](const std::filesystem::path& folder) {
                return installedIn(folder, installFolders(homeFolder(thisAccount())));
            },
            canWriteIn, [] { return configFolder(thisAccount()); }};
}

}  // namespace kld2kml
