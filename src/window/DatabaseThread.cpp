#include "DatabaseThread.h"

#include <memory>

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

std::future<void> DatabaseThread::submit(std::function<void()> task)
{
    // A packaged task keeps what the task throws for the future: nothing
    // leaves the thread's loop, and the caller does not wait for ever.
    auto job = std::make_shared<std::packaged_task<void()>>(std::move(task));
    std::future<void> done = job->get_future();
    post([job] { (*job)(); });
    return done;
}

void DatabaseThread::call(std::function<void()> task)
{
    submit(std::move(task)).get();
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
