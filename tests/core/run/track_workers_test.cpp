#include "run/track_workers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <sched.h>
#endif

#include "run/usable_cores.h"

namespace kld2kml {
namespace {

// A start that fails from its `failing`-th thread on (from 1), the way the
// system refuses one: no memory for its stack, no process left.
TrackWorkers::ThreadStart failingFrom(unsigned failing, bool outOfMemory = false)
{
    auto started = std::make_shared<unsigned>(0);
    return [=](std::function<void()> work) {
        if (++*started >= failing) {
            if (outOfMemory) throw std::bad_alloc();
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        }
        return TrackWorkers::startThread(std::move(work));
    };
}

TEST(TrackWorkers, RunWithTheThreadsThatCouldBeStarted)
{
    struct Case {
        unsigned asked;
        unsigned failing;
        bool outOfMemory;
        std::size_t started;
    };
    const Case cases[] = {
        {4, 5, false, 4}, {4, 4, false, 3}, {4, 2, false, 1}, {4, 1, false, 0}, {3, 2, true, 1}, {3, 1, true, 0},
    };
    for (const auto& [asked, failing, outOfMemory, started] : cases) {
        TrackWorkers workers(asked, failingFrom(failing, outOfMemory));
        EXPECT_EQ(workers.size(), started) << asked << " asked, failing from " << failing;
        // Every job runs and gives its result, on a worker where there is one.
        std::vector<std::future<std::thread::id>> jobs;
        for (int i = 0; i < 50; ++i) jobs.push_back(workers.submit([] { return std::this_thread::get_id(); }));
        for (auto& job : jobs) {
            const auto ranOn = job.get();
            EXPECT_EQ(ranOn == std::this_thread::get_id(), started == 0) << asked << ", " << failing;
        }
    }
}

TEST(TrackWorkers, AJobsFailureReachesItsFutureWithoutWorkersToo)
{
    for (const unsigned failing : {1u, 3u}) {
        TrackWorkers workers(2, failingFrom(failing));
        auto job = workers.submit([]() -> int { throw std::runtime_error("no"); });
        EXPECT_THROW(job.get(), std::runtime_error) << failing;
    }
}

TEST(TrackWorkers, StopGivesTheThreadsBackAndStartTakesThemAgain)
{
    TrackWorkers workers(3);
    ASSERT_EQ(workers.size(), 3u);
    auto before = workers.submit([] { return std::this_thread::get_id(); });
    workers.stop();
    EXPECT_NE(before.get(), std::this_thread::get_id()) << "a job handed over before the stop ran on a worker";
    EXPECT_EQ(workers.size(), 0u);
    EXPECT_EQ(workers.submit([] { return std::this_thread::get_id(); }).get(), std::this_thread::get_id());
    workers.start();
    EXPECT_EQ(workers.size(), 3u);
    EXPECT_NE(workers.submit([] { return std::this_thread::get_id(); }).get(), std::this_thread::get_id());
    workers.start();
    EXPECT_EQ(workers.size(), 3u);
}

#ifndef _WIN32
// The cores a process may use are those of its affinity, which taskset and a
// container's CPU set narrow, not every core of the machine.
TEST(UsableCores, FollowTheProcessAffinity)
{
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    EXPECT_EQ(usableCores(), static_cast<unsigned>(CPU_COUNT(&all)));
    int first = 0;
    while (!CPU_ISSET(first, &all)) ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    const unsigned narrowed = usableCores();
    TrackWorkers workers;
    const std::size_t started = workers.size();
    ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
    EXPECT_EQ(narrowed, 1u);
    EXPECT_EQ(started, 1u);
}
#endif

}  // namespace
}  // namespace kld2kml
