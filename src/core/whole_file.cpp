#include "whole_file.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <random>

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#endif

#include "failure.h"

namespace kld2kml {
namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

std::filesystem::path temporaryBeside(const std::filesystem::path& target)
{
    std::random_device random;
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".%08x.tmp", static_cast<unsigned>(random()));
    std::filesystem::path name = ".";
    name += target.filename();
    name += suffix;
    return target.parent_path() / name;
}

// Removes the temporary file unless it has been renamed over the target.
class TemporaryFile {
public:
    explicit TemporaryFile(std::filesystem::path path) : path_(std::move(path)) {}
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile()
    {
        std::error_code ignored;
        if (!kept_) std::filesystem::remove(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }
    void keep() { kept_ = true; }

private:
    std::filesystem::path path_;
    bool kept_ = false;
};

#ifndef _WIN32
// Holds back the signals that end a program by default (an interrupt from the
// terminal, a request to terminate) while a temporary name is visible, so that
// they cannot strand it; they arrive as soon as the window closes.
class InterruptsHeld {
public:
    InterruptsHeld()
    {
        sigset_t held;
        sigemptyset(&held);
        for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&held, signal);
        pthread_sigmask(SIG_BLOCK, &held, &previous_);
    }
    InterruptsHeld(const InterruptsHeld&) = delete;
    InterruptsHeld& operator=(const InterruptsHeld&) = delete;
    ~InterruptsHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

private:
    sigset_t previous_;
};

class Descriptor {
public:
    explicit Descriptor(int descriptor) : descriptor_(descriptor) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor()
    {
        if (descriptor_ >= 0) ::close(descriptor_);
    }
    int get() const { return descriptor_; }

private:
    int descriptor_;
};

bool writeAll(int descriptor, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}
#else
struct InterruptsHeld {};
#endif

#ifdef O_TMPFILE
// Writes the bytes to a file without a name in the target's folder, then gives
// it the target's name: nothing of it is visible before it is complete, and
// nothing is left behind if the program ends while writing. An existing target
// is replaced by way of a temporary name and a rename. Returns false when the
// folder cannot hold unnamed files, and the caller takes the named way.
bool replaceThroughUnnamedFile(const std::filesystem::path& target, std::string_view bytes,
                               const std::string& cannotCreate, const std::string& cannotWrite)
{
    const auto folder = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    Descriptor file(::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
    if (file.get() < 0) return false;
    if (!writeAll(file.get(), bytes)) throw Failure(cannotWrite);
    const std::string self = "/proc/self/fd/" + std::to_string(file.get());
    const InterruptsHeld held;
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
    if (errno != EEXIST) return false;
    for (;;) {
        const auto temporaryPath = temporaryBeside(target);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temporaryPath.c_str(), AT_SYMLINK_FOLLOW) != 0) {
            if (errno == EEXIST) continue;
            throw Failure(cannotCreate);
        }
        TemporaryFile temporary(temporaryPath);
        if (::rename(temporaryPath.c_str(), target.c_str()) != 0) throw Failure(cannotCreate);
        temporary.keep();
        return true;
    }
}
#endif

}  // namespace

void replaceFileWhole(const std::filesystem::path& target, std::string_view bytes, const std::string& cannotCreate,
                      const std::string& cannotWrite)
{
#ifdef O_TMPFILE
    if (replaceThroughUnnamedFile(target, bytes, cannotCreate, cannotWrite)) return;
#endif
    const InterruptsHeld held;
    const auto temporaryPath = temporaryBeside(target);
    // "x": the temporary name must not exist yet, so nothing else is ever overwritten through it.
#ifdef _WIN32
    File file(_wfopen(temporaryPath.c_str(), L"wbx"));
#else
    File file(std::fopen(temporaryPath.c_str(), "wbx"));
#endif
    if (!file) throw Failure(cannotCreate);
    TemporaryFile temporary(temporaryPath);
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size() &&
                         std::fflush(file.get()) == 0;
    const bool closed = std::fclose(file.release()) == 0;
    if (!written || !closed) throw Failure(cannotWrite);
    std::error_code error;
    std::filesystem::rename(temporary.path(), target, error);
    if (error) throw Failure(cannotCreate);
    temporary.keep();
}

}  // namespace kld2kml
