#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kld2kml {

// A file's new contents, written piece by piece on any thread and given the
// target's name later by `commit`: until then nobody sees them, and a stage
// that is never committed leaves nothing behind. Where the system offers
// files without a name (O_TMPFILE), the bytes go at once into one in the
// target's folder; elsewhere they are kept in memory and written at the
// commit. A write that fails carries cannotWrite; a file that cannot be made
// or named, cannotCreate. An existing target that is write-protected (its
// user may not write it, nobody may, or it has the read-only attribute) is
// refused with cannotCreate at the commit and left as it was.
class StagedFile {
public:
    StagedFile(std::filesystem::path target, std::string cannotCreate, std::string cannotWrite);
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
    std::filesystem::path target_;
    std::string cannotCreate_;
    std::string cannotWrite_;
    int unnamed_ = -1;   // the unnamed file holding the bytes, or -1
    std::string bytes_;  // the bytes, when no unnamed file holds them
};

// Replaces target with bytes, whole or not at all: the bytes go to a file
// nobody sees (unnamed, or a temporary name beside the target), which takes
// the target's name only once complete. Failures as for StagedFile; on
// failure any earlier target stays as it was.
void replaceFileWhole(const std::filesystem::path& target, std::string_view bytes, const std::string& cannotCreate,
                      const std::string& cannotWrite);

// The file that `file` stands for once every symbolic link on the way is
// followed (the last one need not exist yet); `file` itself when it is no link.
std::filesystem::path linkedFile(std::filesystem::path file);

}  // namespace kld2kml
