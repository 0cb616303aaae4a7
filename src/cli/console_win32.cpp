/*
 * On Windows, Console puts both standard streams in binary mode so that no CR joins LF. Text bound
 * for a real console is turned from UTF-8 into UTF-16 and written with WriteConsoleW.
 */
#include "console.h"

#include <cstdio>
#include <string>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace kld2kml::cli {
namespace {

HANDLE handleOf(Stream stream)
{
    return GetStdHandle(stream == Stream::Out ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

}  // namespace

Console::Console()
{
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

bool Console::isConsole(Stream stream) const
{
    DWORD mode = 0;
    return GetConsoleMode(handleOf(stream), &mode) != 0;
}

bool Console::writeToConsole(Stream stream, std::string_view text)
{
    if (!isConsole(stream)) return false;
    // Bytes still buffered in the C stream go out first, ahead of this text.
    flush(stream);
    // With no buffer given, this first call only measures the UTF-16 length needed.
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    DWORD written = 0;
    if (!WriteConsoleW(handleOf(stream), wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr))
        failed(stream, {static_cast<int>(GetLastError()), std::system_category()});
    else if (written != wide.size())
        failed(stream, {ERROR_WRITE_FAULT, std::system_category()});
    // Returns true even when the write failed, so that write never sends the same text again
    // through the C stream.
    return true;
}

}  // namespace kld2kml::cli
