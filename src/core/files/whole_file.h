#pragma once

// Files written whole or not at all: staged under a temporary name, then given their own.

#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

namespace kld2kml {

// What the failures of writing one file say: each keeps its message first and
// carries the system's reason.
struct FileFailures {
    // For a file that cannot be made or named.
    std::string cannotCreate;
    // For bytes that cannot be written.
    std::string cannotWrite;
    // Whether a write's reason starts with the file's name ("DIR/walk-1.kml:
    // No space left on device"), for a message that names no file.
    bool writeReasonNamesFile = false;
};

// A file's new contents, written piece by piece on any thread and given the
// target's name later by `commit`: until then nobody sees them, and a stage
// that is never committed leaves nothing behind. Where the system offers
// files without a name (O_TMPFILE), the bytes go at once into one in the
// target's folder; elsewhere they are kept in memory and written at the
// commit. A write that fails carries cannotWrite; a file that cannot be made
// or named, cannotCreate. An existing target that is write-protected (its
// user may not write it, nobody may, or it has the read-only attribute) is
// refused with cannotCreate at the commit and left as it was.
//
// While its temporary file has a name, the writer holds it locked, and the
// interrupts that end the program wait until the name is gone; a file a
// writer ended by force left behind is removed by removeStaleTemporaryFiles.
class StagedFile {
public:
    StagedFile(std::filesystem::path target, FileFailures failures);
    StagedFile(StagedFile&& other) noexcept;
    StagedFile& operator=(StagedFile&&) = delete;
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;
    ~StagedFile();

    // Adds bytes at the end of the new contents.
    void append(std::string_view bytes);
    // Replaces the target with the contents, whole or not at all; on failure
    // any earlier target stays as it was. Once only.
    void commit();

private:
    friend void replaceFileWhole(const std::filesystem::path&, std::string_view, const std::string&,
                                 const std::string&);

    std::filesystem::path target_;
    FileFailures failures_;
    bool forced_ = false;  // the bytes reach the disk before they take the name
    int unnamed_ = -1;     // the unnamed file holding the bytes, or -1
    std::string bytes_;    // the bytes, when no unnamed file holds them
};

// Replaces target with bytes, whole or not at all, for a file that cannot be
// made again (the settings): the bytes go to a file nobody sees, are forced
// to disk, and only then take the target's name; on Linux the folder's record
// of the new name is forced to disk after. The stale temporary files in the
// target's folder are removed first. Failures as for StagedFile, the message
// standing alone before its reason; on failure any earlier target stays as
// it was.
void replaceFileWhole(const std::filesystem::path& target, std::string_view bytes, const std::string& cannotCreate,
                      const std::string& cannotWrite);

// The file that `file` stands for once every symbolic link on the way is
// followed (the last one need not exist yet); `file` itself when it is no link.
std::filesystem::path linkedFile(std::filesystem::path file);

// Whether anything has this name already: a file, a folder, a link even when
// it leads nowhere. Looked up by the name the writer gives the file system,
// so that it holds for a name of any length.
bool nameTaken(const std::filesystem::path& file);

// Removes from `folder` the temporary files that writers ended by force (a
// kill, a power cut) left behind: those with this program's temporary names
// that no running writer holds. Whatever cannot be removed stays, unreported.
void removeStaleTemporaryFiles(const std::filesystem::path& folder);

// removeStaleTemporaryFiles once for each folder, the first time it is asked
// for that folder: for a run that writes many files. Safe on any thread.
class StaleFileSweep {
public:
    void sweep(const std::filesystem::path& folder);

private:
    std::mutex mutex_;
    std::set<std::filesystem::path> swept_;
};

}  // namespace kld2kml
