#pragma once

// A test that holds a lock and waits for the run to give up on it must not hang when the run's
// limit is missing: past a generous deadline the lock is let go, so the run ends, and the test
// fails on passed() instead of waiting for ever.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace qb::test {

class LockDeadline {
public:
    // `release` lets go of the lock the test holds; it runs on the watching thread, while the test's
    // own thread may be waiting inside a statement of another connection.
    LockDeadline(std::chrono::seconds deadline, std::function<void()> release)
        : release_(std::move(release))
        , watcher_([this, deadline] { watch(deadline); })
    {
    }

    ~LockDeadline() { stop(); }

    LockDeadline(const LockDeadline&) = delete;
    LockDeadline& operator=(const LockDeadline&) = delete;

    // Ends the watch; after it the lock is the test's again to let go.
    void stop()
    {
        {
            const std::lock_guard<std::mutex> hold(mutex_);
            stopped_ = true;
        }
        woken_.notify_all();
        if (watcher_.joinable())
            watcher_.join();
    }

    // The deadline passed and the lock was let go by force: the run had no limit of its own.
    bool passed()
    {
        const std::lock_guard<std::mutex> hold(mutex_);
        return passed_;
    }

private:
    void watch(std::chrono::seconds deadline)
    {
        std::unique_lock<std::mutex> hold(mutex_);
        if (woken_.wait_for(hold, deadline, [this] { return stopped_; }))
            return;
        passed_ = true;
        hold.unlock();
        release_();
    }

    std::function<void()> release_;
    std::mutex mutex_;
    std::condition_variable woken_;
    bool stopped_ = false;
    bool passed_ = false;
    std::thread watcher_; // last: it starts once the rest is made
};

} // namespace qb::test
