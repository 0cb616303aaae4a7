/*
 * Sends text to standard output or error, first through a Windows console write and otherwise
 * through the C stream. The Console keeps the first failure of standard output so that
 * outputFailure can report it once the run ends.
 */
#include "console.h"

#include <cerrno>
#include <cstdio>

#include "failure.h"

namespace kld2kml::cli {
namespace {

std::FILE* fileOf(Stream stream)
{
    return stream == Stream::Out ? stdout : stderr;
}

std::error_code lastError()
{
    // A stream that fails without saying why still failed.
    return {errno != 0 ? errno : EIO, std::generic_category()};
}

}  // namespace

void Console::write(Stream stream, std::string_view text)
{
    if (text.empty()) return;
    if (stream == Stream::Out && outputClosed_)
        return failed(stream, std::make_error_code(std::errc::bad_file_descriptor));
    if (writeToConsole(stream, text)) return;
    // Cleared first, so that lastError gives EIO instead of a stale code when fwrite fails without
    // setting errno.
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), fileOf(stream)) != text.size()) failed(stream, lastError());
}

void Console::flush(Stream stream)
{
    errno = 0;
    if (std::fflush(fileOf(stream)) != 0) failed(stream, lastError());
}

std::string Console::outputFailure()
{
    flush(Stream::Out);
    if (!outputError_ && std::ferror(stdout)) failed(Stream::Out, std::make_error_code(std::errc::io_error));
    return outputError_ ? reasonOf(outputError_) : std::string();
}

void Console::failed(Stream stream, std::error_code error)
{
    if (stream == Stream::Out && !outputError_) outputError_ = error;
}

}  // namespace kld2kml::cli
