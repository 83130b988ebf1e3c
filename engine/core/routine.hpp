#pragma once
// Waiting routines: C++20 coroutines owned by a component and resumed by the world.
//
//   Routine Blink::flash() {
//       while (true) { light->setEnabled(!light->enabled()); co_await WaitSeconds{0.5f}; }
//   }
//   startRoutine(flash());
#include <coroutine>
#include <exception>
#include <functional>
#include <utility>

namespace hp {

class Routine {
  public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    // What a suspended routine waits for; the world checks it once per frame.
    struct Wait {
        enum class Kind { none, seconds, frame, until, child } kind = Kind::none;
        double seconds = 0;   // how long to wait (seconds)
        double until = 0;     // game time to resume at, set when the world arms the wait
        long long frame = 0;  // frame number to resume at, likewise
        bool armed = false;
        std::function<bool()> ready;  // until
        Handle child;                 // child
    };

    struct promise_type {
        Wait wait;
        std::exception_ptr error;
        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
        // co_await on another routine runs it to completion as a child.
        auto await_transform(Routine&& child);
        template <class A>
        A&& await_transform(A&& a) {
            return std::forward<A>(a);
        }
    };

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            reset();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    ~Routine() { reset(); }

    bool valid() const { return bool(h_); }
    bool done() const { return !h_ || h_.done(); }
    Handle handle() const { return h_; }
    Handle release() { return std::exchange(h_, {}); }
    void reset() {
        if (h_) h_.destroy();
        h_ = {};
    }

  private:
    Handle h_;
};

// Resumes after s seconds of scaled game time.
struct WaitSeconds {
    float seconds;
    bool await_ready() const noexcept { return seconds <= 0; }
    void await_suspend(Routine::Handle h) const {
        Routine::Wait w;
        w.kind = Routine::Wait::Kind::seconds;
        w.seconds = seconds;
        h.promise().wait = std::move(w);
    }
    void await_resume() const noexcept {}
};

// Resumes on the next frame.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const {
        Routine::Wait w;
        w.kind = Routine::Wait::Kind::frame;
        h.promise().wait = std::move(w);
    }
    void await_resume() const noexcept {}
};

// Resumes on the first frame the predicate holds (checked once per frame).
struct WaitUntil {
    std::function<bool()> ready;
    bool await_ready() const { return ready(); }
    void await_suspend(Routine::Handle h) const {
        Routine::Wait w;
        w.kind = Routine::Wait::Kind::until;
        w.ready = ready;
        h.promise().wait = std::move(w);
    }
    void await_resume() const noexcept {}
};

inline auto Routine::promise_type::await_transform(Routine&& child) {
    struct ChildAwaiter {
        Routine child;
        bool await_ready() {
            // Run the child up to its first wait; no suspension when it finishes at once.
            child.handle().resume();
            if (child.handle().promise().error)
                std::rethrow_exception(child.handle().promise().error);
            return child.done();
        }
        void await_suspend(Handle h) {
            Wait w;
            w.kind = Wait::Kind::child;
            w.child = child.release();
            h.promise().wait = std::move(w);
        }
        void await_resume() {}
    };
    return ChildAwaiter{std::move(child)};
}

}  // namespace hp
