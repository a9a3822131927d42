// The one thread on which the window's runs reach the database. The
// embedded MariaDB engine belongs to the thread that started it and must be
// driven from that thread ever after, and the client libraries are loaded
// once per process (see gamedb/ClientLibraries.h): so there is one such
// thread for the whole process, however many windows come and go. It starts
// on first use and ends when the program does. Not a run: it only carries
// the tasks the window posts (WindowRunView is what a run sees).
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

namespace quarnel {

class DatabaseThread {
public:
    static DatabaseThread& instance();

    DatabaseThread(const DatabaseThread&) = delete;
    DatabaseThread& operator=(const DatabaseThread&) = delete;

    // Queues `task`; it runs after every task queued before it. It must not
    // throw: it hands its errors back itself.
    void post(std::function<void()> task);

    // Queues `task` like post; the future is ready once it has run and
    // holds what it threw, if anything.
    std::future<void> submit(std::function<void()> task);

    // Runs `task` on the thread and returns when it has run; what it threw
    // is thrown here. REQUIRES: not called on the thread itself.
    void call(std::function<void()> task);

private:
    DatabaseThread();
    ~DatabaseThread();
    void work();

    std::mutex guard_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;
    bool ending_ = false;
    std::thread thread_;
};

}  // namespace quarnel
