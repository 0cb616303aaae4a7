#include "console.h"

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace kld2kml::cli {

Console::Console()
{
    // A write past the file-size limit fails with EFBIG, told as any other
    // write error, instead of ending the program without a word.
    std::signal(SIGXFSZ, SIG_IGN);
    // In order: open() takes the lowest free descriptor, which is the one closed.
    for (int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO; ++descriptor) {
        if (::fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) continue;
        if (descriptor == STDOUT_FILENO) outputClosed_ = true;
        const int opened = ::open("/dev/null", descriptor == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (opened != descriptor && opened >= 0) ::close(opened);
    }
}

bool Console::isConsole(Stream) const
{
    return false;
}

bool Console::writeToConsole(Stream, std::string_view)
{
    return false;
}

}  // namespace kld2kml::cli
