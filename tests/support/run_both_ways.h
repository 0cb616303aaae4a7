#pragma once

// A run driven by a scripted host, both the plain and the parallel way, and what it leaves.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "run/conversion_run.h"
#include "failure.h"
#include "memory_documents.h"
#include "run/track_workers.h"

namespace kld2kml::test {

// What a run leaves for its driver: the log, the notices of points past the
// end ("track:missing") and of points outside China ("track outside China:points"), the documents in the order written, and the
// failure's message (empty when none).
struct RunOutcome {
    std::vector<std::string> log;
    std::vector<std::string> notices;
    std::vector<std::pair<std::filesystem::path, std::string>> written;
    std::string failure;
    bool operator==(const RunOutcome&) const = default;
};

// A host that keeps the log and the notices; the dialogs' answers and the
// corrections are those of the host deriving from it.
class RecordingHost : public RunHost {
public:
    std::vector<std::string> log;
    std::vector<std::string> notices;

    void clearLog() override { log.clear(); }
    void appendLog(std::string_view line) override { log.emplace_back(line); }
    void pointsPastEnd(std::size_t track, unsigned missing) override
    {
        notices.push_back(std::to_string(track) + ":" + std::to_string(missing));
    }
    void pointsOutsideChina(std::size_t track, unsigned points) override
    {
        notices.push_back(std::to_string(track) + " outside China:" + std::to_string(points));
    }
};

// Runs the conversion once with a fresh copy of `host`, into a fresh copy of
// `documents`: the plain run when `workers` is null, the run on `workers`
// otherwise.
template <class Host, class Documents = MemoryDocuments>
RunOutcome runOnce(Host host, TrackWorkers* workers, Documents documents = {})
{
    static_assert(std::is_base_of_v<RecordingHost, Host> && std::is_base_of_v<MemoryDocuments, Documents>);
    RunOutcome outcome;
    try {
        if (workers) {
            runConversion(host, documents, *workers);
        } else {
            PointTable table;
            runConversion(host, table, documents);
        }
    } catch (const Failure& failure) {
        outcome.failure = failure.what();
    }
    outcome.log = std::move(host.log);
    outcome.notices = std::move(host.notices);
    outcome.written = std::move(documents.written);
    return outcome;
}

// The same input run both ways, which must agree in everything.
struct BothWays {
    RunOutcome plain;
    RunOutcome onWorkers;
};
template <class Host, class Documents = MemoryDocuments>
BothWays runBothWays(const Host& host, TrackWorkers& workers, const Documents& documents = {})
{
    return {runOnce(host, nullptr, documents), runOnce(host, &workers, documents)};
}

}  // namespace kld2kml::test
