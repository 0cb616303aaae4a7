// The window's command line: which words ask for what, and the texts it prints.

#include "window_arguments.h"

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kld2kml::form {
namespace {

namespace fs = std::filesystem;
using Kind = WindowRequest::Kind;

// One row of the table: the words given to windowRequest and the request expected back; files is
// expected empty unless kind is Window, and wrong holds a message only when kind is Wrong.
struct RequestCase {
    const char* name;
    std::vector<const char*> words;
    Kind kind;
    std::vector<const char*> files;  // for Kind::Window
    const char* wrong;               // for Kind::Wrong
};

// Found by argument-dependent lookup, so a failing case prints as its name rather than as the
// bytes of the struct.
void PrintTo(const RequestCase& c, std::ostream* out)
{
    *out << c.name;
}

class Request : public testing::TestWithParam<RequestCase> {};

TEST_P(Request, TellsWhatTheWordsAskFor)
{
    const RequestCase& c = GetParam();
    // The table holds C strings; they become paths here because windowRequest takes the words as
    // paths.
    const std::vector<fs::path> words(c.words.begin(), c.words.end());
    const WindowRequest request = windowRequest(words);
    EXPECT_EQ(request.kind, c.kind);
    // Files are compared for every kind, so Help, Version and Wrong must leave the list empty.
    EXPECT_EQ(request.files, std::vector<fs::path>(c.files.begin(), c.files.end()));
    EXPECT_EQ(request.wrong, c.wrong);
}

// Stands for no message in every case whose kind is not Wrong.
constexpr const char* kNone = "";

// The cases pin these rules: any nonempty word not starting with '-' is a file, "-" included;
// before the first "--", the first of --help and --version wins over files and unknown options
// alike; after it every word is a file, a later "--" too; otherwise the first unknown option or
// empty name is reported. The last argument makes each case's name its test name, so names must
// stay unique identifiers.
INSTANTIATE_TEST_SUITE_P(
    WindowArguments, Request,
    testing::Values(
        RequestCase{"NoWords", {}, Kind::Window, {}, kNone},
        RequestCase{"FilesInOrder",
                    {"b.cld", "/data/a.cld", "walk.CLD"},
                    Kind::Window,
                    {"b.cld", "/data/a.cld", "walk.CLD"},
                    kNone},
        RequestCase{
            "AnyNameIsAFile", {"notes.txt", "-", "a b.cld"}, Kind::Window, {"notes.txt", "-", "a b.cld"}, kNone},
        RequestCase{"Help", {"--help"}, Kind::Help, {}, kNone},
        RequestCase{"Version", {"--version"}, Kind::Version, {}, kNone},
        RequestCase{"FirstOfHelpAndVersionWins", {"--version", "--help"}, Kind::Version, {}, kNone},
        RequestCase{"HelpAmongFiles", {"a.cld", "--help", "b.cld"}, Kind::Help, {}, kNone},
        RequestCase{"HelpOverAnUnknownOption", {"-platform", "offscreen", "--help"}, Kind::Help, {}, kNone},
        RequestCase{"AfterDoubleDashAllAreFiles",
                    {"--", "--help", "-q.cld", "--"},
                    Kind::Window,
                    {"--help", "-q.cld", "--"},
                    kNone},
        RequestCase{"UnknownOption",
                    {"a.cld", "--ns"},
                    Kind::Wrong,
                    {},
                    "unknown option '--ns' (put -- before file names that start with '-')"},
        RequestCase{"FileNameLikeAnOption",
                    {"-q.cld"},
                    Kind::Wrong,
                    {},
                    "unknown option '-q.cld' (put -- before file names that start with '-')"},
        RequestCase{"FirstWrongIsNamed",
                    {"-x", "", "-y"},
                    Kind::Wrong,
                    {},
                    "unknown option '-x' (put -- before file names that start with '-')"},
        RequestCase{"EmptyName", {"a.cld", ""}, Kind::Wrong, {}, "an empty file name"},
        RequestCase{"EmptyNameAfterDoubleDash", {"--", ""}, Kind::Wrong, {}, "an empty file name"},
        RequestCase{"HelpAfterDoubleDashIsAFile", {"--", "--version"}, Kind::Window, {"--version"}, kNone}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WindowArguments, HelpShowsUsageOptionsAndTheSettingsFile)
{
    const std::string help = windowHelp(fs::path("/home/me/.config/kld2kml/config.ini"));
    // rfind from position 0 can only match at the start, so this checks that the usage line opens
    // the text.
    EXPECT_EQ(help.rfind("Usage: kld2kml [--help] [--version] [--] [FILE.cld]...\n", 0), 0u) << help;
    // Each option, and the settings path given above, must start its own indented line.
    for (const char* part : {"\n  --help ", "\n  --version ", "\n  -- ", "\n  /home/me/.config/kld2kml/config.ini\n"})
        EXPECT_NE(help.find(part), std::string::npos) << part;
    EXPECT_EQ(help.back(), '\n');
}

TEST(WindowArguments, VersionAndWrongUsageTexts)
{
    // KLD2KML_VERSION is pasted in as a string literal, so the build must define it as one.
    EXPECT_EQ(windowVersion(), "kld2kml " KLD2KML_VERSION "\n");
    // The wrong-usage text is three lines: the program name before the message, the usage line,
    // and a pointer to --help.
    EXPECT_EQ(wrongUsageText("an empty file name"),
              "kld2kml: an empty file name\n"
              "Usage: kld2kml [--help] [--version] [--] [FILE.cld]...\n"
              "Try 'kld2kml --help'\n");
}

}  // namespace
}  // namespace kld2kml::form
