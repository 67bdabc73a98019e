// worker_pool_test.cpp: tests of the helper threads sharing a job's parts with its caller.
#include "core/objects/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace zolvin {
namespace {

// Runs a job of parts parts on the pool with at most limit participants and
// checks that every part ran once, on a participant below the limit, never two
// parts of one participant at once.
void expectEveryPartOnce(WorkerPool &pool, int parts, int limit)
{
    std::vector<std::atomic<int>> runs(static_cast<std::size_t>(parts));
    std::vector<std::atomic<int>> inside(static_cast<std::size_t>(pool.participants()));
    std::atomic<bool> overlapped{false};
    std::atomic<bool> outside{false};
    pool.run(parts, limit, [&](int index, int participant) {
        if (participant < 0 || participant >= limit) {
            outside = true;
            return;
        }
        if (inside[participant].fetch_add(1) != 0)
            overlapped = true;
        runs[index].fetch_add(1);
        volatile double sink = 0.0; // a little work, so that helpers get parts
        for (int k = 0; k < 2000; ++k)
            sink = sink + k;
        inside[participant].fetch_sub(1);
    });
    EXPECT_FALSE(outside);
    EXPECT_FALSE(overlapped);
    for (int index = 0; index < parts; ++index)
        EXPECT_EQ(runs[index].load(), 1) << "part " << index << " of " << parts;
}

TEST(WorkerPool, EveryPartRunsOnceWhateverTheHelperCount)
{
    for (int helpers : {0, 1, 3}) {
        WorkerPool pool(helpers);
        EXPECT_EQ(pool.participants(), helpers + 1);
        for (int parts : {0, 1, 2, 7, 500})
            for (int limit : {1, 2, helpers + 1})
                expectEveryPartOnce(pool, parts, limit);
    }
}

TEST(WorkerPool, HelpersTakePartsOfALongJob)
{
    WorkerPool pool(3);
    // Parts wait until a part has run on a helper (or a bound passes), so a
    // pool that left its helpers idle would show.
    std::atomic<bool> helped{false};
    pool.run(64, 4, [&](int, int participant) {
        if (participant != 0) {
            helped = true;
            return;
        }
        for (int spin = 0; spin < 200000 && !helped; ++spin)
            std::this_thread::yield();
    });
    EXPECT_TRUE(helped);
}

TEST(WorkerPool, AJobInsideAPartAndJobsFromTwoThreadsComplete)
{
    WorkerPool pool(3);
    // A part that asks for a job runs that job's parts itself.
    std::atomic<int> innerRuns{0};
    std::atomic<bool> innerElsewhere{false};
    pool.run(8, 4, [&](int, int) {
        pool.run(5, 4, [&](int, int participant) {
            if (participant != 0)
                innerElsewhere = true;
            innerRuns.fetch_add(1);
        });
    });
    EXPECT_EQ(innerRuns.load(), 40);
    EXPECT_FALSE(innerElsewhere);
    // Two threads asking at once: each job completes, none is lost.
    std::atomic<int> total{0};
    auto ask = [&] {
        for (int job = 0; job < 200; ++job)
            pool.run(16, 4, [&](int, int) { total.fetch_add(1); });
    };
    std::thread other(ask);
    ask();
    other.join();
    EXPECT_EQ(total.load(), 2 * 200 * 16);
}

TEST(WorkerPool, TheProgramsPoolFollowsTheUsableProcessors)
{
    WorkerPool &pool = WorkerPool::shared();
    EXPECT_EQ(&pool, &WorkerPool::shared());
    EXPECT_GE(pool.participants(), 1);
    EXPECT_LE(pool.participants(), WorkerPool::maxParticipants);
    expectEveryPartOnce(pool, 33, pool.participants());
}

} // namespace
} // namespace zolvin
