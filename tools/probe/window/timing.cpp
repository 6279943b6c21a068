#include "tools/probe/window/timing.h"

#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>

#include "gui/canvas/canvas.h"

namespace vm::probe::window {

namespace {

// How long ago the process started, from its start time in /proc (clock
// ticks since boot, on the boot-time clock); 0 when unknown.
double process_age_ms() {
    std::ifstream in("/proc/self/stat");
    std::string stat;
    std::getline(in, stat);
    const auto close = stat.rfind(')');  // the command name may hold blanks
    if (close == std::string::npos) return 0.0;
    std::istringstream rest(stat.substr(close + 2));
    std::string field;
    // Fields 3 to 21, then the start time (field 22).
    for (int i = 3; i <= 21; ++i) rest >> field;
    unsigned long long ticks = 0;
    if (!(rest >> ticks)) return 0.0;
    timespec now{};
    if (::clock_gettime(CLOCK_BOOTTIME, &now) != 0) return 0.0;
    const long hz = ::sysconf(_SC_CLK_TCK);
    if (hz <= 0) return 0.0;
    const double now_ms = static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
    const double age = now_ms - static_cast<double>(ticks) * 1000.0 / static_cast<double>(hz);
    return age > 0.0 ? age : 0.0;
}

}  // namespace

StepTiming::StepTiming() {
    t0_ = Clock::now() -
          std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(process_age_ms()));
    qApp->installEventFilter(this);
    connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this, [this] {
        if (painting_) paint_over();
        if (!idle_) idle_ = ms(Clock::now());
    });
}

StepTiming::~StepTiming() { qApp->removeEventFilter(this); }

double StepTiming::ms(Clock::time_point t) const { return std::chrono::duration<double, std::milli>(t - t0_).count(); }

void StepTiming::start(int n) {
    if (painting_) paint_over();
    t0_ = Clock::now();
    from_ = n;
    frames_.clear();
    idle_.reset();
}

Json StepTiming::take() {
    if (painting_) paint_over();
    Json j = Json::object();
    j["from"] = from_;
    j["frames"] = frames_;
    j["idle"] = idle_ ? Json(*idle_) : Json(nullptr);
    frames_.clear();
    return j;
}

void StepTiming::paint_over() {
    painting_ = false;
    frames_.push_back(ms(Clock::now()));
    idle_.reset();  // idle counts after the last frame
}

bool StepTiming::eventFilter(QObject* o, QEvent* e) {
    if (painting_) paint_over();
    if (e->type() == QEvent::Paint) {
        auto* c = qobject_cast<canvas::Canvas*>(o);
        if (c && c->isVisible()) painting_ = true;
    }
    return false;
}

}  // namespace vm::probe::window
