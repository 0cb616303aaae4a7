// Without /proc (chroots, small containers) the programs still start, take
// the settings from the user's own place, and write their files. /proc is
// hidden in a child process of its own: a private mount namespace (an
// unprivileged user namespace when this is not root) with an empty tmpfs over it.

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>

#include "test_support.h"

namespace kld2kml {
namespace {

namespace fs = std::filesystem;
using test::contentsOf;
using test::kFirstPoint;
using test::TemporaryFolder;
using test::TrackFileBuilder;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

constexpr int kCannotIsolate = 77;

bool writeText(const char* file, const std::string& text)
{
    const int descriptor = ::open(file, O_WRONLY);
    if (descriptor < 0) return false;
    const bool written = ::write(descriptor, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(descriptor);
    return written;
}

// Hides /proc from this process and its children; ends the child with
// kCannotIsolate when the system allows no namespace for it.
void hideProc()
{
    if (::unshare(CLONE_NEWNS) != 0) {
        const auto uid = std::to_string(::getuid());
        const auto gid = std::to_string(::getgid());
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 || !writeText("/proc/self/setgroups", "deny") ||
            !writeText("/proc/self/uid_map", uid + " " + uid + " 1") ||
            !writeText("/proc/self/gid_map", gid + " " + gid + " 1"))
            _exit(kCannotIsolate);
    }
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("none", "/proc", "tmpfs", 0, nullptr) != 0 || fs::exists("/proc/self/exe"))
        _exit(kCannotIsolate);
}

struct Outcome {
    int code;  // the exit status, or 128 + the signal that ended it
    std::string out;
    std::string err;
};

// The command line run with `words`, /proc hidden or not, HOME set to `home`.
Outcome commandLine(const TemporaryFolder& folder, bool withoutProc, const fs::path& home,
                    const std::vector<std::string>& words)
{
    const auto out = folder / ".child-out";
    const auto err = folder / ".child-err";
    const pid_t child = fork();
    if (child == 0) {
        ::dup2(::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
        ::dup2(::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
        if (withoutProc) hideProc();
        ::setenv("HOME", home.c_str(), 1);
        ::unsetenv("XDG_CONFIG_HOME");
        std::vector<char*> argv{const_cast<char*>(KLD2KML_CLI)};
        for (const auto& word : words) argv.push_back(const_cast<char*>(word.c_str()));
        argv.push_back(nullptr);
        ::execv(KLD2KML_CLI, argv.data());
        _exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    Outcome outcome{WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), contentsOf(out), contentsOf(err)};
    fs::remove(out);
    fs::remove(err);
    return outcome;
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
    if (help.code == kCannotIsolate) GTEST_SKIP() << "this system allows no private mount namespace";
    EXPECT_EQ(help.code, 0) << help.err;
    EXPECT_NE(help.out.find("\n  " + settings.string() + "\n"), std::string::npos) << help.out;

    // The saved corrections reach the documents as the same texts given as options do.
    const auto with = commandLine(folder, false, home,
                                  {"--ns", "0.5", "--we", "-0.25", "-o", (folder / "with").string(), input.string()});
    const auto without = commandLine(folder, true, home, {"-o", (folder / "without").string(), input.string()});
    EXPECT_EQ(without.code, 0) << without.err;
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
