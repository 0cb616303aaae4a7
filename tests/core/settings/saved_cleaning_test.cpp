/*
 * Tests how readCleaning turns the keys of a settings file's CONFIG section into a TrackCleaning.
 * Each key present sets its rule, and an absent key or a flag of 0 leaves the rule off. A
 * predicate from the caller keeps chosen keys unread. A value that fits no form of its key throws
 * a Failure naming the file and the key. An optional vector collects each applied key with its
 * text, in file order.
 */
#include "settings/saved_cleaning.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "failure_of.h"
#include "test_support.h"

namespace kld2kml {
namespace {

using test::TemporaryFolder;
using test::writeFile;

TEST(SavedCleaning, EachKeySetsItsRuleAndAMissingOrEmptyKeyLeavesItOff)
{
    TemporaryFolder folder;
    const auto file = folder / "config.ini";
    EXPECT_FALSE(readCleaning(file).any()) << "no file";
    // Only N,S and W,E are here, and they are corrections, not cleaning keys.
    writeFile(file, "[CONFIG]\r\nN,S=-0.01\r\nW,E=-0.01\r\n");
    EXPECT_FALSE(readCleaning(file).any()) << "the corrections alone";
    // The section and key names match in any case, so [config] and dropoverflow both count.
    // Simplify=9 under [OTHER] is not read, so simplify stays 5.
    writeFile(file,
              "[config]\r\nDropMissing=1\r\ndropoverflow=0\r\nDropRepeats=1\r\nDropSpikes=150\r\n"
              "SplitGap=2000.5\r\nSimplify=5\r\nMaxPoints=500\r\n[OTHER]\r\nSimplify=9\r\n");
    std::vector<SavedCleaningKey> applied;
    // The empty predicate skips no key, and applied gets each key that set a rule, paired with the
    // text the file gave it.
    const TrackCleaning cleaning = readCleaning(file, {}, &applied);
    TrackCleaning expected;
    expected.dropMissing = expected.dropRepeats = true;
    expected.dropSpikes = 150;
    expected.splitGap = 2000.5;
    expected.simplify = 5;
    expected.maxPoints = 500;
    EXPECT_EQ(cleaning, expected);
    // The keys that set a rule, as the file says them; a flag of 0 sets none.
    std::vector<std::string> said;
    for (const auto& [key, value] : applied) said.push_back(std::string(cleaningKeyName(key)) + "=" + value);
    EXPECT_EQ(said, (std::vector<std::string>{"DropMissing=1", "DropRepeats=1", "DropSpikes=150", "SplitGap=2000.5",
                                              "Simplify=5", "MaxPoints=500"}));
    // Skipped keys are not read.
    const auto unsimplified = readCleaning(file, [](CleaningKey key) { return key == CleaningKey::simplify; });
    EXPECT_FALSE(unsimplified.simplify);
    EXPECT_TRUE(unsimplified.dropRepeats);
}

TEST(SavedCleaning, AValueThatIsNoneOfItsKeysFailsNamingTheFileAndTheKey)
{
    TemporaryFolder folder;
    const auto file = folder / "config.ini";
    // Each line is paired with the message expected after the file's path. Flags take only 1 or 0.
    // Distances must be numbers above 0, and 1e3 and inf are refused. Point counts must be whole
    // numbers of 2 or more.
    const std::pair<const char*, const char*> cases[] = {
        {"DropRepeats=yes", "key DropRepeats: 'yes' is not 1 or 0"},
        {"DropSpikes=-3", "key DropSpikes: '-3' is not a distance in metres, a number above 0"},
        {"Simplify=1e3", "key Simplify: '1e3' is not a distance in metres, a number above 0"},
        {"SplitGap=inf", "key SplitGap: 'inf' is not a distance in metres, a number above 0"},
        {"MaxPoints=1", "key MaxPoints: '1' is not a whole number of points, at least 2"},
        {"MaxPoints=2.5", "key MaxPoints: '2.5' is not a whole number of points, at least 2"},
    };
    for (const auto& [line, message] : cases) {
        writeFile(file, std::string("[CONFIG]\r\n") + line + "\r\n");
        // The message must be the file's path text, a colon and a space, then the key's message
        // exactly.
        EXPECT_EQ(test::failureOf([&] { readCleaning(file); }).message(), pathText(file) + ": " + message);
        // A key the caller replaces is not read, nor found at fault.
        const auto key = std::string(line).substr(0, std::string(line).find('='));
        EXPECT_NO_THROW(readCleaning(file, [&](CleaningKey k) { return cleaningKeyName(k) == key; })) << line;
    }
}

}  // namespace
}  // namespace kld2kml
