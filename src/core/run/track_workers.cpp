/*
 * Runs jobs on a set of threads fed from one shared queue: post appends a job under mutex_ and
 * wakes one worker, and each worker's work loop takes jobs from the front, so they start in the
 * order posted. stop sets ending_, wakes every worker and joins them, and a worker leaves only
 * once the queue is empty. With no threads, post runs the job at once on the caller.
 */
#include "run/track_workers.h"

#include <algorithm>
#include <new>

#include "files/ending_signals.h"
#include "run/usable_cores.h"

namespace kld2kml {

std::thread TrackWorkers::startThread(std::function<void()> work)
{
    return std::thread(std::move(work));
}

TrackWorkers::TrackWorkers(unsigned count, const ThreadStart& start)
    : count_(count == 0 ? usableCores() : count), start_(start)
{
    // Marked stopped first, since start does nothing unless stopped_ is set.
    stopped_ = true;
    this->start();
}

void TrackWorkers::start()
{
    if (!stopped_) return;
    stopped_ = false;
    // Room for every thread first: a started thread is never dropped unjoined.
    try {
        threads_.reserve(count_);
    } catch (const std::bad_alloc&) {
        return;
    }
    // A thread starts with its creator's signal mask: the workers start with
    // the ending signals held back for good.
    const EndingSignalsHeld held;
    for (unsigned i = 0; i < count_; ++i) {
        try {
            threads_.push_back(start_([this] { work(); }));
        } catch (const std::system_error&) {
            break;
        } catch (const std::bad_alloc&) {
            break;
        }
    }
}

void TrackWorkers::stop()
{
    {
        const std::lock_guard lock(mutex_);
        ending_ = true;
    }
    wake_.notify_all();
    for (auto& thread : threads_) thread.join();
    threads_.clear();
    threads_.shrink_to_fit();
    // Cleared under the lock so the workers of a later start wait for jobs instead of leaving at
    // once.
    const std::lock_guard lock(mutex_);
    ending_ = false;
    stopped_ = true;
}

TrackWorkers::~TrackWorkers()
{
    stop();
}

void TrackWorkers::post(std::function<void()> job)
{
    if (threads_.empty()) {
        job();
        return;
    }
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
            // The queue is empty here only when ending_ is set; while jobs remain, each runs
            // before the worker leaves.
            if (jobs_.empty()) return;
            task = std::move(jobs_.front());
            jobs_.pop_front();
        }
        task();
    }
}

}  // namespace kld2kml
