#include "whole_file.h"

#include <cstdio>
#include <memory>
#include <random>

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

}  // namespace

void replaceFileWhole(const std::filesystem::path& target, std::string_view bytes, const std::string& cannotCreate,
                      const std::string& cannotWrite)
{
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
