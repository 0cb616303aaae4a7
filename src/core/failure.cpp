#include "failure.h"

#include <memory>
#include <new>
#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

namespace kld2kml {

Failure::Failure(const std::string& message) : std::runtime_error(message), message_(message) {}

Failure::Failure(const std::string& message, const std::string& reason)
    : std::runtime_error(reason.empty() ? message : message + ": " + reason), message_(message), reason_(reason)
{
}

#ifdef _WIN32
namespace {
// Windows' own words for one of its errors, in the user's language, as UTF-8
// (the C runtime's are in the ANSI code page), on one line.
std::string windowsWords(DWORD error)
{
    wchar_t* words = nullptr;
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                            FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_MAX_WIDTH_MASK,
                                        nullptr, error, 0, reinterpret_cast<wchar_t*>(&words), 0, nullptr);
    if (length == 0) return "Windows error " + std::to_string(error);
    const std::unique_ptr<wchar_t, decltype(&LocalFree)> held(words, &LocalFree);
    const int size = WideCharToMultiByte(CP_UTF8, 0, words, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, words, static_cast<int>(length), text.data(), size, nullptr, nullptr);
    return text;
}
}  // namespace
#endif

std::string reasonOf(const std::error_code& error)
{
#ifdef _WIN32
    std::string text = error.category() == std::system_category() ? windowsWords(static_cast<DWORD>(error.value()))
                                                                  : error.message();
#else
    std::string text = error.message();
#endif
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
    for (char c : text) c == '\0' ? shown.append("\\0") : shown.append(1, c);
    return "'" + shown + "' is not a valid floating point value";
}

std::string invalidFloatingPointOperation()
{
    return "Invalid floating point operation";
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
    if (dynamic_cast<const std::bad_alloc*>(&error)) return message::outOfMemory();
    return error.what();
}

std::string boxMessageOf(const std::exception& error)
{
    if (const auto* failure = dynamic_cast<const Failure*>(&error); failure && !failure->reason().empty())
        return failure->message() + "\n" + failure->reason();
    return messageOf(error);
}
}  // namespace kld2kml
