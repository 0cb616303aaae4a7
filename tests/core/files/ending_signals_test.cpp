/*
 * Checks that EndingSignalsHeld blocks SIGINT, SIGTERM, SIGHUP and SIGQUIT in the calling thread
 * while it lives and restores the exact earlier mask when it ends. A thread started while it lives
 * keeps the four blocked for good. MaskSet fixes the test thread's mask beforehand, and heldOf
 * turns a mask into a bit set so that masks compare as numbers. The last test checks that
 * TrackWorkers jobs run with all four blocked while the owner's mask stays empty.
 */
#include "files/ending_signals.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>

#include <future>
#include <string>
#include <thread>
#include <vector>

#include "run/track_workers.h"

namespace kld2kml {
namespace {

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

sigset_t currentMask()
{
    sigset_t mask;
    pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    return mask;
}

// Which of the ending signals a mask holds back, one bit each in their order.
unsigned heldOf(const sigset_t& mask)
{
    unsigned held = 0;
    for (unsigned i = 0; i < std::size(kEndingSignals); ++i)
        if (sigismember(&mask, kEndingSignals[i]) == 1) held |= 1u << i;
    return held;
}

// Four signals give binary 1111, that is 15.
constexpr unsigned kAllHeld = (1u << std::size(kEndingSignals)) - 1;

// The test thread's mask set to hold back `signals` alone, and given back after.
class MaskSet {
public:
    explicit MaskSet(const std::vector<int>& signals)
    {
        sigset_t mask;
        sigemptyset(&mask);
        for (int signal : signals) sigaddset(&mask, signal);
        // SIG_SETMASK replaces the mask rather than adding to it, so every signal not listed
        // starts unblocked. The old mask goes into previous_ for the destructor.
        pthread_sigmask(SIG_SETMASK, &mask, &previous_);
    }
    MaskSet(const MaskSet&) = delete;
    MaskSet& operator=(const MaskSet&) = delete;
    ~MaskSet() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

private:
    sigset_t previous_;
};

struct MaskCase {
    const char* what;
    std::vector<int> before;
};

class EndingSignals : public testing::TestWithParam<MaskCase> {};

TEST_P(EndingSignals, AreHeldBackWhileHeldAndInAThreadStartedMeanwhileForGood)
{
    const MaskSet set(GetParam().before);
    const unsigned before = heldOf(currentMask());
    std::promise<void> guardGone;
    std::promise<unsigned> threadHeld;
    std::thread started;
    {
        const EndingSignalsHeld held;
        EXPECT_EQ(heldOf(currentMask()), kAllHeld);
        started = std::thread([&] {
            // The thread waits until the guard is gone, so the mask it reports is its own after
            // the starting thread's mask has been restored.
            guardGone.get_future().wait();
            threadHeld.set_value(heldOf(currentMask()));
        });
    }
    // With SIGHUP held before, this is bit 2, the value 4, rather than 0 or 15. SIGUSR1 in the
    // last case adds no bit.
    EXPECT_EQ(heldOf(currentMask()), before) << "the mask as it was";
    guardGone.set_value();
    EXPECT_EQ(threadHeld.get_future().get(), kAllHeld);
    started.join();
}

INSTANTIATE_TEST_SUITE_P(Cases, EndingSignals,
                         testing::Values(MaskCase{"none", {}}, MaskCase{"SIGHUP", {SIGHUP}},
                                         MaskCase{"SIGINT_and_SIGUSR1", {SIGINT, SIGUSR1}}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(TrackWorkersSignals, JobsRunWithTheEndingSignalsHeldBackAndTheOwnersMaskIsKept)
{
    const MaskSet set({});
    TrackWorkers workers(2);
    // Creating the workers must leave the owner's mask unchanged.
    EXPECT_EQ(heldOf(currentMask()), 0u);
    EXPECT_EQ(workers.submit([] { return heldOf(currentMask()); }).get(), kAllHeld);
}

}  // namespace
}  // namespace kld2kml
