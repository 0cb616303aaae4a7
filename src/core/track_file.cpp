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
    std::ifstream in(fullPath, std::ios::binary | std::ios::ate);
    if (!in) throw Failure(message::cannotOpenFile(fullPath));
    const std::streamoff size = in.tellg();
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

std::size_t FileImage::read(void* destination, std::size_t count)
{
    if (atEnd()) return 0;
    const std::size_t available = std::min<std::uint64_t>(count, bytes_.size() - position_);
    std::memcpy(destination, bytes_.data() + position_, available);
    position_ += available;
    return available;
}

std::uint32_t FileImage::readWord()
{
    unsigned char word[4] = {};
    read(word, sizeof word);
    return std::uint32_t{word[0]} | std::uint32_t{word[1]} << 8 | std::uint32_t{word[2]} << 16 |
           std::uint32_t{word[3]} << 24;
}

}  // namespace kld2kml
