/*
 * Tests the system-dependent side of where settings live. On Windows, a copy counts as installed
 * when a regular file uninstall.exe sits in its folder, and the user's folder is the shell's
 * roaming application data rather than APPDATA. Elsewhere, configFolder takes an absolute
 * XDG_CONFIG_HOME, else an absolute HOME or the account's home with .config appended. There,
 * installedIn matches a folder against the install folders even when it is reached through a link.
 * On every system, runningProgram finds this test binary and sees its folder as a portable copy.
 */
#include "settings/settings_system.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <windows.h>

#include "settings/settings_system_win32.h"
#else
#include <pwd.h>
#include <unistd.h>

#include "settings/settings_system_posix.h"
#endif

#include "settings/running_program.h"
#include "settings/settings.h"
#include "test_support.h"

namespace kld2kml {
namespace {

using test::caseName;
using test::kExecutableSuffix;
using test::TemporaryFolder;
using test::writeFile;

#ifdef _WIN32
TEST(Settings, AnInstalledCopyHasTheUninstallerBesideIt)
{
    TemporaryFolder folder;
    EXPECT_FALSE(installedIn(folder.path()));
    std::filesystem::create_directory(folder / "uninstall.exe");
    EXPECT_FALSE(installedIn(folder.path())) << "a folder of that name";
    std::filesystem::remove(folder / "uninstall.exe");
    writeFile(folder / "uninstall.exe", "MZ");
    EXPECT_TRUE(installedIn(folder.path()));
    EXPECT_FALSE(installedIn(folder / "missing"));
}

TEST(Settings, TheUsersOwnPlaceIsTheShellsRoamingApplicationData)
{
    const auto roaming = roamingApplicationData();
    ASSERT_TRUE(roaming);
    EXPECT_TRUE(roaming->is_absolute());
    EXPECT_TRUE(std::filesystem::is_directory(*roaming));
    // Not what the environment says: a changed APPDATA changes nothing.
    const wchar_t* before = _wgetenv(L"APPDATA");
    const std::wstring kept = before ? before : L"";
    TemporaryFolder elsewhere;
    // Both the C runtime's copy of the environment and the process environment are changed, so the
    // lookup sees the other folder whichever one it reads.
    ASSERT_EQ(_wputenv_s(L"APPDATA", elsewhere.path().c_str()), 0);
    SetEnvironmentVariableW(L"APPDATA", elsewhere.path().c_str());
    const auto user = systemSettingsPlaces().userFolder();
    // Both copies are put back. A variable that was unset before is removed by passing nullptr,
    // not left set to an empty text.
    _wputenv_s(L"APPDATA", kept.c_str());
    SetEnvironmentVariableW(L"APPDATA", before ? kept.c_str() : nullptr);
    EXPECT_EQ(user, roaming);
    EXPECT_EQ(roamingApplicationData(), roaming);
}
#else
// One row of the configuration-folder table. environment lists the only variables the lookup can
// see, and accountHome is what the account lookup returns.
struct ConfigCase {
    const char* what;
    std::vector<std::pair<std::string, std::string> > environment;
    const char* accountHome;  // nullptr: the account database gives none
    const char* expected;     // nullptr: no user's folder
};

class ConfigFolder : public testing::TestWithParam<ConfigCase> {};

TEST_P(ConfigFolder, IsTheXdgConfigurationHomeOrInTheHomeFolder)
{
    const auto& c = GetParam();
    // UserAccount is built from two functions. One reads a variable from the row's list and gives
    // nothing for a name not listed. The other gives the account's home.
    const UserAccount account{[&](std::string_view name) -> std::optional<std::string> {
                                  for (const auto& [variable, value] : c.environment)
                                      if (variable == name) return value;
                                  return std::nullopt;
                              },
                              [&]() -> std::optional<std::filesystem::path> {
                                  if (!c.accountHome) return std::nullopt;
                                  return std::filesystem::path(c.accountHome);
                              }};
    EXPECT_EQ(configFolder(account), c.expected ? std::optional<std::filesystem::path>(c.expected) : std::nullopt);
}

// The rows fix the order. An absolute XDG_CONFIG_HOME is used as it stands, e.g. /xdg. Otherwise
// HOME plus .config gives /home/u/.config. An empty or relative value of either falls through to
// the account's home, e.g. /account/.config. A relative account home, or none, gives no folder.
INSTANTIATE_TEST_SUITE_P(
    Table, ConfigFolder,
    testing::Values(
        ConfigCase{
            "the XDG configuration home", {{"XDG_CONFIG_HOME", "/xdg"}, {"HOME", "/home/u"}}, "/account", "/xdg"},
        ConfigCase{"the XDG configuration home without any home", {{"XDG_CONFIG_HOME", "/xdg"}}, nullptr, "/xdg"},
        ConfigCase{"an empty XDG configuration home counts for nothing",
                   {{"XDG_CONFIG_HOME", ""}, {"HOME", "/home/u"}},
                   "/account",
                   "/home/u/.config"},
        ConfigCase{"a relative XDG configuration home counts for nothing",
                   {{"XDG_CONFIG_HOME", "relative"}, {"HOME", "/home/u"}},
                   "/account",
                   "/home/u/.config"},
        ConfigCase{"a relative HOME counts for nothing", {{"HOME", "home/u"}}, "/account", "/account/.config"},
        ConfigCase{"an empty HOME counts for nothing", {{"HOME", ""}}, "/account", "/account/.config"},
        ConfigCase{"without HOME, the account's home", {}, "/account", "/account/.config"},
        ConfigCase{"a relative account home counts for nothing", {{"HOME", "u"}}, "account", nullptr},
        ConfigCase{"without any home, none", {{"XDG_CONFIG_HOME", "x"}}, nullptr, nullptr}),
    caseName);

// installFolders, given a home, yields the folders programs are installed in. The checks show
// home/.local/bin and /usr/bin among them, but not the home itself or a build tree.
TEST(Settings, AnInstalledCopyIsOneInAFolderProgramsAreInstalledIn)
{
    TemporaryFolder folder;
    const auto home = folder / "home";
    std::filesystem::create_directories(home / ".local" / "bin");
    std::filesystem::create_directories(folder / "build" / "bin");
    std::filesystem::create_directory_symlink(home / ".local" / "bin", folder / "linked");
    const auto installs = installFolders(home);
    EXPECT_TRUE(installedIn(home / ".local" / "bin", installs));
    EXPECT_TRUE(installedIn(folder / "linked", installs)) << "reached through a link";
    EXPECT_TRUE(installedIn("/usr/bin", installs));
    EXPECT_FALSE(installedIn(folder / "build" / "bin", installs));
    EXPECT_FALSE(installedIn(home, installs));
    EXPECT_FALSE(installedIn(folder / "missing", installs));
    // With a different home, this home's .local/bin no longer counts, so that folder is tied to
    // the home passed in.
    EXPECT_FALSE(installedIn(home / ".local" / "bin", installFolders(folder / "another")));
    // This build's own install folder, wherever its prefix is.
    const std::filesystem::path own = KLD2KML_INSTALL_BINDIR;
    if (std::filesystem::is_directory(own)) {
        EXPECT_TRUE(installedIn(own, installFolders(std::nullopt))) << own;
    }
}

// An environment variable set for one test, as it was afterwards.
class ScopedVariable {
public:
    // Remembers the earlier value if there was one, then sets the new value or, for nullptr,
    // unsets the variable.
    ScopedVariable(const char* name, const char* value) : name_(name)
    {
        if (const char* before = std::getenv(name)) before_ = before;
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    // Puts the earlier value back, or unsets the variable if there was none. name_ is only a
    // pointer, so the name passed in must outlive the object.
    ~ScopedVariable() { before_ ? ::setenv(name_, before_->c_str(), 1) : ::unsetenv(name_); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name_;
    std::optional<std::string> before_;
};

// Runs against the real account database and environment. With XDG_CONFIG_HOME unset, a relative,
// empty or unset HOME each gives pw_dir plus .config, while an absolute HOME is used directly.
TEST(Settings, ARelativeHomeFallsBackToTheAccountsHome)
{
    const passwd* account = ::getpwuid(::getuid());
    ASSERT_TRUE(account && account->pw_dir);
    const ScopedVariable xdg("XDG_CONFIG_HOME", nullptr);
    // The cast gives the braced list one element type, const char*, so nullptr can sit beside the
    // literals.
    for (const char* home : {"relative/home", "", static_cast<const char*>(nullptr)}) {
        // Each pass's ScopedVariable restores HOME at the end of that pass, before the next pass
        // sets it.
        const ScopedVariable variable("HOME", home);
        EXPECT_EQ(systemSettingsPlaces().userFolder(), std::filesystem::path(account->pw_dir) / ".config")
            << (home ? home : "unset");
    }
    TemporaryFolder folder;
    const ScopedVariable variable("HOME", folder.path().c_str());
    EXPECT_EQ(systemSettingsPlaces().userFolder(), folder / ".config");
}
#endif

// The test binary is found by name in its build folder. That folder becomes programFolder and is
// not taken for an installed place.
TEST(Settings, ThisProgramIsAPortableCopyFoundByTheSystem)
{
    const auto program = runningProgram();
    ASSERT_TRUE(program);
    EXPECT_EQ(program->filename(), "kld2kml_core_tests" + std::string(kExecutableSuffix));
    const auto places = systemSettingsPlaces();
    EXPECT_EQ(places.programFolder, program->parent_path());
    EXPECT_FALSE(places.installedIn(program->parent_path()));
}

}  // namespace
}  // namespace kld2kml
