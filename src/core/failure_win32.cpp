#include "failure.h"

#include <memory>
#include <string>

#include <windows.h>

namespace kld2kml {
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

std::string systemWords(const std::error_code& error)
{
    return error.category() == std::system_category() ? windowsWords(static_cast<DWORD>(error.value()))
                                                       : error.message();
}

}  // namespace kld2kml
