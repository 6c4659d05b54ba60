#pragma once
// A fixed set of threads, started once and kept for the life of the process, that run the
// ranges of data-parallel loops (cutting pieces, banded drawing).
//
// ParallelFor hands out the chunks of one loop; the calling thread works through them too and
// returns once every chunk of *its* loop has run, whatever else the workers are busy with. So:
//   caller            | what happens
//   main thread       | takes chunks of its own loop, then waits only for the chunks workers took
//   a chunk's body    | (nested loop) the same: its thread runs its chunks itself, so a loop never
//                     | waits on a worker that is waiting on it, and a pool of 0 workers still
//                     works
//   several threads   | each loop is queued; idle workers take the oldest loop with chunks left
// A chunk runs on exactly one thread, so a body that writes only its own indices gives the same
// result however the chunks are scheduled.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace engine {

class WorkerPool {
  public:
    // A pool of `workers` threads besides the callers; 0 runs every loop on its caller.
    explicit WorkerPool(unsigned workers);
    // Waits for the loops in flight, then stops the threads.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // The process's pool: one thread per hardware thread beside the caller, started on the
    // first call.
    static WorkerPool& Shared();

    // Threads that can work on one loop at once, the caller included.
    [[nodiscard]] unsigned concurrency() const noexcept {
        return static_cast<unsigned>(threads_.size()) + 1;
    }

    // Calls body(begin, end) for consecutive ranges of at most `grain` indices that together
    // cover [0, count) once each. Returns when all have run; the first exception a range threw
    // is rethrown here (ranges not yet started are then skipped).
    template <class Body>
    void ParallelFor(size_t count, size_t grain, Body&& body) {
        using Fn = std::remove_reference_t<Body>;
        run(
            count, grain,
            [](void* fn, size_t begin, size_t end) { (*static_cast<Fn*>(fn))(begin, end); },
            const_cast<void*>(static_cast<const void*>(&body)));
    }

  private:
    struct Job;
    using RangeFn = void (*)(void*, size_t, size_t);

    void run(size_t count, size_t grain, RangeFn fn, void* context);
    static void runChunks(Job& job);
    void workerLoop();
    void dropIfExhausted(Job* job);  // with lock_ held

    std::mutex lock_;
    std::condition_variable workAvailable_;
    std::condition_variable jobFinished_;
    std::deque<Job*> jobs_;  // loops with chunks not yet taken, oldest first
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace engine
