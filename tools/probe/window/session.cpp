#include "tools/probe/window/session.h"

#include <algorithm>
#include <vector>

#include <QCoreApplication>
#include <QStackedWidget>

#include "gui/crash.h"
#include "tools/probe/ui/steps.h"

namespace vm::probe::window {

namespace {

std::vector<Field>& fields() {
    static std::vector<Field> f;
    return f;
}

std::vector<Signals>& recorders() {
    static std::vector<Signals> s;
    return s;
}

}  // namespace

bool register_field(Field f) {
    auto& all = fields();
    all.insert(std::upper_bound(all.begin(), all.end(), f.rank, [](int r, const Field& x) { return r < x.rank; }),
               std::move(f));
    return true;
}

bool register_signals(Signals s) {
    recorders().push_back(std::move(s));
    return true;
}

MainWindow& window_of(ui::Session& s) { return static_cast<WindowSession&>(s).window(); }

WindowSession::WindowSession(MainWindow& w, StepTiming* timing)
    : ui::Session(ui::WINDOW), win_(w), context_(std::make_unique<QObject>()), timing_(timing) {
    for (const Signals& r : recorders()) {
        const std::string place = r.place;
        r.connect(win_, context_.get(), [this, place](Json e) {
            e.insert(e.begin(), place);
            event(std::move(e));
        });
    }
    CanvasDriver::Host host;
    host.wait = [](double ms) { ui::Session::pump(static_cast<int>(ms)); };
    // The window grows or shrinks by what the canvas should gain.
    host.resize = [this](int w, int h) {
        const QWidget& c = win_.canvas_stack();
        win_.resize(win_.width() + w - c.width(), win_.height() + h - c.height());
        QCoreApplication::processEvents();
    };
    canvas_ = std::make_unique<CanvasDriver>(std::move(host));
}

WindowSession::~WindowSession() = default;

void WindowSession::starting(int n, const ui::Step& st) {
    // A wait or a settle gives no input: its frames count from the step before.
    if (timing_ && st.def->name != "wait" && st.def->name != "settle") timing_->start(n);
}

void WindowSession::step_error(std::exception_ptr e) {
    ui::Session::step_error(e);
    crash::handle_exception(e);
}

CanvasDriver& WindowSession::canvas_driver() {
    canvas_->attach(win_.canvas(), win_.doc());
    return *canvas_;
}

Json WindowSession::record(int n, const ui::Step* st) {
    // A step that opened a file is recorded once the file is read and
    // handed over, as the window shows it then.
    win_.finish_reads();
    Json j = Json::object();
    j["step"] = n;
    j["line"] = st ? Json(st->line.text) : Json(nullptr);
    for (const Field& f : fields())
        if (auto v = f.value(*this)) j[f.key] = std::move(*v);
    Json shown = take_boxes();
    for (Json& d : take_shown()) shown.push_back(std::move(d));
    if (!shown.empty()) j["dialogs"] = std::move(shown);
    Json extra = take_extra();
    for (auto& [k, v] : extra.items()) j[k] = v;
    return j;
}

}  // namespace vm::probe::window
