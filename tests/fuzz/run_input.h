#pragma once

// The run's fuzz input and the host that answers from it, for the targets
// that run the conversion.
// Input: flags byte (bit 0: ',' as the separator; bits 1-3: GPX, GeoJSON and
// CSV beside KML, bit 4: without KML; bit 5: a line colour; bits 6-7: the datum,
// 1 GCJ-02, 2 BD-09, else WGS-84), answers byte (bit k % 8
// accepts the dialog of track k), N,S text, W,E text (each a length byte and
// its bytes), then the track file.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "run/conversion_run.h"
#include "fuzz_support.h"
#include "run_both_ways.h"
#include "track/track_file.h"

namespace kld2kml::fuzz {

class FuzzHost final : public test::RecordingHost {
public:
    std::filesystem::path trackFile;
    std::string_view trackBytes;
    std::uint8_t answers = 0;
    Corrections texts;
    char separator = '.';
    std::vector<std::size_t> accepted;
    std::vector<DocumentFormat> formats{DocumentFormat::kml};
    LineStyle style;
    Datum positions = Datum::wgs84;

    std::optional<std::filesystem::path> chooseTrackFile() override { return trackFile; }
    FileImage loadTrackFile(const std::filesystem::path&) override
    {
        const auto* bytes = reinterpret_cast<const std::byte*>(trackBytes.data());
        return FileImage(FileImage::Bytes(bytes, bytes + trackBytes.size()));
    }
    std::optional<DocumentChoice> chooseDocumentName(std::size_t track) override
    {
        if (!(answers >> (track % 8) & 1)) return std::nullopt;
        accepted.push_back(track);
        return DocumentChoice(workFolder() / ("track-" + std::to_string(track)), formats, style);
    }
    const Corrections& corrections() override { return texts; }
    char decimalSeparator() override { return separator; }
    Datum datum() override { return positions; }
};

// A run's input, read: the host's answers and texts, and the track file.
struct RunInput {
    std::uint8_t flags = 0;
    std::uint8_t answers = 0;
    Corrections texts;
    std::string trackFile;

    // A host that answers from this input; it reads the track file from here.
    FuzzHost host() const
    {
        FuzzHost host;
        host.separator = (flags & 1) ? ',' : '.';
        host.answers = answers;
        host.texts = texts;
        host.trackFile = workFolder() / "input.cld";
        host.trackBytes = trackFile;
        // KMZ is left out: its entry carries the time it is written at, and
        // its document is the KML one.
        host.formats.clear();
        if (!(flags & 16)) host.formats.push_back(DocumentFormat::kml);
        if (flags & 2) host.formats.push_back(DocumentFormat::gpx);
        if (flags & 4) host.formats.push_back(DocumentFormat::geojson);
        if (flags & 8) host.formats.push_back(DocumentFormat::csv);
        if (host.formats.empty()) host.formats.push_back(DocumentFormat::kml);
        if (flags & 32) host.style.color = "ff0000ff";
        if (const int datum = flags >> 6; datum == 1 || datum == 2) host.positions = kDatums[datum];
        return host;
    }
};

inline RunInput readRunInput(const std::uint8_t* data, std::size_t size)
{
    Input input(data, size);
    RunInput run;
    run.flags = input.byte();
    run.answers = input.byte();
    run.texts.ns = input.text(24);
    run.texts.we = input.text(24);
    // Every slot's count is cut to at most 1023 points (above a slot's room of
    // 1000, so reading on into the next slot stays reachable): the run treats
    // every count alike, and counts of tens of thousands of points, which the
    // fuzzer finds at once, would spend its time converting zeros past the end.
    run.trackFile = std::string(input.rest());
    for (std::size_t slot = track_file::kHeaderSize; slot + 2 <= run.trackFile.size(); slot += track_file::kSlotSize)
        run.trackFile[slot + 1] = static_cast<char>(run.trackFile[slot + 1] & 0x03);
    return run;
}

}  // namespace kld2kml::fuzz
