#pragma once

// The one failure type of the system, and every message a user can meet, each formed once.

#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

#include "text/path_text.h"

namespace kld2kml {

// The one failure type of the system. message() is the system's own message,
// word for word; reason() says why, in the system's words, where that is known
// ("No such file or directory"). what() is the two joined as the command line
// prints them: "message: reason", or the message alone.
class Failure : public std::runtime_error {
public:
    explicit Failure(const std::string& message);
    Failure(const std::string& message, const std::string& reason);

    const std::string& message() const noexcept { return message_; }
    const std::string& reason() const noexcept { return reason_; }

private:
    std::string message_;
    std::string reason_;
};

// The operating system's own words for an error ("Permission denied"),
// without a closing full stop or line break.
std::string reasonOf(const std::error_code& error);
// The system's words for an error as it gives them: on Windows, Windows' own
// in the user's language as UTF-8; elsewhere the C library's.
std::string systemWords(const std::error_code& error);

// The messages a user can meet, each formed in one place.
namespace message {
std::string cannotOpenFile(const std::filesystem::path& file);
std::string outOfMemory();
std::string notAValidFloat(std::string_view text);
std::string invalidFloatingPointOperation();
// Why a correction's degrees cannot be taken: its whole part is too large for a 64-bit integer.
std::string wholePartTooLarge();
std::string cannotCreateFile(const std::filesystem::path& file);
std::string streamWriteError();
std::string unableToWriteTo(const std::filesystem::path& file);
// A file dialog that could not do its work (not one the user cancelled).
std::string fileDialogFailed();
// A point a map format cannot place: its latitude text and where it is (track
// number, point number from 1).
std::string latitudeOutsideTheMap(std::size_t track, std::size_t point, std::string_view latitude);
// A KML document too large for a KMZ archive's one entry.
std::string archiveTooLarge(std::size_t bytes);
}  // namespace message

// The message a front end shows for whatever ended an operation: a failure's
// own, the out-of-memory message for any allocation that failed, and for
// anything else the failure's text. On one line, the reason after a colon.
std::string messageOf(const std::exception& error);

// The same for a message box: the reason, where there is one, on a line of its own.
std::string boxMessageOf(const std::exception& error);

}  // namespace kld2kml
