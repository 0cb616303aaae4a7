#pragma once

// The cleaning saved in config.ini as both windows' tests try it: the cases, their track file and the core's documents.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "coords/correction_text.h"
#include "run/conversion_run.h"
#include "run_both_ways.h"
#include "track/track_cleaning.h"
#include "track_file_builder.h"

namespace kld2kml::test {

// A case of the saved cleaning: the keys config.ini holds (after zero
// corrections), the same rules as the core takes them, and how many of the
// track file's two tracks keep a point, each of which gets a save dialog.
struct WindowCleaningCase {
    const char* what;
    const char* keys;
    TrackCleaning cleaning;
    std::size_t documents;
};
inline void PrintTo(const WindowCleaningCase& c, std::ostream* out)
{
    *out << c.what;
}

// A cleaning with the rules `set` turns on.
inline TrackCleaning cleaningWith(void (*set)(TrackCleaning&))
{
    TrackCleaning cleaning;
    set(cleaning);
    return cleaning;
}
// Repeats dropped and the track split at its gap; simplified to its ends;
// the points past the end of the file dropped, which leaves track 2 with none.
inline const std::vector<WindowCleaningCase> kWindowCleaningCases = {
    {"repeats dropped and split at the gap",
     "DropRepeats=1\r\nSplitGap=1000\r\n",
     cleaningWith([](TrackCleaning& c) {
         c.dropRepeats = true;
         c.splitGap = 1000.0;
     }),
     2},
    {"simplified", "Simplify=50\r\n", cleaningWith([](TrackCleaning& c) { c.simplify = 50.0; }), 2},
    {"a track left with no point", "DropMissing=1\r\n", cleaningWith([](TrackCleaning& c) { c.dropMissing = true; }),
     1},
};

// The settings file of a case: zero corrections, then its keys.
inline std::string cleaningSettings(const WindowCleaningCase& c)
{
    return std::string("[CONFIG]\r\nN,S=0\r\nW,E=0\r\n") + c.keys;
}

// The track file the cases clean: track 1 repeats its first point, steps
// some 85 m east, then jumps some 8.5 km east and steps again; track 2
// counts two points and lies wholly past the end of the file.
inline TrackFileBuilder cleaningTrackFile()
{
    const auto east = [](std::int32_t raw) {
        return TrackFileBuilder::RawPoint{kFirstPoint.longitude + raw, kFirstPoint.latitude};
    };
    return std::move(TrackFileBuilder(2)
                         .slot({kFirstPoint, kFirstPoint, east(3600), east(360000), east(363600)})
                         .slotCounting(2)
                         .truncate(TrackFileBuilder::pointOffset(2, 0)));
}

// The log lines of that file: the header's counts, whatever the cleaning.
inline const std::vector<std::string> kCleaningTrackFileLog = {"轨迹个数：2", "1号轨迹点数：5", "2号轨迹点数：2"};

// The KML documents the core's plain run writes of `trackFile` with zero
// corrections and `cleaning`, the tracks that get a document named `names`
// in turn.
inline RunOutcome coreDocuments(const std::filesystem::path& trackFile, const TrackCleaning& cleaning,
                                std::vector<std::filesystem::path> names)
{
    class Host final : public RecordingHost {
    public:
        Host(std::filesystem::path file, TrackCleaning rules, std::vector<std::filesystem::path> names)
            : file_(std::move(file)), rules_(rules), names_(std::move(names))
        {
        }
        std::optional<std::filesystem::path> chooseTrackFile() override { return file_; }
        std::optional<DocumentChoice> chooseDocumentName(std::size_t) override
        {
            if (next_ == names_.size()) return std::nullopt;
            return DocumentChoice(names_[next_++]);
        }
        const Corrections& corrections() override { return corrections_; }
        char decimalSeparator() override { return '.'; }
        TrackCleaning cleaning() override { return rules_; }

    private:
        std::filesystem::path file_;
        TrackCleaning rules_;
        std::vector<std::filesystem::path> names_;
        std::size_t next_ = 0;
        Corrections corrections_{"0", "0"};
    };
    return runOnce(Host(trackFile, cleaning, std::move(names)), nullptr);
}

}  // namespace kld2kml::test
