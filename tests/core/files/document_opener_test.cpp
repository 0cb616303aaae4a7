/*
 * Checks OpeningDocuments, which writes through a DocumentWriter and passes committed documents
 * that match a filter to a DocumentOpener, up to a set number. NotedOpener records each file it is
 * asked to open and how many documents the memory writer held at that moment, so the test can show
 * that opening only follows commit. The second test shows that once the opener answers false, no
 * later document is offered, though every document is still written.
 */
#include "files/document_opener.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "memory_documents.h"
#include "text/path_text.h"

namespace kld2kml {
namespace {

namespace fs = std::filesystem;

// An opener that notes each document and how many were committed when it was opened.
class NotedOpener final : public DocumentOpener {
public:
    explicit NotedOpener(const test::MemoryDocuments& documents) : documents_(documents) {}
    bool open(const fs::path& file) override
    {
        opened.push_back(file);
        // The count of documents already written at this call shows that the document was
        // committed before it was opened.
        committedWhenOpened.push_back(documents_.written.size());
        return hasProgram;
    }
    std::vector<fs::path> opened;
    std::vector<std::size_t> committedWhenOpened;
    bool hasProgram = true;

private:
    const test::MemoryDocuments& documents_;
};

void writeAll(DocumentWriter& documents, const std::vector<std::string>& names)
{
    for (const auto& name : names) documents.write(name, "bytes");
}

TEST(OpeningDocuments, OpensTheFirstOnesItTakesOnceCommittedAndCountsTheRest)
{
    test::MemoryDocuments memory;
    NotedOpener opener(memory);
    // With a limit of 2 and a case-insensitive .html filter, early.html and b.HTML take both
    // openings. c.html and e.html match but are left unopened, so leftUnopened is 2, while a.kml
    // and d.gpx are not counted at all.
    OpeningDocuments documents(memory, opener, 2, [](const fs::path& file) { return endsWithIgnoringCase(file, ".html"); });
    // A document staged is not opened before its commit.
    const auto staged = documents.stage("early.html");
    staged->append("x");
    EXPECT_TRUE(opener.opened.empty());
    staged->commit();
    writeAll(documents, {"a.kml", "b.HTML", "c.html", "d.gpx", "e.html"});
    EXPECT_EQ(opener.opened, (std::vector<fs::path>{"early.html", "b.HTML"}));
    // early.html is the first document written and b.HTML the third, after early.html and a.kml,
    // hence 1 and 3.
    EXPECT_EQ(opener.committedWhenOpened, (std::vector<std::size_t>{1, 3}));
    EXPECT_EQ(documents.opened(), 2u);
    EXPECT_EQ(documents.leftUnopened(), 2u);
    EXPECT_FALSE(documents.foundNoProgram());
    EXPECT_EQ(memory.written.size(), 6u);
}

TEST(OpeningDocuments, TriesNoOtherOnceNoProgramCanOpenOne)
{
    test::MemoryDocuments memory;
    NotedOpener opener(memory);
    opener.hasProgram = false;
    OpeningDocuments documents(memory, opener, 10, [](const fs::path&) { return true; });
    writeAll(documents, {"a.kml", "b.kml", "c.kml"});
    // Only the first call is made: its false answer stops every later try.
    EXPECT_EQ(opener.opened, (std::vector<fs::path>{"a.kml"}));
    EXPECT_TRUE(documents.foundNoProgram());
    EXPECT_EQ(documents.opened(), 0u);
    EXPECT_EQ(memory.written.size(), 3u);
}

}  // namespace
}  // namespace kld2kml
