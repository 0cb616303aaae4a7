/*
 * Checks that runningProgramAt reads a symbolic link like the system's link to the running
 * program. An absolute target is the program. A missing link, a relative target or a plain file
 * give no program.
 */
#include "settings/running_program.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "test_support.h"

#ifndef _WIN32
#include "settings/running_program_posix.h"
#endif

namespace kld2kml {
namespace {

using test::TemporaryFolder;
using test::writeFile;

#ifndef _WIN32
TEST(Settings, TheRunningProgramIsFoundThroughTheSystemsLink)
{
    TemporaryFolder folder;
    EXPECT_EQ(runningProgramAt(folder / "no-such-link"), std::nullopt) << "no /proc";
    std::filesystem::create_symlink("/opt/tool/bin/tool", folder / "exe");
    EXPECT_EQ(runningProgramAt(folder / "exe"), std::filesystem::path("/opt/tool/bin/tool"));
    std::filesystem::create_symlink("tool", folder / "relative");
    EXPECT_EQ(runningProgramAt(folder / "relative"), std::nullopt);
    writeFile(folder / "plain", "");
    EXPECT_EQ(runningProgramAt(folder / "plain"), std::nullopt);
}
#endif

}  // namespace
}  // namespace kld2kml
