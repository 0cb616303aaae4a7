#pragma once

// The command line's output streams: UTF-8 text to files, pipes and the Windows console alike.

#include <string>
#include <string_view>
#include <system_error>

namespace kld2kml::cli {

// The command line's two output streams. Text is UTF-8 with LF line ends: to a
// file or a pipe it goes as those bytes on every system; a Windows console is
// given the characters themselves, whatever its code page.
enum class Stream { Out, Err };

// Both streams, with what became of standard output: a write to it that
// fails (a full disk, a closed stream) is kept, so that the program can fail
// for it at the end.
class Console {
public:
    // Sets the streams up before anything is written. On POSIX a standard
    // stream that is closed is held open on the null device, so that no file
    // the run opens takes its place; writes to a closed standard output then
    // fail as writes to a closed stream, and a write past the file-size limit
    // fails as a write error instead of ending the program. On Windows no CR
    // is added before LF.
    Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    // Whether the stream is a Windows console, written with WriteConsoleW.
    bool isConsole(Stream stream) const;
    void write(Stream stream, std::string_view text);
    // Hands on what the stream holds, so that what is written to the other
    // one next comes after it.
    void flush(Stream stream);
    // Hands on what standard output still holds, then gives the system's
    // reason for the first write to it that failed ("No space left on
    // device"), or an empty text when every byte went out.
    std::string outputFailure();

private:
    // Writes to a Windows console; false, with nothing written, when the
    // stream is no console.
    bool writeToConsole(Stream stream, std::string_view text);
    // Keeps the first failure of standard output; those of standard error,
    // which has nowhere to tell of them, are let go.
    void failed(Stream stream, std::error_code error);

    bool outputClosed_ = false;
    std::error_code outputError_;
};

}  // namespace kld2kml::cli
