// Failures say what and why: each message keeps its own wording first and
// carries the system's reason for it.

#include "failure.h"

#include <gtest/gtest.h>

#include <string>
#include <system_error>

#include "test_support.h"

namespace kld2kml {
namespace {

TEST(Failure, JoinsItsReasonAfterAColonOrPutsItOnALineOfItsOwnInABox)
{
    struct Case {
        Failure failure;
        const char* line;
        const char* box;
    };
    // The last two cases show that no reason and an empty reason read the same, as the message
    // alone with no colon or line break.
    const Case cases[] = {
        {Failure("Cannot open file /a.cld", "No such file or directory"),
         "Cannot open file /a.cld: No such file or directory", "Cannot open file /a.cld\nNo such file or directory"},
        {Failure("Stream write error", "/out/a-1.kml: No space left on device"),
         "Stream write error: /out/a-1.kml: No space left on device",
         "Stream write error\n/out/a-1.kml: No space left on device"},
        {Failure("Stream write error"), "Stream write error", "Stream write error"},
        {Failure("Stream write error", ""), "Stream write error", "Stream write error"},
    };
    for (const auto& c : cases) {
        // The line form joins the reason after a colon and a space, while the box form puts it on
        // a line of its own.
        EXPECT_EQ(messageOf(c.failure), c.line);
        EXPECT_EQ(boxMessageOf(c.failure), c.box);
    }
}

TEST(Failure, TheSystemsWordsEndWithoutAStopOrALineBreak)
{
    for (const auto error : {std::errc::no_such_file_or_directory, std::errc::no_space_on_device}) {
        // The same Windows code, 2, goes with both errors here. Only how the words end is checked,
        // not their wording.
        const auto text = test::systemWords(error, 2);
        ASSERT_FALSE(text.empty());
        // Only the last character is checked, because the reason is placed after a colon or on its
        // own line, as the test above shows.
        EXPECT_NE(text.back(), '.') << text;
        EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
    }
}

}  // namespace
}  // namespace kld2kml
