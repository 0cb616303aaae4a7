#pragma once

#include <string_view>

namespace kld2kml::cli {

// The command line's two output streams. Text is UTF-8 with LF line ends: to a
// file or a pipe it goes as those bytes on every system; a Windows console is
// given the characters themselves, whatever its code page.
enum class Stream { Out, Err };

// Sets the streams up before anything is written (on Windows: no CR added before LF).
void prepareStreams();
// Whether the stream is a Windows console, written with WriteConsoleW.
bool isConsole(Stream stream);
void write(Stream stream, std::string_view text);

}  // namespace kld2kml::cli
