// Time as the canvas sees it: the time of a scene render, its single-shot
// timers (scene settling, tracking acquisition) and the calls deferred to the
// next turn of the event loop.
//
// Why: the scene cache decides by render time whether to reuse a scaled
// image while the view moves, and settles 140 ms after the last step; a test
// or the probe's script must be able to say "50 ms pass" without sleeping
// and without depending on the machine's speed. The canvas takes a Clock at
// construction: `qt_clock()` in the program, a ManualClock in tests, the
// probe and the benchmarks.
//
// ManualClock: time stands still until `advance(ms)`, which first runs the
// deferred calls, then fires the due timers in time order (a timer started
// by a firing one fires in the same advance when due), then runs deferred
// calls again. `render_cost_ms`, when set, is what every scene render
// "took" (the measured time otherwise).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace vm::canvas {

class Timer {
public:
    virtual ~Timer() = default;
    virtual void start() = 0;  // (re)starts with the timer's interval
    virtual void stop() = 0;
    virtual bool active() const = 0;
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual double now_ms() const = 0;
    virtual std::unique_ptr<Timer> single_shot(int interval_ms, std::function<void()> fire) = 0;
    // Runs fire on the next turn of the event loop.
    virtual void defer(std::function<void()> fire) = 0;
    // What a scene render that measured `measured_ms` counts as.
    virtual double render_ms(double measured_ms) const { return measured_ms; }
};

// The event loop's clock (QElapsedTimer, QTimer).
std::shared_ptr<Clock> qt_clock();

class ManualClock : public Clock {
public:
    double now_ms() const override { return now_; }
    std::unique_ptr<Timer> single_shot(int interval_ms, std::function<void()> fire) override;
    void defer(std::function<void()> fire) override { deferred_.push_back(std::move(fire)); }
    double render_ms(double measured_ms) const override { return render_cost_ms ? *render_cost_ms : measured_ms; }

    void advance(double ms);
    std::optional<double> render_cost_ms;

private:
    friend class ManualTimer;
    struct Slot {
        int interval = 0;
        std::function<void()> fire;
        std::optional<double> due;
    };
    void run_deferred();
    double now_ = 0.0;
    std::uint64_t next_ = 1;
    std::map<std::uint64_t, Slot> slots_;
    std::vector<std::function<void()>> deferred_;
};

}  // namespace vm::canvas
