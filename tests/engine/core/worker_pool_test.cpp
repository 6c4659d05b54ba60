/*
 * Exercises a pool whose ParallelFor splits the indices from 0 up to count into half-open ranges
 * and returns once they have run. The tests cover odd shapes of loop, loops started from inside
 * loops, loops from two threads at once, and exceptions. Loops that might hang run in std::async,
 * so that the test thread can wait for them with a time limit.
 */
#include "engine/core/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using engine::WorkerPool;

// A hang is the failure these tests look for; waiting this long means the loop never returns.
constexpr auto kHang = std::chrono::seconds(60);

struct CoverCase {
    unsigned workers;
    size_t count;
    size_t grain;
};

class WorkerPoolCover : public testing::TestWithParam<CoverCase> {};

TEST_P(WorkerPoolCover, EveryIndexRunsOnceInRangesOfAtMostGrain) {
    const CoverCase c = GetParam();
    WorkerPool pool(c.workers);
    std::vector<std::atomic<int>> hits(c.count);
    std::atomic<bool> tooLong{false};
    for (int round = 0; round < 3; ++round) {  // the same threads serve loop after loop
        pool.ParallelFor(c.count, c.grain, [&](size_t begin, size_t end) {
            // An empty range counts as a failure as well, and a grain of 0 is held to the same
            // limit as a grain of 1.
            if (end <= begin || end - begin > std::max<size_t>(c.grain, 1)) tooLong = true;
            for (size_t i = begin; i < end; ++i) hits[i].fetch_add(1);
        });
    }
    EXPECT_FALSE(tooLong);
    // Three rounds, so exactly three hits: fewer means a skipped index, more means overlapping
    // ranges.
    for (size_t i = 0; i < c.count; ++i) ASSERT_EQ(hits[i].load(), 3) << "index " << i;
}

INSTANTIATE_TEST_SUITE_P(Shapes, WorkerPoolCover,
                         testing::Values(CoverCase{0, 100, 7}, CoverCase{3, 0, 4},
                                         CoverCase{3, 1, 1}, CoverCase{3, 1000, 1},
                                         CoverCase{3, 1000, 0}, CoverCase{3, 10, 64},
                                         CoverCase{8, 4097, 16}),
                         [](const testing::TestParamInfo<CoverCase>& info) {
                             // GoogleTest wants test names made of letters, digits and
                             // underscores; CoverCase{3, 10, 64} becomes 3Workers10IndicesGrain64.
                             return std::to_string(info.param.workers) + "Workers" +
                                    std::to_string(info.param.count) + "Indices" + "Grain" +
                                    std::to_string(info.param.grain);
                         });

TEST(WorkerPool, NestedLoopsFinishOnAnyPoolSize) {
    for (unsigned workers : {0u, 1u, 2u, 5u}) {
        WorkerPool pool(workers);
        std::atomic<long> sum{0};
        auto done = std::async(std::launch::async, [&] {
            // With a grain of 1 a range holds one index, so outer, the start of the range, is the
            // index itself.
            pool.ParallelFor(16, 1, [&](size_t outer, size_t) {
                pool.ParallelFor(50, 3, [&](size_t begin, size_t end) {
                    for (size_t i = begin; i < end; ++i)
                        sum.fetch_add(static_cast<long>(outer * 100 + i));
                });
            });
        });
        ASSERT_EQ(done.wait_for(kHang), std::future_status::ready) << workers << " workers";
        // get() also rethrows whatever the loops threw.
        done.get();
        // sum over outer < 16, i < 50 of outer * 100 + i
        EXPECT_EQ(sum.load(), 50L * 100 * (15 * 16 / 2) + 16L * (49 * 50 / 2)) << workers;
    }
}

TEST(WorkerPool, ALoopWaitsOnlyForItsOwnRanges) {
    WorkerPool pool(1);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> blocked{0};
    // Another thread's loop whose ranges stay busy (its caller and the one worker both stuck).
    auto other = std::async(std::launch::async, [&] {
        pool.ParallelFor(2, 1, [&](size_t, size_t) {
            ++blocked;
            released.wait();
        });
    });
    while (blocked.load() == 0) std::this_thread::yield();

    auto mine = std::async(std::launch::async, [&] {
        std::atomic<int> n{0};
        // The one worker may be stuck in the other loop, so the caller must be able to run the 100
        // ranges by itself.
        pool.ParallelFor(100, 1, [&](size_t, size_t) { ++n; });
        return n.load();
    });
    const bool returned = mine.wait_for(kHang) == std::future_status::ready;
    // Release before the assertion: a failed ASSERT leaves the function, and the futures from
    // std::async block in their destructors until their loops end.
    release.set_value();
    ASSERT_TRUE(returned) << "the loop waited for another loop's ranges";
    EXPECT_EQ(mine.get(), 100);
    ASSERT_EQ(other.wait_for(kHang), std::future_status::ready);
    other.get();
}

TEST(WorkerPool, AThrowingRangeIsRethrownAndThePoolKeepsWorking) {
    WorkerPool pool(3);
    EXPECT_THROW(pool.ParallelFor(64, 1,
                                  [](size_t begin, size_t) {
                                      if (begin == 17) throw std::runtime_error("range 17");
                                  }),
                 std::runtime_error);
    // The second loop has to reach all 64 ranges, so nothing of the failed one may linger.
    std::atomic<int> n{0};
    pool.ParallelFor(64, 1, [&](size_t, size_t) { ++n; });
    EXPECT_EQ(n.load(), 64);
}

TEST(WorkerPool, SharedPoolIsSizedToTheMachine) {
    WorkerPool& pool = WorkerPool::Shared();
    EXPECT_EQ(&pool, &WorkerPool::Shared());
    // hardware_concurrency may return 0 when the number is unknown, hence the floor of 1.
    EXPECT_EQ(pool.concurrency(), std::max(1u, std::thread::hardware_concurrency()));
}

}  // namespace
