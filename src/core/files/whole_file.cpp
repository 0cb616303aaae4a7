/*
 * Holds what the whole-file writer shares across systems: temporary names made beside a target,
 * and their recognition by sweepers, which must agree on one shape; the failures thrown with the
 * system's reason; moving a StagedFile; the forced replacement; and the once-per-folder sweep.
 */
#include "files/whole_file.h"

#include <cstdio>
#include <random>
#include <utility>

#include "failure.h"
#include "text/path_text.h"
#include "files/whole_file_detail.h"

namespace kld2kml {
namespace whole_file {

namespace {
constexpr std::string_view kTemporaryStart = ".kld2kml-";
constexpr std::string_view kTemporaryEnd = ".tmp";
constexpr std::size_t kTemporaryDigits = 8;
}  // namespace

std::filesystem::path temporaryBeside(const std::filesystem::path& target)
{
    std::random_device random;
    char name[32];
    // %08x always gives eight lowercase hex digits, the shape isTemporaryName accepts. A name
    // already taken is met by the caller retrying.
    std::snprintf(name, sizeof name, ".kld2kml-%08x.tmp", static_cast<unsigned>(random()));
    return target.parent_path() / name;
}

bool isTemporaryName(std::string_view name)
{
    // ".kld2kml-" (9) plus 8 digits plus ".tmp" (4): exactly 21 characters.
    if (name.size() != kTemporaryStart.size() + kTemporaryDigits + kTemporaryEnd.size() ||
        !name.starts_with(kTemporaryStart) || !name.ends_with(kTemporaryEnd))
        return false;
    for (char c : name.substr(kTemporaryStart.size(), kTemporaryDigits))
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

void failCreating(const FileFailures& failures, const std::error_code& error)
{
    throw Failure(failures.cannotCreate, reasonOf(error));
}

void failWriting(const FileFailures& failures, const std::filesystem::path& target, const std::error_code& error)
{
    const std::string reason = reasonOf(error);
    // With writeReasonNamesFile set, the reason becomes the target's path text, ": ", then the
    // system's reason.
    throw Failure(failures.cannotWrite, failures.writeReasonNamesFile ? pathText(target) + ": " + reason : reason);
}

}  // namespace whole_file

// The moved-from file's unnamed_ becomes -1, so its destructor does not close the descriptor this
// one now owns.
StagedFile::StagedFile(StagedFile&& other) noexcept
    : target_(std::move(other.target_)), failures_(std::move(other.failures_)), forced_(other.forced_),
      unnamed_(std::exchange(other.unnamed_, -1)), bytes_(std::move(other.bytes_))
{
}

void replaceFileWhole(const std::filesystem::path& target, std::string_view bytes, const std::string& cannotCreate,
                      const std::string& cannotWrite)
{
    removeStaleTemporaryFiles(target.parent_path());
    StagedFile file(target, {cannotCreate, cannotWrite});
    // Forced bytes are synced before they take the name, and the folder is synced after.
    file.forced_ = true;
    file.append(bytes);
    file.commit();
}

void StaleFileSweep::sweep(const std::filesystem::path& folder)
{
    const std::lock_guard lock(mutex_);
    // insert reports false for a folder already swept, so each folder is swept at most once; the
    // lock keeps threads from racing on swept_.
    if (swept_.insert(folder).second) removeStaleTemporaryFiles(folder);
}

}  // namespace kld2kml
