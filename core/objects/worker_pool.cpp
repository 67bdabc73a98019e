// worker_pool.cpp: the helper threads of WorkerPool, their wait between jobs and the sharing of a
// job's parts.
#include "core/objects/worker_pool.h"

#include <algorithm>
#include <system_error>

#if defined(__linux__)
#include <sched.h>
#endif

namespace zolvin {

namespace {

// Processors the program may run on: its affinity where the system tells it
// (a program started under taskset sees its own set), else all of them.
int usableProcessors()
{
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0)
            return count;
    }
#endif
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

} // namespace

WorkerPool &WorkerPool::shared()
{
    static WorkerPool pool(std::min(usableProcessors(), maxParticipants) - 1);
    return pool;
}

WorkerPool::WorkerPool(int helpers)
{
    helpers_.reserve(static_cast<std::size_t>(std::max(helpers, 0)));
    for (int k = 0; k < helpers; ++k) {
        try {
            helpers_.emplace_back([this, k] { helperMain(k + 1); });
        } catch (const std::system_error &) {
            break; // fewer helpers: the caller takes their parts
        }
    }
}

WorkerPool::~WorkerPool()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread &helper : helpers_)
        helper.join();
}

void WorkerPool::work(Job &job, int participant)
{
    for (int index = job.next.fetch_add(1); index < job.parts; index = job.next.fetch_add(1))
        job.call(job.routine, index, participant);
}

void WorkerPool::helperMain(int participant)
{
    std::uint64_t seen = 0;
    for (;;) {
        Job *job = nullptr;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || jobNumber_ != seen; });
            if (stopping_)
                return;
            seen = jobNumber_;
            job = job_;
            if (!job || participant >= job->limit)
                continue; // the job ended before this helper woke, or wants fewer
            ++busyHelpers_;
        }
        work(*job, participant);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            --busyHelpers_;
        }
        idle_.notify_all();
    }
}

void WorkerPool::runParts(int parts, int limit, PartRoutine call, void *routine)
{
    Job job;
    job.call = call;
    job.routine = routine;
    job.parts = parts;
    job.limit = std::max(limit, 1);
    std::unique_lock<std::mutex> running(jobMutex_, std::try_to_lock);
    if (!running.owns_lock() || helpers_.empty() || parts <= 1 || job.limit == 1) {
        work(job, 0);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        job_ = &job;
        ++jobNumber_;
    }
    wake_.notify_all();
    work(job, 0);
    // Every part is claimed now; helpers that claimed one are still at it.
    std::unique_lock<std::mutex> lock(mutex_);
    job_ = nullptr;
    idle_.wait(lock, [&] { return busyHelpers_ == 0; });
}

} // namespace zolvin
