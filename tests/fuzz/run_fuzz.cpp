// The whole conversion run on arbitrary track-file bytes and correction texts,
// with a host that accepts or cancels each save dialog as the input says
// (the input: see run_input.h).
//
// Checks: the first log line is the track count; every further line is a
// point count of a track in slot order; the table holds exactly the last
// track's points; each accepted track's document holds exactly its points
// (with cleaning, some of them and within the point limit) and is complete; a failure is one of the conversion's own.

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "run/conversion_run.h"
#include "failure.h"
#include "fuzz_support.h"
#include "memory_documents.h"
#include "run_input.h"
#include "run/run_steps.h"
#include "test_support.h"
#include "track/track_file.h"

using namespace kld2kml;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto run = fuzz::readRunInput(data, size);
    auto host = run.host();
    // This oracle knows the KML document; the other formats are checked by
    // running both ways (parallel_run_fuzz.cpp).
    host.formats = {DocumentFormat::kml};
    host.style = {};
    const std::string_view file = run.trackFile;

    PointTable table;
    test::MemoryDocuments documents;
    std::string failure;
    try {
        runConversion(host, table, documents);
    } catch (const Failure& f) {
        failure = f.what();
    }
    // what() is a C string: a text with a NUL in it shows up to the NUL.
    const auto shown = [](const std::string& message) { return std::string(message.c_str()); };
    if (!failure.empty() && failure != shown(message::notAValidFloat(host.texts.ns)) &&
        failure != shown(message::notAValidFloat(host.texts.we)) &&
        failure != Failure(message::invalidFloatingPointOperation(), message::wholePartTooLarge()).what())
        fuzz::fail("unexpected failure: " + failure);

    // The track count in the header, its missing bytes zero.
    constexpr std::size_t at = track_file::kTrackCountOffset;
    unsigned char word[4] = {};
    for (std::size_t i = 0; i < 4 && at + i < file.size(); ++i) word[i] = static_cast<unsigned char>(file[at + i]);
    std::int32_t trackCount = 0;
    std::memcpy(&trackCount, word, sizeof trackCount);
    if (host.log.empty() || host.log.front() != trackCountLine(trackCount)) fuzz::fail("track count line");

    std::size_t previousTrack = 0;
    std::vector<std::pair<std::size_t, unsigned>> tracks;
    for (std::size_t i = 1; i < host.log.size(); ++i) {
        const std::string& line = host.log[i];
        const std::size_t mark = line.find("号轨迹点数：");
        if (mark == std::string::npos) fuzz::fail("log line " + line);
        const std::size_t track = std::stoull(line.substr(0, mark));
        const unsigned points = static_cast<unsigned>(std::stoul(line.substr(mark + std::strlen("号轨迹点数："))));
        if (track <= previousTrack || points == 0 || points > 0xFFFF || line != pointCountLine(track, points))
            fuzz::fail("point count line " + line);
        previousTrack = track;
        tracks.emplace_back(track, points);
    }
    // The table holds the last track's points; a failure comes at the first
    // point converted, before any row is added.
    const std::size_t lastPoints = tracks.empty() ? 0 : tracks.back().second;
    if (failure.empty() && table.rowCount() != lastPoints + 1) fuzz::fail("rows against logged points");
    if (!failure.empty() && table.rowCount() != 1) fuzz::fail("rows after a failure");

    if (documents.written.size() != host.accepted.size()) fuzz::fail("documents against accepted names");
    for (std::size_t i = 0; i < host.accepted.size(); ++i) {
        const auto track = host.accepted[i];
        const auto& [name, document] = documents.written[i];
        if (name != fuzz::workFolder() / ("track-" + std::to_string(track) + ".kml")) fuzz::fail("document names");
        unsigned points = 0;
        for (const auto& [number, n] : tracks)
            if (number == track) points = n;
        const std::size_t lines = test::occurrences(document, ",0 \r\n");
        // Cleaning leaves some of them, at least one, and no more than the limit a part.
        const std::size_t parts = test::occurrences(document, "<LineString>");
        const bool held = host.clean.any() ? lines >= 1 && lines <= points &&
                                                 (!host.clean.maxPoints || lines <= *host.clean.maxPoints * parts)
                                           : lines == points;
        if (!document.ends_with("</Document></kml>\r\n") || !held)
            fuzz::fail("document of track " + std::to_string(track));
    }

    return 0;
}
