// Without /proc (chroots, small containers) the programs still start, take
// the settings from the user's own place, and write their files. /proc is
// hidden in a child process of its own: a private mount namespace (an
// unprivileged user namespace when this is not root) with an empty tmpfs over it.

#include <sys/mount.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>

#include "private_mounts.h"
#include "program_run.h"
#include "test_support.h"

namespace kld2kml {
namespace {

namespace fs = std::filesystem;
using test::contentsOf;
using test::kAddressSanitizer;
using test::kCannotIsolate;
using test::kFirstPoint;
using test::TemporaryFolder;
using test::TrackFileBuilder;

// Hides /proc from this process and its children; ends the child with
// kCannotIsolate when the system allows no namespace for it.
void hideProc()
{
    test::privateMounts(test::NamespaceUser::Self);
    if (::mount("none", "/proc", "tmpfs", 0, nullptr) != 0 || fs::exists("/proc/self/exe")) _exit(kCannotIsolate);
}

// The command line run with `words`, /proc hidden or not, HOME set to `home`.
test::ProgramOutcome commandLine(const TemporaryFolder& folder, bool withoutProc, const fs::path& home,
                                 const std::vector<std::string>& words)
{
    return test::runProgram(KLD2KML_CLI, words, folder.path(),
                            {.environment = {{"HOME", home.string()}}, .setUp = [withoutProc] {
                                 if (withoutProc) hideProc();
                                 ::unsetenv("XDG_CONFIG_HOME");
                             }});
}

TEST(WithoutProc, TheCommandLineReadsTheUsersSettingsAndConverts)
{
    if (kAddressSanitizer) GTEST_SKIP() << "the address sanitizer needs /proc itself";
    TemporaryFolder folder;
    const auto home = folder / "home";
    const auto settings = home / ".config" / "kld2kml" / "config.ini";
    fs::create_directories(settings.parent_path());
    test::writeFile(settings, "[CONFIG]\r\nN,S=0.5\r\nW,E=-0.25\r\n");
    const auto input = folder / "walk.cld";
    TrackFileBuilder(2).slot({kFirstPoint, {419000100, 143600100}}).slot({{1, 2}}).writeTo(input);
    for (const char* run : {"with", "without"}) fs::create_directory(folder / run);

    const auto help = commandLine(folder, true, home, {"--help"});
    if (help.status == kCannotIsolate) GTEST_SKIP() << "this system allows no private mount namespace";
    EXPECT_EQ(help.status, 0) << help.err;
    EXPECT_NE(help.out.find("\n  " + settings.string() + "\n"), std::string::npos) << help.out;

    // The saved corrections reach the documents as the same texts given as options do.
    const auto with = commandLine(folder, false, home,
                                  {"--ns", "0.5", "--we", "-0.25", "-o", (folder / "with").string(), input.string()});
    const auto without = commandLine(folder, true, home, {"-o", (folder / "without").string(), input.string()});
    EXPECT_EQ(without.status, 0) << without.err;
    EXPECT_EQ(without.out, with.out);
    EXPECT_EQ(without.err, "");
    for (const char* document : {"walk-1.kml", "walk-2.kml"}) {
        ASSERT_TRUE(fs::exists(folder / "without" / document)) << document;
        // Line 7 names the document by its path, which differs between the two runs.
        const auto body = [](std::string text) {
            std::size_t start = 0;
            for (int line = 1; line < 7; ++line) start = text.find('\n', start) + 1;
            return text.erase(start, text.find('\n', start) + 1 - start);
        };
        EXPECT_EQ(body(contentsOf(folder / "without" / document)), body(contentsOf(folder / "with" / document)));
    }
}

}  // namespace
}  // namespace kld2kml
