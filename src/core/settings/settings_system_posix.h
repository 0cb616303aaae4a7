#pragma once

// The rules behind where settings live on POSIX systems: the user's folders, the install folders.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kld2kml {

// What finding the user's folders looks at.
struct UserAccount {
    // An environment variable's value; nullopt when unset.
    std::function<std::optional<std::string>(std::string_view)> variable;
    // The home directory the account database gives the user; nullopt when none.
    std::function<std::optional<std::filesystem::path>()> accountHome;
};

// The user's home folder: $HOME when it is an absolute path, else the
// account's home directory when that is one; nullopt when neither is.
std::optional<std::filesystem::path> homeFolder(const UserAccount& account);

// The user's own folder for programs' settings: $XDG_CONFIG_HOME when it is
// an absolute path, else .config in the home folder; nullopt without a home.
std::optional<std::filesystem::path> configFolder(const UserAccount& account);

// The folders into which programs are installed: this build's own install
// folder (its install prefix's bin folder), the package's /usr/bin,
// /usr/local/bin, and ~/.local/bin in `home`.
std::vector<std::filesystem::path> installFolders(const std::optional<std::filesystem::path>& home);

// Whether the program in `folder` is an installed copy: the folder is one of
// `installs`, as the file system resolves them (links followed).
bool installedIn(const std::filesystem::path& folder, const std::vector<std::filesystem::path>& installs);

}  // namespace kld2kml
