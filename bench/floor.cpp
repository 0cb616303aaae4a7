// The floors the converter is measured against, each a minimal loop:
//
//   bench_floor write DIR FILES BYTES   writes FILES files of BYTES bytes each into DIR
//   bench_floor format COUNT            formats COUNT floats with std::to_chars
//
// The converter cannot be faster than writing its output bytes, nor than
// turning as many floats into their shortest text.

#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

int main(int argc, char** argv)
{
    const std::string_view mode = argc > 1 ? argv[1] : "";
    if (mode == "write" && argc == 5) {
        const std::string folder = argv[2];
        const std::size_t files = std::strtoull(argv[3], nullptr, 10);
        const std::size_t bytes = std::strtoull(argv[4], nullptr, 10);
        const std::string_view line = "116.291389465332,39.8258476257324,0 \r\n";
        std::string text;
        text.reserve(bytes);
        while (text.size() < bytes) text.append(line.substr(0, std::min(line.size(), bytes - text.size())));
        for (std::size_t i = 1; i <= files; ++i) {
            const std::string name = folder + "/floor-" + std::to_string(i) + ".kml";
            const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0 || ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()) || ::close(fd) != 0) {
                std::perror(name.c_str());
                return 1;
            }
        }
        return 0;
    }
    if (mode == "format" && argc == 3) {
        const std::size_t count = std::strtoull(argv[2], nullptr, 10);
        char text[32];
        std::uint64_t sum = 0;
        float longitude = 116.29f, latitude = 39.82f;
        for (std::size_t i = 0; i < count; i += 2) {
            longitude += 1e-5f;
            latitude -= 1e-5f;
            sum += static_cast<std::uint64_t>(std::to_chars(text, text + sizeof text, longitude).ptr - text) + text[3];
            sum += static_cast<std::uint64_t>(std::to_chars(text, text + sizeof text, latitude).ptr - text) + text[3];
        }
        std::printf("%llu\n", static_cast<unsigned long long>(sum));
        return 0;
    }
    std::fprintf(stderr, "usage: bench_floor write DIR FILES BYTES | bench_floor format COUNT\n");
    return 2;
}
