/*
 * Checks that replacing a file writes the new bytes under the target name and leaves no other
 * names in the folder. A refused replacement must leave the earlier contents in place. A staged
 * file must stay invisible until committed and leave nothing when dropped without commit. On
 * Windows, a replacement must wait briefly for a program holding the target, and fail as a file
 * that cannot be created if the hold never ends.
 */
#include "whole_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#endif

#include "failure.h"
#include "test_support.h"

namespace kld2kml {
namespace {

using test::contentsOf;
using test::TemporaryFolder;
using testing::ElementsAre;

void replace(const std::filesystem::path& target, std::string_view bytes)
{
    // Supplies the messages used for a target that cannot be created and for a failed write.
    replaceFileWhole(target, bytes, message::cannotCreateFile(target), message::streamWriteError());
}

TEST(ReplaceFileWhole, ANameAsLongAsTheSystemAllowsIsWrittenAndReplaced)
{
    TemporaryFolder folder;
    // 83 three-byte characters and ".kml": 253 bytes, and 87 characters.
    std::string name;
    // Each character is three bytes in UTF-8: 83 × 3 + 4 = 253 bytes, close to the common 255-byte
    // name limit.
    for (int i = 0; i < 83; ++i) name += "轨";
    name += ".kml";
    const auto target = folder / test::utf8Path(name);
    replace(target, "first");
    replace(target, "second");
    EXPECT_EQ(contentsOf(target), "second");
    // Only the target name remains, so no temporary name is left beside it.
    EXPECT_THAT(folder.names(), ElementsAre(name));
}

TEST(ReplaceFileWhole, AReadOnlyTargetIsRefusedAndLeftAsItWas)
{
    TemporaryFolder folder;
    const auto target = folder / "day1.kml";
    replace(target, "earlier");
    // No write permission for anyone (mode 444; on Windows the read-only attribute).
    std::filesystem::permissions(target, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                             std::filesystem::perms::others_read);
    try {
        replace(target, "later");
        // Reached only if the replacement did not throw.
        FAIL();
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.what(), "Cannot create file " + pathText(target));
    }
    EXPECT_EQ(contentsOf(target), "earlier");
    EXPECT_THAT(folder.names(), ElementsAre("day1.kml"));
    // Gives the owner write permission back, so the folder and file can be removed afterwards.
    std::filesystem::permissions(target, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
}

StagedFile staged(const std::filesystem::path& target)
{
    return StagedFile(target, message::cannotCreateFile(target), message::streamWriteError());
}

TEST(StagedFile, IsSeenOnlyOnceCommittedAndLeavesNothingWhenDropped)
{
    TemporaryFolder folder;
    const auto target = folder / "day1.kml";
    {
        auto file = staged(target);
        file.append("first ");
        file.append("piece, second piece");
        // Appended bytes do not show under any name in the folder before commit.
        EXPECT_TRUE(folder.names().empty());
        file.commit();
    }
    EXPECT_EQ(contentsOf(target), "first piece, second piece");
    {
        // Written while the earlier one stays as it was, then dropped.
        auto file = staged(target);
        file.append("later");
        // Uncommitted bytes never reach the target, which keeps its committed contents.
        EXPECT_EQ(contentsOf(target), "first piece, second piece");
        // A second staged file for a new name is dropped at scope end without commit.
        auto other = staged(folder / "day2.kml");
        other.append("never named");
    }
    EXPECT_EQ(contentsOf(target), "first piece, second piece");
    EXPECT_THAT(folder.names(), ElementsAre("day1.kml"));
    // A commit over an existing target replaces it whole and adds no name.
    auto file = staged(target);
    file.append("replaced");
    file.commit();
    EXPECT_EQ(contentsOf(target), "replaced");
    EXPECT_THAT(folder.names(), ElementsAre("day1.kml"));
}

#ifdef _WIN32
// A viewer holding the document open, sharing it with nobody.
class HeldOpen {
public:
    // Share mode 0 blocks any other open of the target, including the replacement.
    explicit HeldOpen(const std::filesystem::path& file)
        : handle_(CreateFileW(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr))
    {
    }
    ~HeldOpen() { release(); }
    bool held() const { return handle_ != INVALID_HANDLE_VALUE; }
    // The handle is reset after closing, so a later call or the destructor never closes it twice.
    void release()
    {
        if (held()) CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE handle_;
};

TEST(ReplaceFileWhole, WaitsBrieflyForAProgramThatHoldsTheTarget)
{
    TemporaryFolder folder;
    const auto target = folder / "day1.kml";
    replace(target, "earlier");
    HeldOpen viewer(target);
    ASSERT_TRUE(viewer.held());
    // The hold ends after 300 ms, so the replacement succeeds only if it keeps retrying at least
    // that long.
    std::thread letGo([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        viewer.release();
    });
    EXPECT_NO_THROW(replace(target, "later"));
    letGo.join();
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
    try {
        // The hold outlasts any wait, so the replacement must give up and throw.
        replace(target, "later");
        FAIL();
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.what(), "Cannot create file " + pathText(target));
    }
    // Released before reading, since the held handle shares the file with nobody.
    viewer.release();
    EXPECT_EQ(contentsOf(target), "earlier");
    EXPECT_THAT(folder.names(), ElementsAre("day1.kml"));
}
#endif

}  // namespace
}  // namespace kld2kml
