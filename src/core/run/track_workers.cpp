#include "run/track_workers.h"

#include <algorithm>

#include "run/ending_signals.h"

namespace kld2kml {

TrackWorkers::TrackWorkers(unsigned count)
{
    if (count == 0) count = std::max(1u, std::thread::hardware_concurrency());
    // A thread starts with its creator's signal mask: the workers start with
    // the ending signals held back for good.
    const EndingSignalsHeld held;
    for (unsigned i = 0; i < count; ++i) threads_.emplace_back([this] { work(); });
}

TrackWorkers::~TrackWorkers()
{
    {
        const std::lock_guard lock(mutex_);
        ending_ = true;
    }
    wake_.notify_all();
    for (auto& thread : threads_) thread.join();
}

void TrackWorkers::post(std::function<void()> job)
{
    {
        const std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void TrackWorkers::work()
{
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return ending_ || !jobs_.empty(); });
            if (jobs_.empty()) return;
            task = std::move(jobs_.front());
            jobs_.pop_front();
        }
        task();
    }
}

}  // namespace kld2kml
