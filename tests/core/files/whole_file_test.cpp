#include "files/whole_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include "failure.h"
#include "files/document_writer.h"
#include "failure_of.h"
#include "test_support.h"
#include "windows_error_codes.h"

namespace kld2kml {
namespace {

namespace fs = std::filesystem;
using test::contentsOf;
using test::TemporaryFolder;
using testing::ElementsAre;

void replace(const fs::path& target, std::string_view bytes)
{
    replaceFileWhole(target, bytes, message::cannotCreateFile(target), message::streamWriteError());
}

StagedFile staged(const fs::path& target)
{
    return StagedFile(target, {message::cannotCreateFile(target), message::streamWriteError(), true});
}

// The system's words for being refused, as the writer's failures carry them.
std::string deniedWords()
{
    return test::systemWords(std::errc::permission_denied, test::kAccessDenied);
}

TEST(ReplaceFileWhole, ANameAsLongAsTheSystemAllowsIsWrittenAndReplaced)
{
    TemporaryFolder folder;
    // 83 three-byte characters and ".kml": 253 bytes, and 87 characters.
    std::string name;
    for (int i = 0; i < 83; ++i) name += "轨";
    name += ".kml";
    const auto target = folder / test::utf8Path(name);
    replace(target, "first");
    replace(target, "second");
    EXPECT_EQ(contentsOf(target), "second");
    EXPECT_THAT(folder.names(), ElementsAre(name));
}

TEST(ReplaceFileWhole, AReadOnlyTargetIsRefusedAndLeftAsItWas)
{
    TemporaryFolder folder;
    const auto target = folder / "day1.kml";
    replace(target, "earlier");
    // No write permission for anyone (mode 444; on Windows the read-only attribute).
    fs::permissions(target, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const Failure failure = test::failureOf([&] { replace(target, "later"); });
    EXPECT_EQ(failure.message(), "Cannot create file " + pathText(target));
    EXPECT_EQ(failure.reason(), deniedWords());
    EXPECT_EQ(contentsOf(target), "earlier");
    EXPECT_THAT(folder.names(), ElementsAre("day1.kml"));
    fs::permissions(target, fs::perms::owner_write, fs::perm_options::add);
}

TEST(StagedFile, IsSeenOnlyOnceCommittedAndLeavesNothingWhenDropped)
{
    TemporaryFolder folder;
    const auto target = folder / "day1.kml";
    {
        auto file = staged(target);
        file.append("first ");
        file.append("piece, second piece");
        EXPECT_TRUE(folder.names().empty());
        file.commit();
    }
    EXPECT_EQ(contentsOf(target), "first piece, second piece");
    {
        // Written while the earlier one stays as it was, then dropped.
        auto file = staged(target);
        file.append("later");
        EXPECT_EQ(contentsOf(target), "first piece, second piece");
        auto other = staged(folder / "day2.kml");
        other.append("never named");
    }
    EXPECT_EQ(contentsOf(target), "first piece, second piece");
    EXPECT_THAT(folder.names(), ElementsAre("day1.kml"));
    auto file = staged(target);
    file.append("replaced");
    file.commit();
    EXPECT_EQ(contentsOf(target), "replaced");
    EXPECT_THAT(folder.names(), ElementsAre("day1.kml"));
}

// Makes `link` a symbolic link to `to`, a path relative to the link's folder.
// False where this system makes none.
bool makeLink(const fs::path& link, const fs::path& to)
{
#ifdef _WIN32
    if (CreateSymbolicLinkW(link.c_str(), to.c_str(), SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE)) {
        const DWORD attributes = GetFileAttributesW(link.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return true;
        // Wine's call makes nothing and says it did.
        DeleteFileW(link.c_str());
    }
    // Under Wine, a link of the host's, made by its own ln, which Wine's
    // programs can start; Wine shows such a link as the file it leads to.
    using UnixName = char*(CDECL*)(const wchar_t*);
    const auto unixName = reinterpret_cast<UnixName>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!unixName) return false;
    char* hostLink = unixName(fs::absolute(link).c_str());
    if (!hostLink) return false;
    std::wstring command = L"/bin/ln -s \"" + to.generic_wstring() + L"\" \"" + fs::path(hostLink).wstring() + L"\"";
    HeapFree(GetProcessHeap(), 0, hostLink);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(L"/bin/ln", command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return false;
    // Wine knows no exit status of a host program: the link itself tells.
    WaitForSingleObject(process.hProcess, 10000);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    for (int wait = 0; wait < 100; ++wait) {
        if (GetFileAttributesW(link.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
        Sleep(50);
    }
    return false;
#else
    std::error_code error;
    fs::create_symlink(to, link, error);
    return !error;
#endif
}

TEST(LinkedFile, AFileReplacedThroughALinkIsTheOneItLeadsToAndTheLinkStays)
{
    TemporaryFolder folder;
    fs::create_directory(folder / "real");
    test::writeFile(folder / "real" / "config.ini", "earlier");
    const auto link = folder / "config.ini";
    if (!makeLink(link, fs::path("real") / "config.ini")) GTEST_SKIP() << "this system makes no symbolic links";
    replace(linkedFile(link), "later");
    EXPECT_EQ(contentsOf(folder / "real" / "config.ini"), "later");
    EXPECT_EQ(contentsOf(link), "later");
    EXPECT_THAT(folder.names(), ElementsAre("config.ini", "real"));
    EXPECT_THAT(TemporaryFolder::namesIn(folder / "real"), ElementsAre("config.ini"));
#ifndef _WIN32
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
#endif
}

TEST(LinkedFile, IsTheFileItselfWhenItIsNoLink)
{
    TemporaryFolder folder;
    test::writeFile(folder / "config.ini", "x");
    for (const auto& file : {folder / "config.ini", folder / "missing.ini"}) EXPECT_EQ(linkedFile(file), file);
}

#ifndef _WIN32
TEST(LinkedFile, ALinkToAFileNotYetThereLeadsToWhereItWouldBe)
{
    TemporaryFolder folder;
    fs::create_directory(folder / "real");
    ASSERT_TRUE(makeLink(folder / "config.ini", fs::path("real") / "config.ini"));
    replace(linkedFile(folder / "config.ini"), "first");
    EXPECT_EQ(contentsOf(folder / "real" / "config.ini"), "first");
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(folder / "config.ini")));
}
#endif

// A name of the full path's length past the classic limit of 260 characters.
fs::path longName(const TemporaryFolder& folder)
{
    const auto nest = folder / std::string(120, 'a') / std::string(120, 'b');
    fs::create_directories(nest);
    return nest / (std::string(60, 'c') + ".kml");
}

TEST(NameTaken, HoldsForAnythingWithTheNameAndAnyLength)
{
    TemporaryFolder folder;
    fs::create_directory(folder / "folder.kml");
    test::writeFile(folder / "file.kml", "x");
    const auto longFile = longName(folder);
    replace(longFile, "x");
    ASSERT_GT(longFile.native().size(), 300u);
    struct Case {
        fs::path name;
        bool taken;
    };
    std::vector<Case> cases{
        {folder / "file.kml", true},
        {folder / "folder.kml", true},
        {longFile, true},
        {folder / "missing.kml", false},
        {longFile.parent_path() / "missing.kml", false},
        {folder / "file.kml" / "inside.kml", false},
    };
#ifndef _WIN32
    // A link that leads nowhere is there all the same.
    ASSERT_TRUE(makeLink(folder / "dangling.kml", "nowhere.kml"));
    cases.push_back({folder / "dangling.kml", true});
#endif
    for (const auto& c : cases) EXPECT_EQ(nameTaken(c.name), c.taken) << pathText(c.name);
}

// Something with a name like the writer's temporary ones, left in a folder.
struct Leftover {
    const char* name;
    bool folder;   // a folder of that name
    bool held;     // held by a running writer
    bool removed;  // what a sweep does with it
};

const Leftover kLeftovers[] = {
    {".kld2kml-0123abcd.tmp", false, false, true},      {".kld2kml-deadbeef.tmp", false, false, true},
    {".kld2kml-89abcdef.tmp", false, true, false},      {".kld2kml-fedcba98.tmp", true, false, false},
    {".kld2kml-4567CDEF.tmp", false, false, false},     {".kld2kml-notes.tmp", false, false, false},
    {".kld2kml-0123abcd.tmp.kml", false, false, false}, {"kld2kml-0123abcd.tmp", false, false, false},
    {".kld2kml-0123abc.tmp", false, false, false},
};

// A file held as a running writer holds its temporary file.
class HeldByAWriter {
public:
    explicit HeldByAWriter(const fs::path& file)
#ifdef _WIN32
        : handle_(CreateFileW(file.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr))
    {
    }
    ~HeldByAWriter()
    {
        if (held()) CloseHandle(handle_);
    }
    bool held() const
    {
        return handle_ != INVALID_HANDLE_VALUE;
    }

private:
    HANDLE handle_;
#else
        : descriptor_(::open(file.c_str(), O_RDWR | O_CLOEXEC))
    {
        if (descriptor_ >= 0 && ::flock(descriptor_, LOCK_EX) != 0) {
            ::close(descriptor_);
            descriptor_ = -1;
        }
    }
    ~HeldByAWriter()
    {
        if (held()) ::close(descriptor_);
    }
    bool held() const
    {
        return descriptor_ >= 0;
    }

private:
    int descriptor_;
#endif
};

// What clears a folder of stale temporary files: the sweep itself, a run's
// first document in the folder, a settings file saved there.
struct Sweeper {
    const char* what;
    friend void PrintTo(const Sweeper& shown, std::ostream* out) { *out << shown.what; }
    std::function<void(const fs::path& folder)> sweep;
};

class StaleTemporaryFiles : public testing::TestWithParam<Sweeper> {};

TEST_P(StaleTemporaryFiles, AreRemovedUnlessAWriterHoldsThemOrTheyAreNoneOfOurs)
{
    TemporaryFolder folder;
    std::vector<std::unique_ptr<HeldByAWriter>> holders;
    for (const auto& leftover : kLeftovers) {
        if (leftover.folder) {
            fs::create_directory(folder / leftover.name);
            continue;
        }
        test::writeFile(folder / leftover.name, "stranded");
        if (leftover.held) {
            holders.push_back(std::make_unique<HeldByAWriter>(folder / leftover.name));
            ASSERT_TRUE(holders.back()->held());
        }
    }
    GetParam().sweep(folder.path());
    for (const auto& leftover : kLeftovers)
        EXPECT_EQ(fs::exists(folder / leftover.name), !leftover.removed) << leftover.name;
}

INSTANTIATE_TEST_SUITE_P(
    Sweepers, StaleTemporaryFiles,
    testing::Values(Sweeper{"Sweep", [](const fs::path& folder) { removeStaleTemporaryFiles(folder); }},
                    Sweeper{"FirstDocument",
                            [](const fs::path& folder) {
                                DiskDocuments documents;
                                documents.write(folder / "walk-1.kml", "document");
                            }},
                    Sweeper{"SettingsSaved",
                            [](const fs::path& folder) { replace(folder / "config.ini", "[CONFIG]"); }}),
    [](const auto& info) { return std::string(info.param.what); });

#ifndef _WIN32
// The calls that force a file's data to disk, stood in for in this test
// program (a definition of the program's own comes before the C library's):
// each is recorded with the file it forced and what the watched target held
// at that moment, then made for real.
struct Forced {
    dev_t device;
    ino_t inode;
    bool folder;
    std::string targetHeld;
};

class ForcedFiles {
public:
    static ForcedFiles& of()
    {
        static ForcedFiles recorder;
        return recorder;
    }
    void watch(const fs::path& target)
    {
        const std::lock_guard lock(mutex_);
        target_ = target;
        seen_.clear();
    }
    std::vector<Forced> stop()
    {
        const std::lock_guard lock(mutex_);
        target_.clear();
        return std::move(seen_);
    }
    void record(int descriptor)
    {
        const std::lock_guard lock(mutex_);
        struct stat status {};
        if (target_.empty() || ::fstat(descriptor, &status) != 0) return;
        seen_.push_back({status.st_dev, status.st_ino, S_ISDIR(status.st_mode), contentsOf(target_)});
    }

private:
    std::mutex mutex_;
    fs::path target_;
    std::vector<Forced> seen_;
};

bool sameFile(const Forced& forced, const fs::path& file)
{
    struct stat status {};
    return ::stat(file.c_str(), &status) == 0 && forced.device == status.st_dev && forced.inode == status.st_ino;
}

TEST(ReplaceFileWhole, ForcesTheBytesToDiskBeforeTheyTakeTheNameAndTheFolderAfter)
{
    TemporaryFolder folder;
    const auto target = folder / "config.ini";
    test::writeFile(target, "earlier");
    for (const char* bytes : {"later", "latest"}) {
        SCOPED_TRACE(bytes);
        const std::string before = contentsOf(target);
        ForcedFiles::of().watch(target);
        replace(target, bytes);
        const auto forced = ForcedFiles::of().stop();
        ASSERT_EQ(contentsOf(target), bytes);
        EXPECT_TRUE(std::any_of(forced.begin(), forced.end(), [&](const Forced& f) {
            return !f.folder && sameFile(f, target) && f.targetHeld == before;
        })) << "the new file was not forced to disk before it replaced the old one";
        EXPECT_TRUE(std::any_of(forced.begin(), forced.end(), [&](const Forced& f) {
            return f.folder && sameFile(f, folder.path()) && f.targetHeld == bytes;
        })) << "the folder was not forced to disk after the rename";
    }
}

TEST(StagedFile, ADocumentIsNotForcedToDisk)
{
    // It can be made again from its track file; forcing would only slow a run.
    TemporaryFolder folder;
    const auto target = folder / "walk-1.kml";
    ForcedFiles::of().watch(target);
    auto file = staged(target);
    file.append("document");
    file.commit();
    EXPECT_TRUE(ForcedFiles::of().stop().empty());
    EXPECT_EQ(contentsOf(target), "document");
}
#endif

#ifdef _WIN32
// Whether a name in the folder is a temporary one of the writer's.
bool temporaryShows(const fs::path& folder)
{
    for (const auto& name : TemporaryFolder::namesIn(folder))
        if (name.starts_with(".kld2kml-") && name.ends_with(".tmp")) return true;
    return false;
}

// A viewer holding the document open, sharing it with nobody.
class HeldOpen {
public:
    explicit HeldOpen(const fs::path& file)
        : handle_(CreateFileW(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr))
    {
    }
    ~HeldOpen() { release(); }
    bool held() const { return handle_ != INVALID_HANDLE_VALUE; }
    void release()
    {
        if (held()) CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE handle_;
};

// Waits up to ten seconds for a temporary name to show in the folder.
bool temporaryShowsSoon(const fs::path& folder)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!temporaryShows(folder)) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

TEST(ReplaceFileWhole, WaitsBrieflyForAProgramThatHoldsTheTargetAndHoldsItsTemporaryFileMeanwhile)
{
    TemporaryFolder folder;
    const auto target = folder / "day1.kml";
    replace(target, "earlier");
    HeldOpen viewer(target);
    ASSERT_TRUE(viewer.held());
    bool sweptWhileWaiting = false;
    std::thread letGo([&] {
        // Another run's sweep meanwhile leaves the waiting writer's file alone.
        sweptWhileWaiting = temporaryShowsSoon(folder.path());
        removeStaleTemporaryFiles(folder.path());
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        viewer.release();
    });
    EXPECT_NO_THROW(replace(target, "later"));
    letGo.join();
    EXPECT_TRUE(sweptWhileWaiting);
    EXPECT_EQ(contentsOf(target), "later");
    EXPECT_THAT(folder.names(), ElementsAre("day1.kml"));
}

TEST(ReplaceFileWhole, ATargetHeldThroughoutFailsAsAFileThatCannotBeCreated)
{
    TemporaryFolder folder;
    const auto target = folder / "day1.kml";
    replace(target, "earlier");
    HeldOpen viewer(target);
    ASSERT_TRUE(viewer.held());
    const Failure failure = test::failureOf([&] { replace(target, "later"); });
    EXPECT_EQ(failure.message(), "Cannot create file " + pathText(target));
    EXPECT_FALSE(failure.reason().empty());
    viewer.release();
    EXPECT_EQ(contentsOf(target), "earlier");
    EXPECT_THAT(folder.names(), ElementsAre("day1.kml"));
}

// The console's interrupt as the console delivers it: a thread of the
// system's own routine, which calls the program's handlers from the last
// registered on, and ends the program when none takes the interrupt.
void interruptFromTheConsole()
{
    const auto routine = reinterpret_cast<LPTHREAD_START_ROUTINE>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernelbase.dll"), "CtrlRoutine")));
    if (!routine) _exit(5);
    CloseHandle(CreateThread(nullptr, 0, routine, reinterpret_cast<void*>(CTRL_C_EVENT), 0, nullptr));
}

constexpr int kNothingLeft = 3;
constexpr int kTemporaryLeft = 4;

// The folder the interrupted writer writes into; the handler that ends the
// program looks into it.
fs::path& interruptedFolder()
{
    static fs::path folder;
    return folder;
}

// Registered before the writer's own, so called after it: ends the program
// telling whether a temporary name was left.
BOOL WINAPI reportWhatIsLeft(DWORD)
{
    const int status = temporaryShows(interruptedFolder()) ? kTemporaryLeft : kNothingLeft;
    std::error_code ignored;
    fs::remove_all(interruptedFolder(), ignored);
    ExitProcess(status);
}

TEST(ConsoleInterrupt, WaitsWhileATemporaryNameIsVisibleAndThenEndsTheProgram)
{
    EXPECT_EXIT(
        {
            // In a process of its own, which the interrupt ends; the
            // report's handler comes before the writer's first write.
            SetConsoleCtrlHandler(reportWhatIsLeft, TRUE);
            auto folder = std::make_unique<TemporaryFolder>();
            interruptedFolder() = folder->path();
            const auto target = *folder / "day1.kml";
            replace(target, "earlier");
            // A viewer holds the target: the writer waits with its temporary name visible.
            HeldOpen viewer(target);
            std::thread interrupter([&] {
                if (!temporaryShowsSoon(folder->path())) _exit(6);
                interruptFromTheConsole();
            });
            interrupter.detach();
            try {
                replace(target, "later");
            } catch (const Failure&) {
            }
            Sleep(20000);
            _exit(7);
        },
        testing::ExitedWithCode(kNothingLeft), "");
}
#endif

}  // namespace
}  // namespace kld2kml

#ifndef _WIN32
extern "C" int fsync(int descriptor)
{
    kld2kml::ForcedFiles::of().record(descriptor);
    return static_cast<int>(::syscall(SYS_fsync, descriptor));
}

extern "C" int fdatasync(int descriptor)
{
    kld2kml::ForcedFiles::of().record(descriptor);
    return static_cast<int>(::syscall(SYS_fdatasync, descriptor));
}
#endif
