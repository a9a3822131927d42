/*
 * Runs posted tasks one at a time, in order, on a single thread. post() queues and returns, while
 * call() also waits for its task, so a task must not use call() itself. guard_ covers the queue
 * and the ending flag.
 */
#include "RunThread.h"

namespace quarnel {

RunThread& RunThread::instance()
{
    // Process-wide on purpose: the client libraries and the embedded
    // engines allow no second thread (see the header).
    static RunThread thread;
    return thread;
}

RunThread::RunThread() : thread_([this] { work(); }) {}

RunThread::~RunThread()
{
    {
        const std::lock_guard lock(guard_);
        ending_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void RunThread::post(std::function<void()> task)
{
    {
        const std::lock_guard lock(guard_);
        tasks_.push_back(std::move(task));
    }
    wake_.notify_one();
}

void RunThread::call(const std::function<void()>& task)
{
    std::mutex doneGuard;
    std::condition_variable doneWake;
    bool done = false;
    post([&] {
        task();
        // Held across the notify, so the caller cannot wake, return and destroy these locals while
        // notify_one() still uses them.
        const std::lock_guard lock(doneGuard);
        done = true;
        doneWake.notify_one();
    });
    std::unique_lock lock(doneGuard);
    doneWake.wait(lock, [&] { return done; });
}

void RunThread::work()
{
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(guard_);
            wake_.wait(lock, [this] { return ending_ || !tasks_.empty(); });
            // Ending counts only once the queue is empty: tasks already posted still run before
            // the destructor's join returns.
            if (tasks_.empty())
                return;
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        task();
    }
}

}  // namespace quarnel
