// The deflate half of the KMZ run's floor:
//
//   bench_deflate DIR   reads every .kml file in DIR into memory, then
//                       deflates each at zlib's fastest level, raw as a ZIP
//                       entry holds it, with its CRC, spread over the cores
//                       the process may use; prints the seconds the
//                       deflating took, from the first to the last document
//
// The KMZ run's floor is the KML run's wall time plus this, on the KML run's
// own documents and the same cores: no KMZ made with zlib can be written
// faster than its KML and the deflating of that same text.

#include <sched.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

std::size_t deflated(const std::string& text, std::string& out)
{
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return 0;
    out.resize(deflateBound(&stream, static_cast<uLong>(text.size())));
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    const std::size_t size = stream.total_out;
    deflateEnd(&stream);
    (void)crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size()));
    return size;
}

unsigned usableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_deflate DIR\n");
        return 2;
    }
    std::vector<std::string> texts;
    for (const auto& entry : std::filesystem::directory_iterator(argv[1])) {
        if (entry.path().extension() != ".kml") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        texts.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::atomic<std::size_t> next{0}, packed{0};
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> threads;
    for (unsigned i = 0; i < usableCores(); ++i)
        threads.emplace_back([&] {
            std::string out;
            for (std::size_t k; (k = next++) < texts.size();) packed += deflated(texts[k], out);
        });
    for (auto& thread : threads) thread.join();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::printf("%.6f\n", took.count());
    std::fprintf(stderr, "bench_deflate: %zu documents deflated to %zu bytes on %u cores\n", texts.size(),
                 packed.load(), usableCores());
    return packed > 0 || texts.empty() ? 0 : 1;
}
