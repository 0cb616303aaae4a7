// Writes large track files for the benchmarks.
//
//   make_tracks [--on-the-map] [--gpx SAME.gpx] OUT.cld TRACKS POINTS [COUNT_WORD]
//
// TRACKS slots, each holding POINTS points (at most 1000 fit a slot; more are
// written on across the following bytes, as a logger's count would make a
// reader read them). COUNT_WORD, when given, is written into every slot's
// count word instead of POINTS, e.g. 65535 for slots that claim the most.
// The points are a walker's fixes: a few metres apart, in 1/3,600,000 degree.
// With --on-the-map the walker walks at 39.9 E, 39.9 N, so that points
// read on into the next slot, whose count word shifts them by half a point
// (a latitude read from a longitude's word), still lie on the map: the map
// formats can then be formed of them.
// With --gpx the same tracks are also written as GPX 1.1, one <trk> per slot,
// for converters that read GPX: every point that kld2kml-cli reads, as it reads
// them: the count word's low 16 bits, the points from the slot's point area on
// into the bytes that follow, bytes past the end of the file as zero.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "track_file_builder.h"

using kld2kml::test::TrackFileBuilder;

int main(int argc, char** argv)
{
    bool onTheMap = false;
    if (argc > 1 && std::string(argv[1]) == "--on-the-map") {
        onTheMap = true;
        --argc;
        ++argv;
    }
    std::string gpx;
    if (argc > 2 && std::string(argv[1]) == "--gpx") {
        gpx = argv[2];
        argc -= 2;
        argv += 2;
    }
    if (argc < 4 || argc > 5) {
        std::cerr << "usage: make_tracks [--on-the-map] [--gpx SAME.gpx] OUT.cld TRACKS POINTS [COUNT_WORD]\n";
        return 2;
    }
    const std::size_t tracks = std::strtoul(argv[2], nullptr, 10);
    const std::size_t points = std::strtoul(argv[3], nullptr, 10);
    const bool countGiven = argc == 5;
    const std::uint32_t countWord = countGiven ? std::strtoul(argv[4], nullptr, 10)
                                               : static_cast<std::uint32_t>(points);

    TrackFileBuilder file(static_cast<std::int32_t>(tracks));
    std::mt19937 random(20240601);
    std::uniform_int_distribution<int> step(-400, 400);
    std::int32_t longitude = onTheMap ? 143'600'000 : 419'000'000;  // about 39.89 E or 116.39 E
    std::int32_t latitude = 143'600'000;   // about 39.89 N
    for (std::size_t track = 1; track <= tracks; ++track) {
        file.slotCounting(countWord);
        // Points beyond a slot's room run on into the bytes after it; the next
        // slot's own count word and points are written after, over them.
        const std::size_t written = countGiven && points > 1000 ? points : std::min<std::size_t>(points, 1000);
        for (std::size_t i = 0; i < written; ++i) {
            longitude += step(random);
            latitude += step(random);
            if (track < tracks &&
                TrackFileBuilder::pointOffset(track, i + 1) > TrackFileBuilder::countWordOffset(track + 1))
                break;
            file.point(track, i, {longitude, latitude});
        }
    }
    if (!gpx.empty()) {
        std::ofstream out(gpx, std::ios::binary);
        out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<gpx version=\"1.1\" creator=\"make_tracks\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n";
        char line[96];
        // A little-endian word of the image, its bytes past the end as zero.
        const std::string& bytes = file.bytes();
        const auto word = [&](std::size_t at) {
            std::uint32_t value = 0;
            for (std::size_t i = 0; i < 4; ++i)
                if (at + i < bytes.size()) value |= std::uint32_t{static_cast<unsigned char>(bytes[at + i])} << (8 * i);
            return static_cast<std::int32_t>(value);
        };
        for (std::size_t track = 1; track <= tracks; ++track) {
            const std::size_t count = static_cast<std::uint32_t>(word(TrackFileBuilder::countWordOffset(track))) &
                                      0xFFFFu;
            if (count == 0) continue;
            out << "<trk><name>" << track << "</name><trkseg>\n";
            for (std::size_t i = 0; i < count; ++i) {
                const std::size_t at = TrackFileBuilder::pointOffset(track, i);
                std::snprintf(line, sizeof line, "<trkpt lat=\"%.7f\" lon=\"%.7f\"/>\n", word(at + 4) / 3.6e6,
                              word(at) / 3.6e6);
                out << line;
            }
            out << "</trkseg></trk>\n";
        }
        out << "</gpx>\n";
        if (!out) {
            std::cerr << "make_tracks: cannot write " << gpx << '\n';
            return 1;
        }
    }
    if (!file.writeTo(argv[1])) {
        std::cerr << "make_tracks: cannot write " << argv[1] << '\n';
        return 1;
    }
    return 0;
}
