// Faults that must lose nothing: a full disk, folders the system refuses to
// write, a folder given as the track file, too little memory, and the
// command line interrupted mid-run. Each fault is made real in a child process
// (resource limits, a private read-only mount), so it holds for root too.

#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "failure.h"
#include "private_mounts.h"
#include "program_run.h"
#include "settings/settings.h"
#include "test_support.h"
#include "files/whole_file.h"

namespace kld2kml {
namespace {

namespace fs = std::filesystem;
using test::contentsOf;
using test::kAddressSanitizer;
using test::kCannotIsolate;
using test::kFirstPoint;
using test::TemporaryFolder;
using test::TrackFileBuilder;
using testing::ElementsAre;
using testing::HasSubstr;

constexpr std::string_view kDocumentEnd = "</Folder> </Document></kml>\r\n";

// The command line converter run with `words` in `folder`, started as `options` say.
test::ProgramOutcome commandLine(const TemporaryFolder& folder, const std::vector<std::string>& words,
                                 const test::RunOptions& options = {})
{
    return test::runProgram(KLD2KML_CLI, words, folder.path(), options);
}

// Replaces this child process with the command line converter.
[[noreturn]] void execCommandLine(const std::vector<std::string>& words)
{
    std::vector<char*> argv{const_cast<char*>(KLD2KML_CLI)};
    for (const auto& word : words) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    ::execv(KLD2KML_CLI, argv.data());
    _exit(127);
}

// Mounts of the child's own, where it is root.
void privateMounts()
{
    test::privateMounts(test::NamespaceUser::Root);
}

// Makes folder read-only for this process and its children alone: a
// read-only bind mount of the folder onto itself, among private mounts.
// Root's permission bypass does not pass a read-only mount.
void makeReadOnly(const fs::path& folder)
{
    privateMounts();
    if (::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
        ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
        _exit(kCannotIsolate);
}

// Mounts a file system of `size` over folder, among private mounts.
void mountSmallFileSystem(const fs::path& folder, const char* size)
{
    privateMounts();
    if (::mount("kld2kml-test", folder.c_str(), "tmpfs", 0, (std::string("size=") + size).c_str()) != 0)
        _exit(kCannotIsolate);
}

void limit(int resource, rlim_t bytes)
{
    const rlimit limit{bytes, bytes};
    if (::setrlimit(resource, &limit) != 0) _exit(kCannotIsolate);
}

// The names in a folder, sorted.
std::vector<std::string> names(const fs::path& folder)
{
    return TemporaryFolder::namesIn(folder);
}

std::size_t pointLineCount(const std::string& document)
{
    return test::occurrences(document, ",0 \r\n");
}

// A track file whose tracks each hold `points` points (counts above 1000 read on across slots).
void writeTracks(const fs::path& file, int tracks, std::uint32_t points)
{
    TrackFileBuilder builder(tracks);
    for (int i = 0; i < tracks; ++i) builder.slotCounting(points, {{419000000 + i, 143600000 - i}});
    builder.writeTo(file);
}

class Faults : public testing::Test {
protected:
    TemporaryFolder folder;
    fs::path out = folder / "out";
    fs::path input = folder / "walk.cld";

    void SetUp() override { fs::create_directory(out); }
};

TEST_F(Faults, AFullDiskFailsWithAStreamWriteErrorAndKeepsTheEarlierDocument)
{
    // Track 1 is small and fits below the limit; track 2 does not.
    TrackFileBuilder(2).slot({kFirstPoint}).slotCounting(1000).writeTo(input);
    const std::string earlier = "an earlier document of that name\r\n";
    test::writeFile(out / "walk-2.kml", earlier);
    const auto outcome = commandLine(folder, {"-q", "-o", out.string(), input.string()}, {.setUp = [] {
        // The program itself makes a write past the limit fail with EFBIG
        // instead of ending the process: the signal is left as it comes by default.
        ::signal(SIGXFSZ, SIG_DFL);
        limit(RLIMIT_FSIZE, 16 * 1024);
    }});
    ASSERT_NE(outcome.status, kCannotIsolate);
    EXPECT_EQ(outcome.signal, 0);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, "kld2kml-cli: " + input.string() + ": Stream write error: " + (out / "walk-2.kml").string() +
                               ": " + reasonOf(std::make_error_code(std::errc::file_too_large)) + "\n");
    EXPECT_THAT(names(out), ElementsAre("walk-1.kml", "walk-2.kml"));
    EXPECT_EQ(contentsOf(out / "walk-2.kml"), earlier);
    EXPECT_EQ(pointLineCount(contentsOf(out / "walk-1.kml")), 1u);
}

TEST_F(Faults, AFullFileSystemFailsWithAStreamWriteErrorNamingTheDocumentAndWhy)
{
    // Track 1 fits into the 16 KiB file system; track 2 does not.
    TrackFileBuilder(2).slot({kFirstPoint}).slotCounting(1000).writeTo(input);
    const auto outcome =
        commandLine(folder, {"-q", "-o", out.string(), input.string()},
                    {.setUp = [&] { mountSmallFileSystem(out, "16k"); }});
    if (outcome.status == kCannotIsolate) GTEST_SKIP() << "this system allows no private mounts";
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, "kld2kml-cli: " + input.string() + ": Stream write error: " + (out / "walk-2.kml").string() +
                               ": " + reasonOf(std::make_error_code(std::errc::no_space_on_device)) + "\n");
}

TEST_F(Faults, AnOutputFolderThatRefusesFilesFailsWithCannotCreateFile)
{
    TrackFileBuilder(2).slot({kFirstPoint}).slot({{1, 2}}).writeTo(input);
    struct Case {
        const char* what;
        std::function<void()> refuse;  // run in the child before the converter starts
        std::vector<std::string> left;
        std::errc reason;
    };
    const std::vector<Case> cases{
        {"read-only mount", [&] { makeReadOnly(out); }, {}, std::errc::read_only_file_system},
        // A folder standing where the first document must go.
        {"folder in the way", [] {}, {"walk-1.kml"}, std::errc::is_a_directory},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(out);
        fs::create_directory(out);
        if (!c.left.empty()) fs::create_directory(out / "walk-1.kml");
        const auto outcome = commandLine(folder, {"-o", out.string(), input.string()}, {.setUp = c.refuse});
        if (outcome.status == kCannotIsolate) GTEST_SKIP() << "this system allows no private read-only mount";
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.out, "轨迹个数：2\n1号轨迹点数：1\n");
        EXPECT_EQ(outcome.err, "kld2kml-cli: " + input.string() + ": Cannot create file " +
                                   (out / "walk-1.kml").string() + ": " + reasonOf(std::make_error_code(c.reason)) +
                                   "\n");
        EXPECT_EQ(names(out), c.left);
    }
}

TEST_F(Faults, AReadOnlySettingsFolderFailsWithUnableToWriteAndKeepsTheFile)
{
    const auto settings = out / "config.ini";
    const std::string saved = "; my corrections\r\n[CONFIG]\r\nN,S=0.5\r\n";
    test::writeFile(settings, saved);
    const auto outcome = test::runInChild(folder.path(), [&] {
        makeReadOnly(out);
        try {
            const Corrections loaded = readSettings(settings);
            saveSettings(settings, loaded);
            std::printf("loaded %s %s, saved\n", loaded.ns.c_str(), loaded.we.c_str());
        } catch (const Failure& failure) {
            std::printf("%s\n", failure.what());
        }
    });
    if (outcome.status == kCannotIsolate) GTEST_SKIP() << "this system allows no private read-only mount";
    EXPECT_EQ(outcome.out, "Unable to write to " + settings.string() + ": " +
                               reasonOf(std::make_error_code(std::errc::read_only_file_system)) + "\n");
    EXPECT_EQ(contentsOf(settings), saved);
    EXPECT_THAT(names(out), ElementsAre("config.ini"));
}

TEST_F(Faults, AFolderGivenAsTheTrackFileFailsWithCannotOpenFile)
{
    const auto outcome = commandLine(folder, {"-o", out.string(), out.string() + "/"});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, "kld2kml-cli: " + out.string() + "/: Cannot open file " + out.string() +
                               "/: " + reasonOf(std::make_error_code(std::errc::is_a_directory)) + "\n");
}

TEST_F(Faults, TooLittleMemoryForTheFileFailsWithOutOfMemory)
{
    if (kAddressSanitizer) GTEST_SKIP() << "the address sanitizer reserves more address space than any limit allows";
    // A sparse file of 1 GiB whose track count reaches all of it, against an
    // address space of 256 MiB.
    {
        TrackFileBuilder(0x7FFFFFFF).writeTo(input);
        fs::resize_file(input, 1ull << 30);
    }
    const auto outcome =
        commandLine(folder, {"-o", out.string(), input.string()},
                    {.setUp = [] { limit(RLIMIT_AS, 256ull << 20); }});
    ASSERT_NE(outcome.status, kCannotIsolate);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, "kld2kml-cli: " + input.string() + ": Out of memory while expanding memory stream\n");
    EXPECT_TRUE(names(out).empty());
}

// Under a limit that leaves no room for every worker (address space for their
// stacks, processes for their threads), the run goes on with those that could
// start, down to none, and writes what a run without the limit writes. A
// process limit binds only an ordinary user: root drops to one first.
struct ThreadLimit {
    const char* what;
    int resource;
    rlim_t value;
};

void PrintTo(const ThreadLimit& limit, std::ostream* out)
{
    *out << limit.what;
}

class WorkersUnderALimit : public testing::TestWithParam<ThreadLimit> {};

TEST_P(WorkersUnderALimit, TheRunGoesOnWithTheWorkersThatCouldStart)
{
    if (kAddressSanitizer) GTEST_SKIP() << "the address sanitizer reserves more address space than any limit allows";
    TemporaryFolder folder;
    const fs::path input = folder / "walk.cld";
    TrackFileBuilder file(3);
    file.slot({kFirstPoint, {419000100, 143600100}, {419000200, 143600200}, {419000300, 143600300}, {0, 5}});
    file.slot({}).slot({{419000000, 143600000}});
    file.writeTo(input);
    // Room for an ordinary user to write its documents.
    const fs::path out = folder / "out";
    fs::permissions(folder.path(), fs::perms::all);
    // The documents a run writes into `out`, by name.
    const auto documentsOf = [&](std::function<void()> setUp) {
        fs::remove_all(out);
        fs::create_directory(out);
        fs::permissions(out, fs::perms::all);
        // Settings of the test's own, which neither user has saved: the defaults.
        const test::Environment settings{{"HOME", folder.path().string()},
                                         {"XDG_CONFIG_HOME", (folder / "config").string()}};
        const auto outcome = test::runProgram(KLD2KML_CLI, {"-q", "-o", out.string(), input.string()}, folder.path(),
                                              {.environment = settings, .setUp = std::move(setUp)});
        EXPECT_NE(outcome.status, kCannotIsolate);
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_EQ(outcome.err, "");
        std::vector<std::pair<std::string, std::string>> documents;
        for (const auto& name : names(out)) documents.emplace_back(name, contentsOf(out / name));
        return documents;
    };
    const auto free = documentsOf({});
    ASSERT_EQ(free.size(), 2u);
    EXPECT_EQ(free[0].first, "walk-1.kml");
    const ThreadLimit limited = GetParam();
    EXPECT_EQ(documentsOf([limited] {
                  if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) _exit(kCannotIsolate);
                  limit(limited.resource, limited.value);
              }),
              free);
}

INSTANTIATE_TEST_SUITE_P(Limits, WorkersUnderALimit,
                         testing::Values(ThreadLimit{"no process beside this one", RLIMIT_NPROC, 1},
                                         ThreadLimit{"an address space of 40000 KiB", RLIMIT_AS, 40000 * 1024},
                                         ThreadLimit{"an address space of 70000 KiB", RLIMIT_AS, 70000 * 1024}),
                         [](const auto& info) { return std::string(info.index == 0 ? "Processes" : "AddressSpace") +
                                                       std::to_string(info.index); });

std::vector<std::string> temporaryNames(const fs::path& folder)
{
    std::vector<std::string> found;
    for (const auto& name : names(folder))
        if (name.starts_with(".kld2kml-") && name.ends_with(".tmp")) found.push_back(name);
    return found;
}

TEST_F(Faults, ATemporaryFileThatAKilledWriterLeftIsRemovedByTheNextRunAndNotBefore)
{
    // The writer writes one document after another the named way: with /proc
    // hidden, its unnamed files cannot be given a name.
    const pid_t writer = fork();
    if (writer == 0) {
        privateMounts();
        if (::mount("kld2kml-test", "/proc", "tmpfs", 0, nullptr) != 0) _exit(kCannotIsolate);
        const std::string bytes(8 << 20, 'x');
        for (;;) {
            StagedFile file(out / "walk-1.kml", {"Cannot create file", "Stream write error"});
            file.append(bytes);
            file.commit();
        }
    }
    // Stopped the moment a temporary name shows, the writer still holds its
    // file: a sweep leaves it alone.
    std::string named;
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (named.empty() && std::chrono::steady_clock::now() < deadline) {
        const auto found = temporaryNames(out);
        if (found.empty()) {
            if (::waitpid(writer, &status, WNOHANG) == writer) break;
            continue;
        }
        ::kill(writer, SIGSTOP);
        ::waitpid(writer, &status, WUNTRACED);
        if (fs::exists(out / found.front()))
            named = found.front();
        else
            ::kill(writer, SIGCONT);
    }
    if (named.empty()) {
        ::kill(writer, SIGKILL);
        ::waitpid(writer, &status, 0);
        if (WIFEXITED(status) && WEXITSTATUS(status) == kCannotIsolate)
            GTEST_SKIP() << "this system allows no private mounts";
        FAIL() << "no temporary name showed";
    }
    removeStaleTemporaryFiles(out);
    EXPECT_TRUE(fs::exists(out / named)) << "a sweep removed the file of a writer that holds it";

    ::kill(writer, SIGKILL);
    ::waitpid(writer, &status, 0);
    ASSERT_TRUE(fs::exists(out / named));
    // The next run into the folder removes what the killed writer left.
    TrackFileBuilder(1).slot({kFirstPoint}).writeTo(input);
    const auto outcome = commandLine(folder, {"-q", "-o", out.string(), input.string()});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_THAT(names(out), ElementsAre("walk-1.kml"));
    EXPECT_TRUE(contentsOf(out / "walk-1.kml").ends_with(kDocumentEnd));
}

struct Interruption {
    int signal;
    bool replacing;  // whether every document replaces an earlier one of its name
};

class Interrupted : public Faults, public testing::WithParamInterface<Interruption> {};

TEST_P(Interrupted, ACommandLineRunLeavesNoTemporaryFilesAndNoPartialDocuments)
{
    constexpr int kTracks = 100;
    constexpr std::uint32_t kPoints = 65535;
    writeTracks(input, kTracks, kPoints);
    const std::string earlier = "earlier\r\n";
    if (GetParam().replacing)
        for (int k = 1; k <= kTracks; ++k) test::writeFile(out / ("walk-" + std::to_string(k) + ".kml"), earlier);

    const pid_t child = fork();
    if (child == 0) {
        // The run yields to this test on a busy machine, so that it is still
        // running when the signal comes.
        ::setpriority(PRIO_PROCESS, 0, 19);
        execCommandLine({"-q", "-o", out.string(), input.string()});
    }
    // Once the first new document is there, interrupt the run the moment a
    // temporary name shows, or after a while when none does. A document has
    // its name only once whole, so its size tells a new one from the earlier.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    const auto firstDone = [&] {
        std::error_code error;
        const auto size = fs::file_size(out / "walk-1.kml", error);
        return !error && size != earlier.size();
    };
    while (!firstDone() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const auto temporaryShows = [&] {
        const auto found = names(out);
        return std::any_of(found.begin(), found.end(), [](const std::string& name) { return name.front() == '.'; });
    };
    const auto watchUntil = std::chrono::steady_clock::now() + std::chrono::milliseconds(20);
    while (!temporaryShows() && std::chrono::steady_clock::now() < watchUntil) {}
    ::kill(child, GetParam().signal);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the run ended before the signal came";
    EXPECT_EQ(WTERMSIG(status), GetParam().signal);

    int complete = 0;
    for (const auto& name : names(out)) {
        SCOPED_TRACE(name);
        EXPECT_NE(name.front(), '.') << "a temporary file is left";
        const std::string document = contentsOf(out / name);
        if (GetParam().replacing && document == earlier) continue;
        EXPECT_TRUE(document.ends_with(kDocumentEnd));
        EXPECT_EQ(pointLineCount(document), kPoints);
        ++complete;
    }
    EXPECT_GE(complete, 1);
    EXPECT_LT(complete, kTracks);
    EXPECT_EQ(names(out).size(), GetParam().replacing ? std::size_t{kTracks} : std::size_t(complete));
}

INSTANTIATE_TEST_SUITE_P(Signals, Interrupted,
                         testing::Values(Interruption{SIGINT, false}, Interruption{SIGTERM, false},
                                         Interruption{SIGINT, true}, Interruption{SIGTERM, true}),
                         [](const auto& info) {
                             return std::string(info.param.signal == SIGINT ? "Interrupt" : "Terminate") +
                                    (info.param.replacing ? "WhileReplacing" : "WhileCreating");
                         });

}  // namespace
}  // namespace kld2kml
