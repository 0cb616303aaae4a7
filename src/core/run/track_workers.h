#pragma once

// The worker threads of the parallel run.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <system_error>
#include <type_traits>
#include <thread>
#include <vector>

namespace kld2kml {

// Threads that make documents while the thread that owns them writes them.
// The interrupts that end a program are never delivered to a worker, so the
// owner's writes can hold them back while a temporary name is visible.
class TrackWorkers {
public:
    // Starts a thread running `work`: std::thread's own start, or a test's.
    using ThreadStart = std::function<std::thread(std::function<void()> work)>;
    static std::thread startThread(std::function<void()> work);

    // Up to `count` threads, 0 taking one for each core the process may use.
    // A thread the system cannot start (no memory for its stack, no process
    // left under a limit) ends the starting: the workers are those started,
    // and with none, every job runs on the thread that hands it over.
    explicit TrackWorkers(unsigned count = 0, const ThreadStart& start = startThread);
    TrackWorkers(const TrackWorkers&) = delete;
    TrackWorkers& operator=(const TrackWorkers&) = delete;
    // Finishes the jobs handed over, then ends the threads.
    ~TrackWorkers();

    // Ends the threads once the jobs handed over are done, giving back the
    // room their stacks hold; jobs from now on run on the thread that hands
    // them over, until start.
    void stop();
    // Starts the threads again after stop, as many as the system will (a
    // no-op while they run).
    void start();

    std::size_t size() const { return threads_.size(); }
    // Runs `job` on a worker; the future gives its result or its exception.
    template <class Job>
    std::future<std::invoke_result_t<Job&>> submit(Job job)
    {
        auto task = std::make_shared<std::packaged_task<std::invoke_result_t<Job&>()>>(std::move(job));
        auto result = task->get_future();
        post([task] { (*task)(); });
        return result;
    }

private:
    void post(std::function<void()> job);
    void work();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool ending_ = false;
    std::vector<std::thread> threads_;
    unsigned count_;
    ThreadStart start_;
    bool stopped_ = false;
};

}  // namespace kld2kml
