/*
 * Runs jobs one at a time on its own thread. Run calls `first`, then takes jobs from the queue
 * under the mutex until Finish sets `stopping`. Finish then drops the queued jobs and joins once
 * the current job and `lastJob` have run.
 */
#include "OpeningThread.h"

OpeningThread::OpeningThread(std::function<void()> first)
    : thread([this, first = std::move(first)] { Run(first); }) {}

OpeningThread::~OpeningThread() { Finish({}); }

void OpeningThread::Finish(std::function<void()> last) {
    // A second Finish, or the destructor after Finish, returns here because the thread was already
    // joined.
    if (!thread.joinable()) return;
    {
        std::lock_guard lock(mutex);
        stopping = true;
        jobs.clear();
        lastJob = std::move(last);
    }
    wake.notify_all();
    thread.join();
}

void OpeningThread::Post(std::function<void()> job) {
    {
        std::lock_guard lock(mutex);
        jobs.push_back(std::move(job));
    }
    wake.notify_all();
}

void OpeningThread::Run(const std::function<void()>& first) {
    if (first) first();
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex);
            wake.wait(lock, [&] { return stopping || !jobs.empty(); });
            if (stopping) break;
            job = std::move(jobs.front());
            jobs.pop_front();
        }
        // Runs outside the lock, so Post can queue more jobs meanwhile.
        job();
    }
    if (lastJob) lastJob();
}
