#include "DatabaseThread.h"

namespace quarnel {

DatabaseThread& DatabaseThread::instance()
{
    // Process-wide on purpose: the client libraries and the embedded
    // engines allow no second thread (see the header).
    static DatabaseThread thread;
    return thread;
}

DatabaseThread::DatabaseThread() : thread_([this] { work(); }) {}

DatabaseThread::~DatabaseThread()
{
    {
        const std::lock_guard lock(guard_);
        ending_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void DatabaseThread::post(std::function<void()> task)
{
    {
        const std::lock_guard lock(guard_);
        tasks_.push_back(std::move(task));
    }
    wake_.notify_one();
}

void DatabaseThread::call(const std::function<void()>& task)
{
    std::mutex doneGuard;
    std::condition_variable doneWake;
    bool done = false;
    post([&] {
        task();
        const std::lock_guard lock(doneGuard);
        done = true;
        doneWake.notify_one();
    });
    std::unique_lock lock(doneGuard);
    doneWake.wait(lock, [&] { return done; });
}

void DatabaseThread::work()
{
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(guard_);
            wake_.wait(lock, [this] { return ending_ || !tasks_.empty(); });
            if (tasks_.empty())
                return;
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        task();
    }
}

}  // namespace quarnel
