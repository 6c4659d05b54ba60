#pragma once
// Routines: C++20 coroutines resumed by the frame loop, owned by the component that started them
// and destroyed with it. Starting one runs it at once up to its first wait.
//
//   wait                    resumes
//   co_await NextFrame{}    after the next frame's Update calls, before LateUpdate
//   co_await WaitSeconds{s} first frame (same phase) at which scaled time has advanced by s
//   co_await WaitSecondsRealtime{s}  same, unscaled time (the loop's real frame times)
//   co_await EndOfFrame{}   after this frame's drawing
//   co_await WaitUntil{f}   first frame (same phase as NextFrame) at which f() is true
//   co_await WaitWhile{f}   first frame at which f() is false
//   co_await routine        when the awaited routine (started at once) finishes
//   co_await pollable       any object with bool IsDone() const (web requests): like WaitUntil
//
// Write routines as member or free functions taking their inputs as parameters (they are copied
// into the frame). A capturing lambda is a trap: its captures live in the lambda object, which
// dies at the end of the statement that started the routine, before the routine resumes.
//
// Awaiters have user-declared constructors on purpose: g++ 12 miscompiles co_await of a
// brace-initialised aggregate temporary holding non-trivial members.
#include <coroutine>
#include <functional>
#include <memory>
#include <utility>

namespace engine {

struct NextFrame {
    NextFrame() = default;
};
struct EndOfFrame {
    EndOfFrame() = default;
};
struct WaitSeconds {
    explicit WaitSeconds(double s) : seconds(s) {}
    double seconds;
};
struct WaitSecondsRealtime {
    explicit WaitSecondsRealtime(double s) : seconds(s) {}
    double seconds;
};
struct WaitUntil {
    explicit WaitUntil(std::function<bool()> p) : pred(std::move(p)) {}
    std::function<bool()> pred;
};
struct WaitWhile {
    explicit WaitWhile(std::function<bool()> p) : pred(std::move(p)) {}
    std::function<bool()> pred;
};

template <class T>
concept Pollable = requires(const T& t) {
    { t.IsDone() } -> std::convertible_to<bool>;
};

namespace internal {
struct RoutineFrame;  // scheduler bookkeeping, defined in routine.cpp
}

// The coroutine return type. A Routine that is never started (or co_awaited) is destroyed
// without running.
class Routine {
  public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

    bool valid() const { return static_cast<bool>(h_); }
    Handle release() { return std::exchange(h_, {}); }

    // co_await of a child routine: it runs at once; the parent resumes when it finishes.
    // The awaiter lives in the parent's frame for as long as the child runs, so it owns the
    // child: destroying a suspended parent destroys the whole chain below it.
    struct ChildAwaiter {
        explicit ChildAwaiter(Handle h) : child(h) {}
        ChildAwaiter(ChildAwaiter&& o) noexcept : child(std::exchange(o.child, {})) {}
        ChildAwaiter(const ChildAwaiter&) = delete;
        ChildAwaiter& operator=(const ChildAwaiter&) = delete;
        ChildAwaiter& operator=(ChildAwaiter&&) = delete;
        ~ChildAwaiter();
        Handle child;
        bool await_ready() const noexcept;
        std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> parent) noexcept;
        void await_resume() const noexcept {}
    };

    struct promise_type {
        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() const noexcept { return false; }
            std::coroutine_handle<> await_suspend(Handle h) noexcept;
            void await_resume() const noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();

        // Each wait records what the routine waits for in the scheduler, then suspends.
        std::suspend_always await_transform(NextFrame);
        std::suspend_always await_transform(EndOfFrame);
        std::suspend_always await_transform(WaitSeconds w);
        std::suspend_always await_transform(WaitSecondsRealtime w);
        std::suspend_always await_transform(WaitUntil w);
        std::suspend_always await_transform(WaitWhile w);
        ChildAwaiter await_transform(Routine&& child);
        template <Pollable P>
        std::suspend_always await_transform(const P& p) {
            return await_transform(WaitUntil([&p] { return p.IsDone(); }));
        }
        template <Pollable P>
        std::suspend_always await_transform(const std::shared_ptr<P>& p) {
            return await_transform(WaitUntil([p] { return p->IsDone(); }));
        }

        Handle parent;                            // set when this routine is co_awaited
        internal::RoutineFrame* frame = nullptr;  // scheduler entry of the top-level routine
        bool finished = false;
        bool failed = false;  // ended by an exception: the whole chain ends with it
    };

  private:
    Handle h_;
};

// What StartCoroutine returns: a weak view of a running routine. Stopping it (or destroying its
// owner) destroys the coroutine frames; it never resumes afterwards.
class Coroutine {
  public:
    Coroutine() = default;
    explicit Coroutine(std::weak_ptr<internal::RoutineFrame> f) : frame_(std::move(f)) {}
    bool running() const;
    void Stop();
    // A pollable, so another routine can co_await a started routine.
    bool IsDone() const { return !running(); }

  private:
    std::weak_ptr<internal::RoutineFrame> frame_;
};

}  // namespace engine
