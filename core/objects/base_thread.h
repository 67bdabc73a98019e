// base_thread.h: BaseThread, one worker thread that runs a single job with a start, pause,
// resume and stop handshake.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace zolvin {

// States of a BaseThread.
enum class ThreadState : int {
    created = 0,  // made, not started
    running = 1,  // started, or left a pause
    paused = 2,   // waiting at a check point
    finished = 3, // the job returned, no stop requested
    stopped = 4,  // the job returned after a stop request
};

// One operating-system thread that runs a single job (`run`, supplied by a
// subclass) and then ends. The owner starts it, may make it pause at its next
// check point, resume it, and ask it to stop; the job calls `checkPoint`
// between steps and returns soon after it answers true. The owner's thread and
// the worker share the object: the state and the request flags are atomic
// words, and the waits go through two auto-reset events ("paused" and
// "resume") and the end of the thread. The operations of the owner (start,
// pause, resume, stop, join) are called from one thread at a time.
//
// The owner stops or joins the thread before destroying the object, and a
// subclass calls `stop` in its own destructor, since after it its `run` and
// its members are gone while a worker could still be using them. The base
// destructor stops and waits for an unfinished thread as well, which covers
// a job that only uses what the base keeps. A subclass may destroy
// itself on the worker thread at the end of `threadMain`; the thread is then
// let go without waiting. Such a thread is started without pausing and is not
// paused, stopped or joined afterwards: the object may be gone at any moment,
// so an owner that must wait for it keeps the object alive instead.
class BaseThread {
public:
    // A thread made but not started; state and flags 0. The priority is kept
    // for the owner (the graph paint thread passes -1, one step below
    // normal); the standard threads used here run at the default priority.
    explicit BaseThread(int priority = 0);
    virtual ~BaseThread();
    BaseThread(const BaseThread &) = delete;
    BaseThread &operator=(const BaseThread &) = delete;

    // The job, run once on the worker thread; answers the job's result.
    virtual int run() = 0;
    // The body of the worker thread: runs the job, then enters state 4 when
    // a stop was requested, else 3, wakes an owner waiting for a pause (the
    // job may end without reaching another check point), and answers the
    // job's result. A subclass may extend it, and may destroy itself after
    // the default body; nothing touches the object after this returns.
    virtual int threadMain();

    // Starts a created thread (state 0; any other state does nothing). With
    // pauseAtFirstCheckPoint the call returns only once the job has reached
    // its first check point and waits there (or has ended without one).
    // When no thread can be made: error 500 pending, state stays 0.
    void start(bool pauseAtFirstCheckPoint);
    // In state 1: asks for a pause and waits until the job waits at its next
    // check point (or has ended). Any other state does nothing.
    void pause();
    // In state 2: lets the paused job continue (state 1). Else nothing.
    void resume();
    // Asks the job to stop and waits for the thread to end: a thread never
    // started is started with the stop already requested, so its first check
    // point answers true; a paused one is resumed. On a finished thread
    // (state 3 or 4) nothing is done.
    void stop();
    // Waits for the thread to end; at once when it has ended or was never
    // started (a thread never started has nothing to wait for). Nothing when
    // called on the worker thread itself.
    void join();

    // On the worker thread, between steps of the job: when a pause was
    // requested, waits in state 2 until resumed or asked to stop. Answers
    // whether a stop has been requested.
    bool checkPoint();

    ThreadState state() const { return state_.load(); }
    int priority() const { return priority_; }
    // The worker's id; a default id before the thread was started.
    std::thread::id threadId() const;

private:
    // A flag that wakes one waiter and resets itself when it does; made
    // unsignalled.
    class AutoResetEvent {
    public:
        void signal();
        void wait();

    private:
        std::mutex mutex_;
        std::condition_variable wake_;
        bool signalled_ = false; // guarded by mutex_
    };

    // Joins the worker unless it is the calling thread or was never made.
    // The lock is not held while joining, so a worker that destroys itself
    // never waits for its owner.
    void joinWorker();

    int priority_;                   // as given to the constructor
    std::thread thread_;             // the worker; not joinable before start
    std::thread::id workerId_;       // the worker's id once started
    mutable std::mutex threadMutex_; // guards thread_ and workerId_
    AutoResetEvent pausedEvent_;     // the worker has paused (or ended)
    AutoResetEvent resumeEvent_;     // the owner lets a paused worker go on
    std::atomic<ThreadState> state_{ThreadState::created};
    std::atomic<bool> pauseRequested_{false}; // set by the owner, cleared at the check point
    std::atomic<bool> stopRequested_{false};  // set by the owner, never cleared
};

} // namespace zolvin
