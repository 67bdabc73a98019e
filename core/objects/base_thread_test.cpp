// base_thread_test.cpp: tests of the worker thread's start, pause, resume and stop handshake.
// Every wait here is part of the handshake itself or bounded; no test sleeps to synchronise.
#include "core/objects/base_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>

namespace zolvin {
namespace {

// A job of `steps` steps with a check point after each (0 steps: no check point
// at all); it counts the steps begun and returns early when asked to stop. With
// steps < 0 it runs until stopped.
class CountingThread : public BaseThread {
public:
    explicit CountingThread(int steps) : BaseThread(-1), steps_(steps) {}
    ~CountingThread() override { stop(); }

    int run() override
    {
        for (int step = 0; steps_ < 0 || step < steps_; ++step) {
            begun.fetch_add(1);
            if (checkPoint()) {
                sawStop.store(true);
                return 2;
            }
        }
        return 1;
    }

    std::atomic<int> begun{0};
    std::atomic<bool> sawStop{false};

private:
    const int steps_;
};

TEST(BaseThread, StartWithPauseReturnsAtTheFirstCheckPoint)
{
    CountingThread thread(3);
    EXPECT_EQ(thread.state(), ThreadState::created);
    EXPECT_EQ(thread.priority(), -1);
    thread.start(true);
    // The worker waits inside its first check point: one step begun, no more.
    EXPECT_EQ(thread.state(), ThreadState::paused);
    EXPECT_EQ(thread.begun.load(), 1);
    EXPECT_NE(thread.threadId(), std::thread::id());
    EXPECT_EQ(thread.begun.load(), 1);
    thread.resume();
    thread.join();
    EXPECT_EQ(thread.state(), ThreadState::finished);
    EXPECT_EQ(thread.begun.load(), 3);
    EXPECT_FALSE(thread.sawStop.load());
}

TEST(BaseThread, PauseHoldsTheJobAndResumeLetsItGoOn)
{
    CountingThread thread(-1);
    thread.start(false);
    for (int round = 0; round < 20; ++round) {
        thread.pause();
        ASSERT_EQ(thread.state(), ThreadState::paused);
        const int held = thread.begun.load();
        // Paused inside a check point: the count cannot move until resumed.
        EXPECT_EQ(thread.begun.load(), held);
        // Pausing a paused thread does nothing (it does not wait).
        thread.pause();
        EXPECT_EQ(thread.begun.load(), held);
        thread.resume();
        // A second resume finds the thread running and leaves no stray
        // signal: the next pause still holds the job.
        thread.resume();
    }
    thread.stop();
    EXPECT_EQ(thread.state(), ThreadState::stopped);
    EXPECT_TRUE(thread.sawStop.load());
}

TEST(BaseThread, StopBeforeStartRunsTheJobWithTheStopRequested)
{
    CountingThread thread(5);
    thread.stop();
    EXPECT_EQ(thread.state(), ThreadState::stopped);
    EXPECT_EQ(thread.begun.load(), 1); // the first check point answered true
    EXPECT_TRUE(thread.sawStop.load());
}

TEST(BaseThread, StopOfAPausedThreadResumesAndEndsIt)
{
    CountingThread thread(5);
    thread.start(true);
    thread.stop();
    EXPECT_EQ(thread.state(), ThreadState::stopped);
    EXPECT_EQ(thread.begun.load(), 1);
    EXPECT_TRUE(thread.sawStop.load());
}

TEST(BaseThread, StopJoinAndStartOnAFinishedThreadDoNothing)
{
    CountingThread thread(2);
    thread.start(false);
    thread.join();
    EXPECT_EQ(thread.state(), ThreadState::finished);
    thread.join();
    thread.stop();
    thread.start(true); // a finished thread is not started again
    thread.pause();
    thread.resume();
    EXPECT_EQ(thread.state(), ThreadState::finished);
    EXPECT_EQ(thread.begun.load(), 2);
}

TEST(BaseThread, JoinOfAThreadNeverStartedReturns)
{
    CountingThread thread(2);
    thread.join();
    EXPECT_EQ(thread.state(), ThreadState::created);
    EXPECT_EQ(thread.begun.load(), 0);
}

// A job that ends before any check point still releases an owner waiting for
// the first one, rather than leaving it waiting for ever.
TEST(BaseThread, StartWithPauseReturnsWhenTheJobEndsWithoutCheckPoint)
{
    CountingThread thread(0);
    thread.start(true);
    thread.join();
    EXPECT_EQ(thread.state(), ThreadState::finished);
    EXPECT_EQ(thread.begun.load(), 0);
}

// A subclass stops its thread in its own destructor, so a thread destroyed
// while its job runs or waits at a check point ends before its members go.
TEST(BaseThread, DestroyingARunningOrPausedThreadStopsIt)
{
    for (int round = 0; round < 20; ++round) {
        auto *thread = new CountingThread(-1);
        thread->start(round % 2 == 0); // paused or running when destroyed
        delete thread;
    }
}

// A thread that destroys itself at the end of its body is let go: the
// destructor runs on the worker and nothing waits for it.
TEST(BaseThread, SelfDestroyingThreadEndsOnItsOwn)
{
    class SelfDestroying : public BaseThread {
    public:
        explicit SelfDestroying(std::shared_ptr<std::promise<ThreadState>> gone)
            : gone_(std::move(gone))
        {
        }
        ~SelfDestroying() override { gone_->set_value(state()); }
        int run() override { return checkPoint() ? 2 : 1; }
        int threadMain() override
        {
            const int result = BaseThread::threadMain();
            delete this;
            return result;
        }

    private:
        std::shared_ptr<std::promise<ThreadState>> gone_; // shared: the worker may outlive the test
    };
    auto gone = std::make_shared<std::promise<ThreadState>>();
    std::future<ThreadState> goneState = gone->get_future();
    (new SelfDestroying(gone))->start(false);
    // A bounded wait for the job's own signal, not a sleep.
    ASSERT_EQ(goneState.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(goneState.get(), ThreadState::finished);
}

} // namespace
} // namespace zolvin
