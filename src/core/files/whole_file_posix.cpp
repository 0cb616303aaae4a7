// The whole-file writer on POSIX systems.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "files/whole_file.h"

#include "files/ending_signals.h"
#include "files/whole_file_detail.h"

namespace kld2kml {
namespace {

using whole_file::failCreating;
using whole_file::failWriting;

std::error_code lastError()
{
    return {errno, std::generic_category()};
}

std::filesystem::path folderOf(const std::filesystem::path& file)
{
    return file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
}

// Whether an existing target must not be replaced: its user may not write
// it, or nobody may (which holds for root too), or it is marked read-only.
bool writeProtected(const std::filesystem::path& target)
{
    struct stat status {};
    if (::stat(target.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
    return (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ||
           (::access(target.c_str(), W_OK) != 0 && errno == EACCES);
}

void refuseWriteProtected(const std::filesystem::path& target, const FileFailures& failures)
{
    if (writeProtected(target)) failCreating(failures, std::make_error_code(std::errc::permission_denied));
}

class Descriptor {
public:
    explicit Descriptor(int descriptor) : descriptor_(descriptor) {}
    Descriptor(Descriptor&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}
    Descriptor& operator=(Descriptor&&) = delete;
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor()
    {
        if (descriptor_ >= 0) ::close(descriptor_);
    }
    int get() const { return descriptor_; }
    bool valid() const { return descriptor_ >= 0; }

private:
    int descriptor_;
};

// Removes the temporary file unless it has been renamed over the target.
class TemporaryFile {
public:
    explicit TemporaryFile(std::filesystem::path path) : path_(std::move(path)) {}
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile()
    {
        if (!kept_) ::unlink(path_.c_str());
    }
    const std::filesystem::path& path() const { return path_; }
    void keep() { kept_ = true; }

private:
    std::filesystem::path path_;
    bool kept_ = false;
};

// False with errno set when a write fails.
bool writeAll(int descriptor, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return false;
        if (written == 0) {
            errno = EIO;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// The lock that tells a sweeping run that a writer holds the file. flock
// belongs to the open file, so it holds against other threads of this
// process too. Where the file system has no such locks, nobody can take one:
// sweepers then leave every file alone.
void holdLock(int descriptor)
{
    while (::flock(descriptor, LOCK_EX) != 0 && errno == EINTR) {}
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether `name` still names the open file: a sweeper may have removed a
// file in the moment between its making and its lock.
bool stillNamed(int descriptor, const std::filesystem::path& name)
{
    struct stat open {
    }, named{};
    return ::fstat(descriptor, &open) == 0 && ::lstat(name.c_str(), &named) == 0 && sameFile(open, named);
}

// A new file under a temporary name beside the target, held locked.
// O_EXCL: the temporary name must be new, so nothing else is ever
// overwritten through it.
Descriptor newTemporaryFile(const std::filesystem::path& target, std::filesystem::path& name,
                            const FileFailures& failures)
{
    for (;;) {
        name = whole_file::temporaryBeside(target);
        Descriptor file(::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (!file.valid()) {
            if (errno == EEXIST) continue;
            failCreating(failures, lastError());
        }
        holdLock(file.get());
        if (stillNamed(file.get(), name)) return file;
    }
}

// Makes sure that the bytes written are on their way: forced to disk, or at
// least as far as closing the file takes them (a network file system reports
// a failed write only there). The file stays open, and so locked.
void completeWrite(int descriptor, bool forced, const FileFailures& failures, const std::filesystem::path& target)
{
    if (forced) {
        while (::fdatasync(descriptor) != 0)
            if (errno != EINTR) failWriting(failures, target, lastError());
        return;
    }
    const int copy = ::dup(descriptor);
    if (copy >= 0 && ::close(copy) != 0 && errno != EINTR) failWriting(failures, target, lastError());
}

// Forces the folder's record of a new name to disk. The file is in place and
// whole by now; should this fail, only its surviving a power cut is in
// doubt, and nothing the writer could do would help.
void syncFolderOf(const std::filesystem::path& file)
{
    const Descriptor folder(::open(folderOf(file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.valid()) ::fsync(folder.get());
}

// Writes the bytes under a temporary name beside the target, then renames it
// over the target.
void replaceThroughTemporaryName(const std::filesystem::path& target, std::string_view bytes,
                                 const FileFailures& failures, bool forced)
{
    refuseWriteProtected(target, failures);
    // The signals that end a program wait while a temporary name is visible,
    // so that they cannot strand it; they arrive as soon as the window closes.
    const EndingSignalsHeld held;
    std::filesystem::path name;
    const Descriptor file = newTemporaryFile(target, name, failures);
    TemporaryFile temporary(name);
    if (!writeAll(file.get(), bytes)) failWriting(failures, target, lastError());
    completeWrite(file.get(), forced, failures, target);
    if (::rename(name.c_str(), target.c_str()) != 0) failCreating(failures, lastError());
    temporary.keep();
    if (forced) syncFolderOf(target);
}

#ifdef O_TMPFILE
// A file without a name in the target's folder, or -1 when the folder cannot
// hold one (or is missing: the named way then says why). Open for reading
// too: where it cannot be named, its bytes are read back. No sweeper can see
// it until it has a name, so it is locked only before it takes a temporary one.
int unnamedFileBeside(const std::filesystem::path& target)
{
    return ::open(folderOf(target).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
}

// The bytes an unnamed file holds, read back.
std::string bytesOf(int file, const FileFailures& failures, const std::filesystem::path& target)
{
    struct stat status {};
    if (::fstat(file, &status) != 0) failWriting(failures, target, lastError());
    std::string bytes(static_cast<std::size_t>(status.st_size), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t read = ::pread(file, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (read < 0 && errno == EINTR) continue;
        if (read < 0) failWriting(failures, target, lastError());
        if (read == 0) failWriting(failures, target, std::make_error_code(std::errc::io_error));
        done += static_cast<std::size_t>(read);
    }
    return bytes;
}

// Gives the complete unnamed file the target's name. A new target is linked
// at once; an existing one is replaced by way of a temporary name and a
// rename. Where links to unnamed files cannot be made (no /proc), the bytes
// are read back and take the named way.
void nameUnnamedFile(int file, const std::filesystem::path& target, const FileFailures& failures, bool forced)
{
    completeWrite(file, forced, failures, target);
    const std::string self = "/proc/self/fd/" + std::to_string(file);
    // A new target's link shows no temporary name, so nothing is held back for it.
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) != 0) {
        if (errno != EEXIST) {
            replaceThroughTemporaryName(target, bytesOf(file, failures, target), failures, forced);
            return;
        }
        // Only an existing target can be write-protected.
        refuseWriteProtected(target, failures);
        // The signals that end a program wait while a temporary name is visible,
    // so that they cannot strand it; they arrive as soon as the window closes.
    const EndingSignalsHeld held;
        holdLock(file);
        for (;;) {
            const auto name = whole_file::temporaryBeside(target);
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) != 0) {
                if (errno == EEXIST) continue;
                failCreating(failures, lastError());
            }
            TemporaryFile temporary(name);
            if (::rename(name.c_str(), target.c_str()) != 0) failCreating(failures, lastError());
            temporary.keep();
            break;
        }
    }
    if (forced) syncFolderOf(target);
}
#endif

}  // namespace

StagedFile::StagedFile(std::filesystem::path target, FileFailures failures)
    : target_(std::move(target)), failures_(std::move(failures))
{
#ifdef O_TMPFILE
    unnamed_ = unnamedFileBeside(target_);
#endif
}

void StagedFile::append(std::string_view bytes)
{
    if (unnamed_ >= 0) {
        if (!writeAll(unnamed_, bytes)) failWriting(failures_, target_, lastError());
        return;
    }
    bytes_.append(bytes);
}

StagedFile::~StagedFile()
{
    if (unnamed_ >= 0) ::close(unnamed_);
}

void StagedFile::commit()
{
#ifdef O_TMPFILE
    if (unnamed_ >= 0) {
        const Descriptor file(std::exchange(unnamed_, -1));
        nameUnnamedFile(file.get(), target_, failures_, forced_);
        return;
    }
#endif
    replaceThroughTemporaryName(target_, bytes_, failures_, forced_);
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

bool nameTaken(const std::filesystem::path& file)
{
    struct stat status {};
    return ::lstat(file.c_str(), &status) == 0;
}

void removeStaleTemporaryFiles(const std::filesystem::path& folder)
{
    std::error_code error;
    const auto where = folder.empty() ? std::filesystem::path(".") : folder;
    for (std::filesystem::directory_iterator entry(where, error), end; !error && entry != end; entry.increment(error)) {
        const auto& path = entry->path();
        if (!whole_file::isTemporaryName(path.filename().native())) continue;
        // Not followed if a link; not waited for if something else than a file.
        const Descriptor file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat open {
        }, named{};
        if (!file.valid() || ::fstat(file.get(), &open) != 0 || !S_ISREG(open.st_mode)) continue;
        // A writer holds its file locked for as long as it has a temporary
        // name; with the lock, the name is removed only if it still names
        // this file.
        if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0) continue;
        if (::lstat(path.c_str(), &named) == 0 && sameFile(open, named)) ::unlink(path.c_str());
    }
}

}  // namespace kld2kml
