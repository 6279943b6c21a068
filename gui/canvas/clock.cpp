#include "gui/canvas/clock.h"

#include <QElapsedTimer>
#include <QTimer>

namespace vm::canvas {

namespace {

class QtTimer : public Timer {
public:
    QtTimer(int ms, std::function<void()> fire) {
        timer_.setSingleShot(true);
        timer_.setInterval(ms);
        QObject::connect(&timer_, &QTimer::timeout, [f = std::move(fire)] { f(); });
    }
    void start() override { timer_.start(); }
    void stop() override { timer_.stop(); }
    bool active() const override { return timer_.isActive(); }

private:
    QTimer timer_;
};

class QtClock : public Clock {
public:
    QtClock() { since_.start(); }
    double now_ms() const override { return static_cast<double>(since_.nsecsElapsed()) / 1e6; }
    std::unique_ptr<Timer> single_shot(int ms, std::function<void()> fire) override {
        return std::make_unique<QtTimer>(ms, std::move(fire));
    }
    void defer(std::function<void()> fire) override { QTimer::singleShot(0, std::move(fire)); }

private:
    QElapsedTimer since_;
};

}  // namespace

std::shared_ptr<Clock> qt_clock() { return std::make_shared<QtClock>(); }

class ManualTimer : public Timer {
public:
    ManualTimer(ManualClock& c, std::uint64_t id) : c_(c), id_(id) {}
    ~ManualTimer() override { c_.slots_.erase(id_); }
    void start() override {
        auto& s = c_.slots_.at(id_);
        s.due = c_.now_ + s.interval;
    }
    void stop() override { c_.slots_.at(id_).due.reset(); }
    bool active() const override { return c_.slots_.at(id_).due.has_value(); }

private:
    ManualClock& c_;
    std::uint64_t id_;
};

std::unique_ptr<Timer> ManualClock::single_shot(int interval_ms, std::function<void()> fire) {
    const std::uint64_t id = next_++;
    slots_[id] = Slot{interval_ms, std::move(fire), std::nullopt};
    return std::make_unique<ManualTimer>(*this, id);
}

void ManualClock::run_deferred() {
    // Calls deferred by a deferred call run in the same turn, as the event
    // loop runs posted zero-delay timers that are already due.
    for (int guard = 0; !deferred_.empty() && guard < 1000; ++guard) {
        auto batch = std::move(deferred_);
        deferred_.clear();
        for (auto& f : batch) f();
    }
}

void ManualClock::advance(double ms) {
    const double end = now_ + (ms > 0 ? ms : 0.0);
    run_deferred();
    for (;;) {
        std::uint64_t best = 0;
        double when = end;
        for (const auto& [id, s] : slots_)
            if (s.due && *s.due <= when && (best == 0 || *s.due < when)) {
                best = id;
                when = *s.due;
            }
        if (best == 0) break;
        now_ = when;
        auto& s = slots_.at(best);
        s.due.reset();
        auto fire = s.fire;  // the slot may go while it fires
        fire();
        run_deferred();
    }
    now_ = end;
}

}  // namespace vm::canvas
