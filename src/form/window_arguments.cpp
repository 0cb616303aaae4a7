/*
 * Turns the words after the program's name into a WindowRequest, and forms the help, version and
 * wrong-usage texts that are printed instead of opening the window. windowRequest reads the words
 * once, in order; wrongUsageText takes the request's wrong text.
 */
#include "window_arguments.h"

#include "text/path_text.h"

namespace kld2kml::form {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kUsage = "Usage: kld2kml [--help] [--version] [--] [FILE.cld]...\n";

// A lone "-" is one character long, so it is no option and is taken as a file name.
bool looksLikeOption(const fs::path& word)
{
    const auto& text = word.native();
    return text.size() > 1 && text.front() == '-';
}

}  // namespace

WindowRequest windowRequest(const std::vector<fs::path>& words)
{
    WindowRequest request;
    bool filesOnly = false;
    for (const fs::path& word : words) {
        // Help and version return at once, so a wrong word before them is never reported.
        if (!filesOnly && word == "--help") return {WindowRequest::Kind::Help, {}, {}};
        if (!filesOnly && word == "--version") return {WindowRequest::Kind::Version, {}, {}};
        if (!filesOnly && word == "--") {
            filesOnly = true;
        } else if (!request.wrong.empty()) {
            // Only a later --help or --version counts now.
        } else if (!filesOnly && looksLikeOption(word)) {
            // Only the first wrong word is kept, because the branch above skips every later word.
            request.wrong = "unknown option '" + pathText(word) + "' (put -- before file names that start with '-')";
        } else if (word.empty()) {
            request.wrong = "an empty file name";
        } else {
            request.files.push_back(word);
        }
    }
    // A wrong request carries no files: for example, the words "a.cld" then "-x" give Wrong, not a
    // run of a.cld.
    if (!request.wrong.empty()) return {WindowRequest::Kind::Wrong, {}, std::move(request.wrong)};
    return request;
}

std::string windowHelp(const fs::path& settingsFile)
{
    return std::string(kUsage) +
           "Opens the window that turns KLD track files (.cld) into KML documents, one\n"
           "document per track. Each FILE given is converted in turn, as if dropped onto\n"
           "the window: the window asks where each track's document goes.\n"
           "\n"
           "  --help     Show this help and exit\n"
           "  --version  Show the version and exit\n"
           "  --         Take every word after it as a file name\n"
           "\n"
           "The window keeps its corrections in\n"
           "  " +
           pathText(settingsFile) + "\n";
}

std::string windowVersion()
{
    // The version is joined by string literal concatenation, so KLD2KML_VERSION must be defined as
    // a string literal.
    return "kld2kml " KLD2KML_VERSION "\n";
}

std::string wrongUsageText(std::string_view wrong)
{
    return "kld2kml: " + std::string(wrong) + "\n" + std::string(kUsage) + "Try 'kld2kml --help'\n";
}

}  // namespace kld2kml::form
