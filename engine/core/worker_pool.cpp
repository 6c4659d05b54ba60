#include "engine/core/worker_pool.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <system_error>

namespace engine {

// One ParallelFor call. It lives on its caller's stack: the caller returns only when every
// chunk has run and no worker still holds the job (`attached`), so no worker touches it after.
struct WorkerPool::Job {
    Job(RangeFn f, void* c, size_t n, size_t g)
        : fn(f), context(c), count(n), grain(g), chunks((n + g - 1) / g) {}
    RangeFn fn;
    void* context;
    size_t count;
    size_t grain;
    size_t chunks;
    std::atomic<size_t> next{0};  // the next chunk to hand out
    std::atomic<size_t> done{0};  // chunks run (or skipped after a failure)
    std::atomic<bool> failed{false};
    std::exception_ptr failure;  // written once, by the thread that set `failed`
    unsigned attached = 0;       // workers inside runChunks, counted under lock_
};

WorkerPool::WorkerPool(unsigned workers) {
    threads_.reserve(workers);
    for (unsigned i = 0; i < workers; ++i) {
        try {
            threads_.emplace_back([this] { workerLoop(); });
        } catch (const std::system_error&) {
            break;  // fewer threads: the callers do the rest
        }
    }
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        stopping_ = true;
    }
    workAvailable_.notify_all();
    for (std::thread& t : threads_) t.join();
}

WorkerPool& WorkerPool::Shared() {
    static WorkerPool pool(std::max(1u, std::thread::hardware_concurrency()) - 1);
    return pool;
}

void WorkerPool::runChunks(Job& job) {
    for (size_t c = job.next.fetch_add(1); c < job.chunks; c = job.next.fetch_add(1)) {
        if (!job.failed.load(std::memory_order_relaxed)) {
            const size_t begin = c * job.grain;
            const size_t end = std::min(job.count, begin + job.grain);
            try {
                job.fn(job.context, begin, end);
            } catch (...) {  // an exception must not leave a worker thread
                if (!job.failed.exchange(true)) job.failure = std::current_exception();
            }
        }
        job.done.fetch_add(1);
    }
}

void WorkerPool::dropIfExhausted(Job* job) {
    if (job->next.load() < job->chunks) return;
    const auto it = std::find(jobs_.begin(), jobs_.end(), job);
    if (it != jobs_.end()) jobs_.erase(it);
}

void WorkerPool::workerLoop() {
    std::unique_lock<std::mutex> guard(lock_);
    for (;;) {
        workAvailable_.wait(guard, [this] { return stopping_ || !jobs_.empty(); });
        if (jobs_.empty()) return;  // stopping, with nothing left to help with
        Job* job = jobs_.front();
        ++job->attached;
        guard.unlock();
        runChunks(*job);
        guard.lock();
        dropIfExhausted(job);
        if (--job->attached == 0 && job->done.load() == job->chunks) jobFinished_.notify_all();
    }
}

void WorkerPool::run(size_t count, size_t grain, RangeFn fn, void* context) {
    if (count == 0) return;
    grain = std::max<size_t>(grain, 1);
    Job job(fn, context, count, grain);
    if (threads_.empty() || job.chunks == 1) {
        runChunks(job);
    } else {
        {
            std::lock_guard<std::mutex> guard(lock_);
            jobs_.push_back(&job);
        }
        // The caller takes chunks too, so one fewer worker is needed than there are chunks.
        if (job.chunks - 1 >= threads_.size())
            workAvailable_.notify_all();
        else
            for (size_t i = 1; i < job.chunks; ++i) workAvailable_.notify_one();
        runChunks(job);
        std::unique_lock<std::mutex> guard(lock_);
        dropIfExhausted(&job);
        jobFinished_.wait(guard,
                          [&] { return job.attached == 0 && job.done.load() == job.chunks; });
    }
    if (job.failure) std::rethrow_exception(job.failure);
}

}  // namespace engine
