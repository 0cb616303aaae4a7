// The write-only floor the converter is measured against:
//
//   bench_floor DIR FILES BYTES   writes BYTES bytes in all, spread over FILES
//                                 files in DIR, each by open, one write, close
//
// No converter can write its documents faster than a plain loop writes the
// same number of bytes to the same number of files; the text is a KML
// coordinate line over and over, built before the clock matters.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: bench_floor DIR FILES BYTES\n");
        return 2;
    }
    const std::string folder = argv[1];
    const std::size_t files = std::strtoull(argv[2], nullptr, 10);
    const std::size_t bytes = std::strtoull(argv[3], nullptr, 10);
    if (files == 0) {
        std::fprintf(stderr, "bench_floor: FILES must be at least 1\n");
        return 2;
    }
    // The first (BYTES mod FILES) files are one byte longer, so the total is BYTES.
    const std::size_t each = bytes / files, longer = bytes % files;
    const std::string_view line = "116.291389465332,39.8258476257324,0 \r\n";
    std::string text;
    text.reserve(each + 1);
    while (text.size() < each + 1) text.append(line.substr(0, std::min(line.size(), each + 1 - text.size())));
    for (std::size_t i = 0; i < files; ++i) {
        const std::size_t size = each + (i < longer ? 1 : 0);
        const std::string name = folder + "/floor-" + std::to_string(i + 1) + ".kml";
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0) {
            std::perror(name.c_str());
            return 1;
        }
        std::size_t written = 0;
        while (written < size) {
            const ssize_t n = ::write(fd, text.data() + written, size - written);
            if (n <= 0) {
                std::perror(name.c_str());
                return 1;
            }
            written += static_cast<std::size_t>(n);
        }
        if (::close(fd) != 0) {
            std::perror(name.c_str());
            return 1;
        }
    }
    return 0;
}
