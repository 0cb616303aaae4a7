/*
 * Checks that jsonString wraps its input in quotes, writes quotes, backslashes, control bytes and
 * DEL as escapes, keeps valid UTF-8 as it is, and puts U+FFFD for bytes that are not UTF-8.
 */
#include "text/json_text.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace kld2kml {
namespace {

TEST(JsonString, IsValidUtf8WithQuotesBackslashesAndControlsEscaped)
{
    // The NUL case is built with a length of 7, so that the NUL and the bytes after it stay in the
    // string.
    const std::pair<std::string, std::string> cases[] = {
        {"/out/day1", "\"/out/day1\""},
        {"a\"b\\c/d", "\"a\\\"b\\\\c/d\""},
        {"tab\tnew\nline\r\x1F\x7F", "\"tab\\u0009new\\u000aline\\u000d\\u001f\\u007f\""},
        {std::string("nul\0end", 7), "\"nul\\u0000end\""},
        {"北京 \xF0\x9F\x97\xBA", "\"北京 \xF0\x9F\x97\xBA\""},
        {"caf\xE9 \xED\xA0\x80 \xE5\x8C", "\"caf\uFFFD \uFFFD\uFFFD\uFFFD \uFFFD\uFFFD\""},
    };
    for (const auto& [text, json] : cases) EXPECT_EQ(jsonString(text), json) << text;
}

}  // namespace
}  // namespace kld2kml
