#pragma once
// Sequences: timed steps written as C++20 coroutines. A component starts one with
// start_sequence(Member()); inside, `co_await wait_seconds(s)` waits in scaled time (a paused
// game holds it), `co_await next_frame()` waits one frame, `co_await Other()` runs another
// sequence to its end. A sequence stops when its owner's object is deactivated or destroyed
// (the step that is running completes first); disabling the component does not stop it.
//
// Write sequences as member functions, never as capturing lambdas: a lambda's captures die
// before the coroutine does.

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace hm {

class Sequence {
  public:
    struct promise_type;
    using handle_type = std::coroutine_handle<promise_type>;

    enum class Wait : uint8_t { None, Frame, Scaled, Unscaled, Until, Child };

    struct promise_type {
        Wait wait = Wait::None;
        uint64_t wait_frame = 0;
        double resume_at = 0.0;
        std::function<bool()> until;
        handle_type child{};
        bool failed = false;

        Sequence get_return_object() { return Sequence(handle_type::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };

    Sequence() = default;
    explicit Sequence(handle_type h) : handle_(h) {}
    Sequence(Sequence&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Sequence& operator=(Sequence&& other) noexcept
    {
        if (this != &other) {
            reset();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    Sequence(const Sequence&) = delete;
    Sequence& operator=(const Sequence&) = delete;
    ~Sequence() { reset(); }

    /// Gives up ownership (the scheduler takes it).
    handle_type release() { return std::exchange(handle_, {}); }
    bool valid() const { return static_cast<bool>(handle_); }

    // Awaiting a sequence runs it to its end inside the caller.
    bool await_ready() const noexcept { return !handle_ || handle_.done(); }
    bool await_suspend(handle_type parent);
    void await_resume() const noexcept {}

  private:
    void reset()
    {
        if (handle_) {
            handle_.destroy();
            handle_ = {};
        }
    }
    handle_type handle_{};
};

namespace detail {
/// The clock that waits read: this frame's scaled time, unscaled time and frame number.
struct SequenceClock {
    double time;
    double unscaled_time;
    uint64_t frame;
};
SequenceClock sequence_clock();
} // namespace detail

/// Waits this many seconds of scaled time (at least until the next frame).
struct WaitSeconds {
    float seconds;
    bool unscaled = false;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::handle_type h) const noexcept
    {
        const auto clock = detail::sequence_clock();
        auto& p = h.promise();
        p.wait = unscaled ? Sequence::Wait::Unscaled : Sequence::Wait::Scaled;
        p.wait_frame = clock.frame;
        p.resume_at = (unscaled ? clock.unscaled_time : clock.time) + static_cast<double>(seconds);
    }
    void await_resume() const noexcept {}
};

/// Waits one frame.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::handle_type h) const noexcept
    {
        auto& p = h.promise();
        p.wait = Sequence::Wait::Frame;
        p.wait_frame = detail::sequence_clock().frame;
    }
    void await_resume() const noexcept {}
};

/// Waits until the condition holds, checking once per frame.
struct WaitUntil {
    std::function<bool()> condition;
    bool await_ready() const { return condition(); }
    void await_suspend(Sequence::handle_type h)
    {
        auto& p = h.promise();
        p.wait = Sequence::Wait::Until;
        p.wait_frame = detail::sequence_clock().frame;
        p.until = std::move(condition);
    }
    void await_resume() const noexcept {}
};

inline WaitSeconds wait_seconds(float seconds)
{
    return {seconds, false};
}
inline WaitSeconds wait_seconds_unscaled(float seconds)
{
    return {seconds, true};
}
inline NextFrame next_frame()
{
    return {};
}
inline WaitUntil wait_until(std::function<bool()> condition)
{
    return {std::move(condition)};
}

} // namespace hm
