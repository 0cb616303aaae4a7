/*
 * Reads a whole file into a FileImage in one pass, turning any failure to open, size or read it
 * into a cannot-open Failure and a failed allocation into out-of-memory.
 */
#include "track_file.h"

#include <cstring>
#include <fstream>
#include <new>

#include "failure.h"

namespace kld2kml {

FileImage FileImage::load(const std::filesystem::path& file)
{
    const auto fullPath = std::filesystem::absolute(file).lexically_normal();
    std::error_code error;
    if (std::filesystem::is_directory(fullPath, error)) throw Failure(message::cannotOpenFile(fullPath));
    // Opening at the end lets tellg give the file's size.
    std::ifstream in(fullPath, std::ios::binary | std::ios::ate);
    if (!in) throw Failure(message::cannotOpenFile(fullPath));
    const std::streamoff size = in.tellg();
    // tellg gives -1 when the position cannot be told.
    if (size < 0) throw Failure(message::cannotOpenFile(fullPath));
    std::vector<std::byte> bytes;
    try {
        bytes.resize(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        throw Failure(message::outOfMemory());
    } catch (const std::length_error&) {
        throw Failure(message::outOfMemory());
    }
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) throw Failure(message::cannotOpenFile(fullPath));
    return FileImage(std::move(bytes));
}

}  // namespace kld2kml
