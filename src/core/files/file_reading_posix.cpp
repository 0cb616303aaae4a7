// Reading a file on POSIX systems: open, fstat and read, errno the reason.

#include "files/file_reading.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace kld2kml {

namespace {

[[noreturn]] void failWith(int error)
{
    throw std::system_error(error, std::generic_category());
}

}  // namespace

struct FileReading::Opened {
    Opened() = default;
    Opened(const Opened&) = delete;
    Opened& operator=(const Opened&) = delete;
    ~Opened()
    {
        if (descriptor >= 0) ::close(descriptor);
    }
    int descriptor = -1;
};

FileReading::FileReading(const std::filesystem::path& file) : opened_(std::make_unique<Opened>())
{
    opened_->descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (opened_->descriptor < 0) {
        const int error = errno;
        // A folder is no file to read, whether or not this user may read it.
        struct stat status {};
        if (error == EACCES && ::stat(file.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) failWith(EISDIR);
        failWith(error);
    }
    struct stat status {};
    if (::fstat(opened_->descriptor, &status) != 0) failWith(errno);
    // A folder opens for reading, but has no bytes to read.
    if (S_ISDIR(status.st_mode)) failWith(EISDIR);
    // A pipe or a socket has no size to read up to.
    if (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode)) failWith(ESPIPE);
    size_ = status.st_size > 0 ? static_cast<std::uint64_t>(status.st_size) : 0;
}

FileReading::~FileReading() = default;

std::size_t FileReading::read(std::span<std::byte> bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ::ssize_t read = ::read(opened_->descriptor, bytes.data() + done, bytes.size() - done);
        if (read < 0) {
            if (errno == EINTR) continue;
            failWith(errno);
        }
        if (read == 0) break;
        done += static_cast<std::size_t>(read);
    }
    return done;
}

}  // namespace kld2kml
