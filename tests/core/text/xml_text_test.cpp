#include "text/xml_text.h"

#include <gtest/gtest.h>

#include <utility>

namespace kld2kml {
namespace {

TEST(DocumentNameLine, IsTheChosenNameWithMarkupCharactersEscaped)
{
    const std::pair<const char*, const char*> cases[] = {
        {"/out/day1", "/out/day1"},
        {"C:\\out\\day1", "C:\\out\\day1"},
        {"/out/a&b <walk> 北京", "/out/a&amp;b &lt;walk&gt; 北京"},
        // Bytes that are no UTF-8, and characters XML does not allow, stand as U+FFFD.
        {"/out/caf\xE9.cld", "/out/caf\uFFFD.cld"},                  // Latin-1
        {"/out/\xB1\xB1\xBE\xA9", "/out/\uFFFD\uFFFD\uFFFD\uFFFD"},  // GB18030
        {"/out/a\x01"
         "b\x1F"
         "c\td",
         "/out/a\uFFFD"
         "b\uFFFD"
         "c\td"},
        {"/out/\xEF\xBF\xBE \xED\xA0\x80 \xC0\xAF \xF4\x90\x80\x80",
         "/out/\uFFFD \uFFFD\uFFFD\uFFFD \uFFFD\uFFFD \uFFFD\uFFFD\uFFFD\uFFFD"},
        {"/out/\xE5\x8C", "/out/\uFFFD\uFFFD"},  // a character cut short
        // A CR as a reference, which a reader reads back as CR; LF and tab as they are.
        {"/out/a\rb\r\nc\nd", "/out/a&#13;b&#13;\nc\nd"},
    };
    for (const auto& [chosen, line] : cases) EXPECT_EQ(documentNameLine(chosen), line);
}

}  // namespace
}  // namespace kld2kml
