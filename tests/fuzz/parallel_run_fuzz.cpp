// The command line's run, on worker threads, against the plain run on the
// same input (see run_input.h): the same log and notices, the same documents
// in the same order, the same failure.

#include "fuzz_support.h"
#include "run_both_ways.h"
#include "run_input.h"
#include "run/track_workers.h"

using namespace kld2kml;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto run = fuzz::readRunInput(data, size);
    // One pool serves the whole fuzzing session.
    static TrackWorkers workers(2);
    const auto both = test::runBothWays(run.host(), workers);
    if (both.onWorkers != both.plain) fuzz::fail("the run on the workers differs from the plain run");
    return 0;
}
