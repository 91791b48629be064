#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// A thread of the platform's own that runs jobs one at a time, in the order
// they were posted: opening devices and shutting closed ones down, which
// can take a soundfont's load or a JACK connection's wait.
class OpeningThread {
public:
    // `first` runs on the thread before any job.
    explicit OpeningThread(std::function<void()> first);
    // Waits for the job in progress; jobs not yet started are dropped.
    ~OpeningThread();
    // As the destructor, and runs `last` on the thread before it ends: what
    // the thread opened is shut down there too.
    void Finish(std::function<void()> last);
    OpeningThread(const OpeningThread&) = delete;
    OpeningThread& operator=(const OpeningThread&) = delete;

    void Post(std::function<void()> job);

private:
    void Run(const std::function<void()>& first);

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> jobs;
    bool stopping = false;
    std::function<void()> lastJob;
    std::thread thread;
};
