#include "whole_file.h"

#include <cerrno>
#include <cstdio>
#include <random>
#include <utility>

#ifdef _WIN32
#include <windows.h>

#include <chrono>
#include <thread>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "failure.h"
#include "file_names.h"

namespace kld2kml {
namespace {

// A name of its own beside the target, short whatever the target's length, so
// that it fits wherever the target's name fits.
std::filesystem::path temporaryBeside(const std::filesystem::path& target)
{
    std::random_device random;
    char name[32];
    std::snprintf(name, sizeof name, ".kld2kml-%08x.tmp", static_cast<unsigned>(random()));
    return target.parent_path() / name;
}

// Whether an existing target must not be replaced: its user may not write
// it, or nobody may (which holds for root too), or it is marked read-only.
bool writeProtected(const std::filesystem::path& target)
{
#ifdef _WIN32
    const DWORD attributes = GetFileAttributesW(win32FileName(target).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
           (attributes & FILE_ATTRIBUTE_READONLY) != 0;
#else
    struct stat status{};
    if (::stat(target.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
    return (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || (::access(target.c_str(), W_OK) != 0 && errno == EACCES);
#endif
}

// Removes the temporary file unless it has been renamed over the target.
class TemporaryFile {
public:
    explicit TemporaryFile(std::filesystem::path path) : path_(std::move(path)) {}
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile()
    {
        if (kept_) return;
#ifdef _WIN32
        DeleteFileW(win32FileName(path_).c_str());
#else
        ::unlink(path_.c_str());
#endif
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
    int release() { return std::exchange(descriptor_, -1); }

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
#endif

#ifdef _WIN32

class Handle {
public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { close(); }
    HANDLE get() const { return handle_; }
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    bool close()
    {
        const bool closed = !valid() || CloseHandle(handle_) != 0;
        handle_ = INVALID_HANDLE_VALUE;
        return closed;
    }

private:
    HANDLE handle_;
};

bool writeAll(HANDLE file, std::string_view bytes)
{
    while (!bytes.empty()) {
        constexpr std::size_t kMaxChunk = std::size_t{1} << 30;
        const auto chunk = static_cast<DWORD>(std::min(bytes.size(), kMaxChunk));
        DWORD written = 0;
        if (!WriteFile(file, bytes.data(), chunk, &written, nullptr) || written == 0) return false;
        bytes.remove_prefix(written);
    }
    return true;
}

// Another program holding the target open (a viewer, a virus scanner, an
// indexer) makes Windows refuse the rename for a moment.
bool heldByAnotherProgram(DWORD error)
{
    return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED || error == ERROR_LOCK_VIOLATION;
}

// A folder or a read-only file in the target's place refuses the rename for good.
bool refusesForGood(const std::wstring& target)
{
    const DWORD attributes = GetFileAttributesW(target.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0;
}

// Gives the complete temporary file the target's name, waiting up to about
// two seconds for a program that holds the target to let it go.
bool moveOver(const std::wstring& temporary, const std::wstring& target)
{
    constexpr int kAttempts = 40;
    constexpr auto kPause = std::chrono::milliseconds(50);
    for (int attempt = 1;; ++attempt) {
        if (MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return true;
        if (attempt == kAttempts || !heldByAnotherProgram(GetLastError()) || refusesForGood(target)) return false;
        std::this_thread::sleep_for(kPause);
    }
}

// The Win32 calls themselves: CREATE_NEW makes sure the temporary name is
// new, so nothing else is ever overwritten through it.
void replaceThroughTemporaryName(const std::filesystem::path& target, std::string_view bytes,
                                  const std::string& cannotCreate, const std::string& cannotWrite)
{
    if (writeProtected(target)) throw Failure(cannotCreate);
    for (;;) {
        const auto temporaryPath = temporaryBeside(target);
        const std::wstring temporaryName = win32FileName(temporaryPath);
        Handle file(CreateFileW(temporaryName.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                nullptr));
        if (!file.valid()) {
            if (GetLastError() == ERROR_FILE_EXISTS) continue;
            throw Failure(cannotCreate);
        }
        TemporaryFile temporary(temporaryPath);
        const bool written = writeAll(file.get(), bytes);
        if (!file.close() || !written) throw Failure(cannotWrite);
        if (!moveOver(temporaryName, win32FileName(target))) throw Failure(cannotCreate);
        temporary.keep();
        return;
    }
}

#else

// Writes the bytes under a temporary name beside the target, then renames it
// over the target.
void replaceThroughTemporaryName(const std::filesystem::path& target, std::string_view bytes,
                                  const std::string& cannotCreate, const std::string& cannotWrite)
{
    if (writeProtected(target)) throw Failure(cannotCreate);
    const InterruptsHeld held;
    for (;;) {
        const auto temporaryPath = temporaryBeside(target);
        // O_EXCL: the temporary name must be new, so nothing else is ever overwritten through it.
        Descriptor file(::open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (file.get() < 0) {
            if (errno == EEXIST) continue;
            throw Failure(cannotCreate);
        }
        TemporaryFile temporary(temporaryPath);
        const bool written = writeAll(file.get(), bytes);
        if (::close(file.release()) != 0 || !written) throw Failure(cannotWrite);
        if (::rename(temporaryPath.c_str(), target.c_str()) != 0) throw Failure(cannotCreate);
        temporary.keep();
        return;
    }
}

#endif

#ifdef O_TMPFILE
// A file without a name in the target's folder, or -1 when the folder cannot
// hold one (or is missing: the named way then says why).
int unnamedFileBeside(const std::filesystem::path& target)
{
    const auto folder = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    // Readable too: without /proc its bytes are read back to take the named way.
    return ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
}

// The bytes an unnamed file holds, read back.
std::string bytesOf(int file, const std::string& cannotWrite)
{
    struct stat status{};
    if (::fstat(file, &status) != 0) throw Failure(cannotWrite);
    std::string bytes(static_cast<std::size_t>(status.st_size), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t read = ::pread(file, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (read < 0 && errno == EINTR) continue;
        if (read <= 0) throw Failure(cannotWrite);
        done += static_cast<std::size_t>(read);
    }
    return bytes;
}

// Gives the complete unnamed file the target's name. A new target is linked
// at once; an existing one is replaced by way of a temporary name and a
// rename. Where links to unnamed files cannot be made (no /proc), the bytes
// are read back and take the named way.
void nameUnnamedFile(int file, const std::filesystem::path& target, const std::string& cannotCreate,
                     const std::string& cannotWrite)
{
    const std::string self = "/proc/self/fd/" + std::to_string(file);
    const InterruptsHeld held;
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) == 0) return;
    if (errno != EEXIST) {
        replaceThroughTemporaryName(target, bytesOf(file, cannotWrite), cannotCreate, cannotWrite);
        return;
    }
    // Only an existing target can be write-protected.
    if (writeProtected(target)) throw Failure(cannotCreate);
    for (;;) {
        const auto temporaryPath = temporaryBeside(target);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temporaryPath.c_str(), AT_SYMLINK_FOLLOW) != 0) {
            if (errno == EEXIST) continue;
            throw Failure(cannotCreate);
        }
        TemporaryFile temporary(temporaryPath);
        if (::rename(temporaryPath.c_str(), target.c_str()) != 0) throw Failure(cannotCreate);
        temporary.keep();
        return;
    }
}
#endif

}  // namespace

StagedFile::StagedFile(std::filesystem::path target, std::string cannotCreate, std::string cannotWrite)
    : target_(std::move(target)), cannotCreate_(std::move(cannotCreate)), cannotWrite_(std::move(cannotWrite))
{
#ifdef O_TMPFILE
    unnamed_ = unnamedFileBeside(target_);
#endif
}

void StagedFile::append(std::string_view bytes)
{
#ifndef _WIN32
    if (unnamed_ >= 0) {
        if (!writeAll(unnamed_, bytes)) throw Failure(cannotWrite_);
        return;
    }
#endif
    bytes_.append(bytes);
}

StagedFile::StagedFile(StagedFile&& other) noexcept
    : target_(std::move(other.target_)), cannotCreate_(std::move(other.cannotCreate_)),
      cannotWrite_(std::move(other.cannotWrite_)), unnamed_(std::exchange(other.unnamed_, -1)),
      bytes_(std::move(other.bytes_))
{
}

StagedFile::~StagedFile()
{
#ifndef _WIN32
    if (unnamed_ >= 0) ::close(unnamed_);
#endif
}

void StagedFile::commit()
{
#ifdef O_TMPFILE
    if (unnamed_ >= 0) {
        const Descriptor file(std::exchange(unnamed_, -1));
        nameUnnamedFile(file.get(), target_, cannotCreate_, cannotWrite_);
        return;
    }
#endif
    replaceThroughTemporaryName(target_, bytes_, cannotCreate_, cannotWrite_);
}

void replaceFileWhole(const std::filesystem::path& target, std::string_view bytes, const std::string& cannotCreate,
                      const std::string& cannotWrite)
{
    StagedFile file(target, cannotCreate, cannotWrite);
    file.append(bytes);
    file.commit();
}

std::filesystem::path linkedFile(std::filesystem::path file)
{
    // As many links as the system itself follows before it gives up.
    constexpr int kMaxLinks = 40;
    for (int link = 0; link < kMaxLinks; ++link) {
        std::error_code error;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(file, error))) return file;
        const auto to = std::filesystem::read_symlink(file, error);
        if (error) return file;
        file = to.is_absolute() ? to : file.parent_path() / to;
    }
    return file;
}

}  // namespace kld2kml
