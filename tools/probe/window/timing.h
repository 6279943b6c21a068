// The window driver's step timing (`vmprobe window --timing`): how long the
// real window takes from a step's input to its next idle frame, so the
// figures of large drawings can be checked without a person.
//
// The clock starts at each step's input (a `wait` or a `settle` leaves it
// running, so `wheel 1` then `settle` shows the settled frame from the
// wheel), and at the process's start for the opening. A record's `timing` holds `from`
// (the step whose input started the clock; 0 for the process's start),
// `frames` (when each paint of the active drawing's canvas ended, in ms
// from that input: a paint ends with the first event after it) and `idle`
// (when the event loop next had nothing left to do after the step's input
// and its last frame; null while it never had).
#pragma once

#include <chrono>
#include <optional>
#include <vector>

#include <QObject>

#include "tools/probe/probe.h"

namespace vm::probe::window {

class StepTiming : public QObject {
public:
    StepTiming();
    ~StepTiming() override;

    // Step `n`'s input begins.
    void start(int n);
    // The record's `timing` of what happened since the last one.
    Json take();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    using Clock = std::chrono::steady_clock;
    double ms(Clock::time_point t) const;
    void paint_over();

    Clock::time_point t0_;
    int from_ = 0;
    std::vector<double> frames_;
    std::optional<double> idle_;
    bool painting_ = false;
};

}  // namespace vm::probe::window
