/*
 * Forms failures and every message text a user can meet, and chooses the text a front end shows
 * for an exception. A Failure keeps its message and reason apart for message boxes and joins them
 * for what(); reasonOf trims the system's words before they become a reason.
 */
#include "failure.h"

#include <memory>
#include <new>
#include <string>


namespace kld2kml {

Failure::Failure(const std::string& message) : std::runtime_error(message), message_(message) {}

// what() is "message: reason", such as "Cannot open file a.kld: No such file or directory", or the
// message alone when the reason is empty.
Failure::Failure(const std::string& message, const std::string& reason)
    : std::runtime_error(reason.empty() ? message : message + ": " + reason), message_(message), reason_(reason)
{
}


std::string reasonOf(const std::error_code& error)
{
    // Trailing line breaks, spaces and full stops are cut: "Access is denied.\r\n" becomes "Access
    // is denied".
    std::string text = systemWords(error);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
        text.pop_back();
    return text;
}

namespace message {

std::string cannotOpenFile(const std::filesystem::path& file)
{
    return "Cannot open file " + pathText(file);
}

std::string outOfMemory()
{
    return "Out of memory while expanding memory stream";
}

std::string notAValidFloat(std::string_view text)
{
    // A NUL would end the message where a reader of C strings meets it.
    std::string shown;
    shown.reserve(text.size());
    // Each NUL becomes the two characters backslash and 0, so the rest of the text still shows.
    for (char c : text) c == '\0' ? shown.append("\\0") : shown.append(1, c);
    return "'" + shown + "' is not a valid floating point value";
}

std::string invalidFloatingPointOperation()
{
    return "Invalid floating point operation";
}

std::string wholePartTooLarge()
{
    return "the whole part is 2^63 or more";
}

std::string cannotCreateFile(const std::filesystem::path& file)
{
    return "Cannot create file " + pathText(file);
}

std::string streamWriteError()
{
    return "Stream write error";
}

std::string unableToWriteTo(const std::filesystem::path& file)
{
    return "Unable to write to " + pathText(file);
}

std::string fileDialogFailed()
{
    return "The file dialog failed";
}

std::string latitudeOutsideTheMap(std::size_t track, std::size_t point, std::string_view latitude)
{
    return "Track " + std::to_string(track) + " point " + std::to_string(point) + " lies at latitude " +
           std::string(latitude) + ", outside -90 to 90";
}

std::string archiveTooLarge(std::size_t bytes)
{
    return "The KMZ archive cannot hold a document of " + std::to_string(bytes) +
           " bytes: a ZIP entry holds less than 4 GiB";
}

}  // namespace message

std::string messageOf(const std::exception& error)
{
    // Any std::bad_alloc, derived types too, gets the fixed out-of-memory message; every other
    // exception, a Failure included, gives its what().
    if (dynamic_cast<const std::bad_alloc*>(&error)) return message::outOfMemory();
    return error.what();
}

std::string boxMessageOf(const std::exception& error)
{
    // Only a Failure with a non-empty reason is split over two lines; any other exception takes
    // messageOf's one-line text.
    if (const auto* failure = dynamic_cast<const Failure*>(&error); failure && !failure->reason().empty())
        return failure->message() + "\n" + failure->reason();
    return messageOf(error);
}
}  // namespace kld2kml
