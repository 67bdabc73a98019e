// worker_pool.h: WorkerPool, a fixed set of helper threads, started once, that share the parts
// of one job at a time with the thread that asks for it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

namespace zolvin {

// Helper threads for work that splits into independent parts (the formula
// engine's long observation ranges). The threads are made when the pool is and
// wait between jobs; a job never starts a thread of its own.
//
// The thread that runs a job takes parts itself, and helpers that are idle join
// in: each participant claims the next unclaimed part until none is left, so a
// helper that wakes late (a busy machine) takes fewer parts or none, and the
// job still ends. Only the calling thread returns to its caller, so the
// busy-time pump and everything else that must stay on the program's thread
// stay there; the parts touch only what their routine gives them. A part must
// not throw.
//
// One job runs at a time: while one runs (another thread's, or a part that
// asks for a job itself), a second job runs every part on its own caller.
class WorkerPool {
public:
    // The program's pool, made on first use: one participant per processor
    // the program may run on (its affinity), at most maxParticipants.
    static WorkerPool &shared();
    static constexpr int maxParticipants = 8;

    // A pool with up to helpers threads beside the caller (fewer when the
    // system refuses a thread).
    explicit WorkerPool(int helpers);
    // Stops and joins the helpers; no job may be running.
    ~WorkerPool();
    WorkerPool(const WorkerPool &) = delete;
    WorkerPool &operator=(const WorkerPool &) = delete;

    // Threads that can share one job: the helpers and the caller.
    int participants() const { return static_cast<int>(helpers_.size()) + 1; }

    // Calls part(index, participant) once for every index 0 .. parts - 1 and
    // returns when every call has returned. At most limit threads take part
    // (the caller and the helpers numbered below limit); participant (0 ..
    // limit - 1, 0 the caller) names the thread that runs the call, so that a
    // routine may keep one set of buffers per participant: the calls of one
    // participant run one after the other.
    template <class Part> void run(int parts, int limit, Part &&part)
    {
        using Routine = std::remove_reference_t<Part>;
        runParts(
            parts, limit,
            [](void *routine, int index, int participant) {
                (*static_cast<Routine *>(routine))(index, participant);
            },
            const_cast<void *>(static_cast<const void *>(&part)));
    }

private:
    using PartRoutine = void (*)(void *routine, int index, int participant);

    // The job being shared; lives on the caller's stack while it runs.
    struct Job {
        PartRoutine call = nullptr;
        void *routine = nullptr;
        int parts = 0;
        int limit = 1;            // participants 0 .. limit - 1 take parts
        std::atomic<int> next{0}; // the next unclaimed part
    };

    void runParts(int parts, int limit, PartRoutine call, void *routine);
    // Claims and runs parts of the job until none is left.
    static void work(Job &job, int participant);
    void helperMain(int participant);

    std::mutex jobMutex_; // held by the caller of the running job
    std::mutex mutex_;    // guards the fields below
    std::condition_variable wake_;
    std::condition_variable idle_;
    Job *job_ = nullptr;          // the running job; null between jobs
    std::uint64_t jobNumber_ = 0; // counts the jobs offered to the helpers
    int busyHelpers_ = 0;         // helpers working on the running job
    bool stopping_ = false;
    std::vector<std::thread> helpers_;
};

} // namespace zolvin
