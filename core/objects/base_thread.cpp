// base_thread.cpp: the worker thread and its start, pause, resume and stop handshake.
#include "core/objects/base_thread.h"

#include "core/text/error_state.h"

#include <system_error>

namespace zolvin {

void BaseThread::AutoResetEvent::signal()
{
    // Notified under the lock, so a waiter that wakes and goes on to free
    // the object never meets a signal still in progress.
    std::lock_guard<std::mutex> lock(mutex_);
    signalled_ = true;
    wake_.notify_one();
}

void BaseThread::AutoResetEvent::wait()
{
    std::unique_lock<std::mutex> lock(mutex_);
    wake_.wait(lock, [this] { return signalled_; });
    signalled_ = false;
}

BaseThread::BaseThread(int priority) : priority_(priority) {}

BaseThread::~BaseThread()
{
    {
        std::lock_guard<std::mutex> lock(threadMutex_);
        if (!thread_.joinable())
            return;
        // Destroyed by its own job at the end of threadMain: nobody is left
        // to join it, and the thread touches the object no more.
        if (thread_.get_id() == std::this_thread::get_id()) {
            thread_.detach();
            return;
        }
    }
    // A worker still running would use a freed object: stop it and wait.
    stop();
    joinWorker();
}

int BaseThread::threadMain()
{
    const int result = run();
    state_.store(stopRequested_.load() ? ThreadState::stopped : ThreadState::finished);
    // An owner waiting in start or pause for a check point the job never
    // reached is released by the end of the job.
    pausedEvent_.signal();
    return result;
}

void BaseThread::start(bool pauseAtFirstCheckPoint)
{
    if (state_.load() != ThreadState::created)
        return;
    if (pauseAtFirstCheckPoint)
        pauseRequested_.store(true);
    // Running before the worker exists, so its final state is never overwritten.
    state_.store(ThreadState::running);
    {
        std::lock_guard<std::mutex> lock(threadMutex_);
        try {
            thread_ = std::thread([this] { threadMain(); });
            workerId_ = thread_.get_id();
        } catch (const std::system_error &) {
            state_.store(ThreadState::created);
            pauseRequested_.store(false);
            setErrorWithCStrings(errInternal, nullptr, "no worker thread could be made");
            return;
        }
    }
    if (pauseAtFirstCheckPoint)
        pausedEvent_.wait();
}

void BaseThread::pause()
{
    if (state_.load() != ThreadState::running)
        return;
    pauseRequested_.store(true);
    pausedEvent_.wait();
}

void BaseThread::resume()
{
    if (state_.load() != ThreadState::paused)
        return;
    // Running from here on, so a second resume cannot leave a stray signal
    // behind and a pause asked for at once is not lost.
    state_.store(ThreadState::running);
    resumeEvent_.signal();
}

void BaseThread::stop()
{
    switch (state_.load()) {
    case ThreadState::created:
        stopRequested_.store(true);
        start(false);
        break;
    case ThreadState::running:
        stopRequested_.store(true);
        break;
    case ThreadState::paused:
        stopRequested_.store(true);
        resumeEvent_.signal();
        break;
    case ThreadState::finished:
    case ThreadState::stopped:
        return;
    }
    joinWorker();
}

void BaseThread::join()
{
    joinWorker();
}

bool BaseThread::checkPoint()
{
    if (pauseRequested_.exchange(false)) {
        state_.store(ThreadState::paused);
        pausedEvent_.signal();
        resumeEvent_.wait();
        state_.store(ThreadState::running);
    }
    return stopRequested_.load();
}

std::thread::id BaseThread::threadId() const
{
    std::lock_guard<std::mutex> lock(threadMutex_);
    return workerId_;
}

void BaseThread::joinWorker()
{
    std::thread worker;
    {
        std::lock_guard<std::mutex> lock(threadMutex_);
        if (!thread_.joinable() || thread_.get_id() == std::this_thread::get_id())
            return;
        worker = std::move(thread_);
    }
    worker.join();
}

} // namespace zolvin
