// The command line's run, on worker threads, against the plain run on the
// same input (see run_input.h): the same log, the same documents in the same
// order, the same failure.

#include <string>
#include <tuple>

#include "conversion_run.h"
#include "failure.h"
#include "fuzz_support.h"
#include "run_input.h"
#include "track_workers.h"

using namespace kld2kml;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto run = fuzz::readRunInput(data, size);
    const auto outcome = [&](TrackWorkers* workers) {
        auto host = run.host();
        MemoryDocuments documents;
        std::string failure;
        try {
            if (workers) {
                runConversion(host, documents, *workers);
            } else {
                PointTable table;
                runConversion(host, table, documents);
            }
        } catch (const Failure& f) {
            failure = f.what();
        }
        return std::make_tuple(host.log, documents.written, failure);
    };
    // One pool serves the whole fuzzing session.
    static TrackWorkers workers(2);
    if (outcome(&workers) != outcome(nullptr)) fuzz::fail("the run on the workers differs from the plain run");
    return 0;
}
