/*
 * Plays script steps on a canvas widget, by synthetic Qt events or direct calls, and gathers the
 * outcome as JSON. play() runs act(), which dispatches on the step's kind and lets the widget
 * settle, then record(), which reads the canvas and drains what the signal handlers and act() have
 * put by. The driver owns its document, canvas and manual clock, or borrows a canvas through
 * attach(), which must then precede the first step. Mouse buttons stay held across steps until
 * released.
 */
#include "tools/probe/canvas/driver.h"

#include <cmath>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QWheelEvent>

#include "core/geom/num.h"
#include "fileio/qt/export_image.h"
#include "tools/probe/canvas/family_steps.h"
#include "tools/probe/canvas/record_fields.h"

namespace vm::probe {

namespace {

Qt::KeyboardModifiers qmods(const canvas_script::Mods& m) {
    Qt::KeyboardModifiers q;
    if (m.shift) q |= Qt::ShiftModifier;
    if (m.ctrl) q |= Qt::ControlModifier;
    if (m.alt) q |= Qt::AltModifier;
    return q;
}

Qt::MouseButton qbutton(canvas_script::Button b) {
    switch (b) {
    case canvas_script::Button::Left:
        return Qt::LeftButton;
    case canvas_script::Button::Right:
        return Qt::RightButton;
    case canvas_script::Button::Middle:
        return Qt::MiddleButton;
    }
    // The switch has no default, so a value it does not name counts as the left button.
    return Qt::LeftButton;
}

struct NamedKey {
    const char* name;
    int key;
};
constexpr NamedKey KEYS[] = {
    {"Esc", Qt::Key_Escape}, {"Enter", Qt::Key_Return}, {"Space", Qt::Key_Space}, {"Home", Qt::Key_Home},
    {"Delete", Qt::Key_Delete}, {"Up", Qt::Key_Up}, {"Down", Qt::Key_Down}, {"Left", Qt::Key_Left},
    {"Right", Qt::Key_Right}, {"Tab", Qt::Key_Tab}, {"Backtab", Qt::Key_Backtab}, {"Backspace", Qt::Key_Backspace},
    {"F1", Qt::Key_F1}, {"F2", Qt::Key_F2}, {"F3", Qt::Key_F3}, {"F4", Qt::Key_F4}, {"F5", Qt::Key_F5},
    {"F6", Qt::Key_F6}, {"F7", Qt::Key_F7}, {"F8", Qt::Key_F8}, {"F9", Qt::Key_F9}, {"F10", Qt::Key_F10},
    {"F11", Qt::Key_F11}, {"F12", Qt::Key_F12},
};

}  // namespace

// The handlers are connected before resize(), fit() and show(), so signals raised while the canvas
// opens are kept for the first record. They capture this, which holds because the driver can be
// neither copied nor moved.
CanvasDriver::CanvasDriver(std::unique_ptr<Document> doc, int width, int height, bool fit,
                           std::optional<double> render_ms)
    : own_doc_(std::move(doc)), doc_(own_doc_.get()), clock_(std::make_shared<canvas::ManualClock>()) {
    clock_->render_cost_ms = render_ms;
    own_canvas_ = std::make_unique<canvas::Canvas>(*doc_, undo_, nullptr, clock_);
    canvas_ = own_canvas_.get();
    canvas::Canvas& c = *canvas_;
    QObject::connect(&c, &canvas::Canvas::cursor_moved, [](double, double) {});
    QObject::connect(&c, &canvas::Canvas::prompt, [this](const QString& t) { prompts_.push_back(t.toStdString()); });
    QObject::connect(&c, &canvas::Canvas::selection_changed, [this] { signals_.push_back(Json::array({"selection_changed"})); });
    QObject::connect(&c, &canvas::Canvas::forward_text,
                     [this](const QString& t) { signals_.push_back(Json::array({"forward_text", t.toStdString()})); });
    QObject::connect(&c, &canvas::Canvas::edit_requested, [this](int id) { signals_.push_back(Json::array({"edit_requested", id})); });
    QObject::connect(&c, &canvas::Canvas::context_menu_requested,
                     [this](const QPoint&) { signals_.push_back(Json::array({"context_menu_requested"})); });
    QObject::connect(&c, &canvas::Canvas::text_requested,
                     [this](bool laser) { signals_.push_back(Json::array({"text_requested", laser})); });
    QObject::connect(&c, &canvas::Canvas::underlay_requested, [this] { signals_.push_back(Json::array({"underlay_requested"})); });
    QObject::connect(&c, &canvas::Canvas::view_toggle_requested, [this](const QString& w) {
        signals_.push_back(Json::array({"view_toggle_requested", w.toStdString()}));
    });
    QObject::connect(&c, &canvas::Canvas::app_command,
                     [this](const QString& n) { signals_.push_back(Json::array({"app_command", n.toStdString()})); });
    QObject::connect(&c, &canvas::Canvas::history_key, [this](bool up) { signals_.push_back(Json::array({"history_key", up})); });
    QObject::connect(&c, &canvas::Canvas::calc_done, [this](const QString& e, double v) {
        signals_.push_back(Json::array({"calc_done", e.toStdString(), v}));
    });
    QObject::connect(&c, &canvas::Canvas::leader_text_requested, [this](const QVariantMap& m) {
        signals_.push_back(
            Json::array({"leader_text_requested", Json{{"text", m.value("text").toString().toStdString()},
                                                       {"mark", m.value("mark").toString().toStdString()}}}));
    });
    QObject::connect(&c, &canvas::Canvas::optbar_key,
                     [this](const QString& k) { signals_.push_back(Json::array({"optbar_key", k.toStdString()})); });
    c.resize(width, height);
    if (fit) c.fit();  // waits for the widget to be shown
    c.show();
    settle();
}

// Leaves clock_, canvas_ and doc_ null and connects no signals, so records made this way have an
// empty signals list. A Wait step needs host.wait here, as there is no clock to fall back on.
CanvasDriver::CanvasDriver(Host host) : host_(std::move(host)) {}

// Member destruction alone would drop signals_ and prompts_ before the canvas; with the reset
// here, a signal sent during its teardown still finds them.
CanvasDriver::~CanvasDriver() {
    own_canvas_.reset();  // before the document it listens to
}

// Only pointers are kept, so both objects must outlive the steps played on them. A button pressed
// on one canvas still counts as held on the next.
void CanvasDriver::attach(canvas::Canvas& c, Document& doc) {
    canvas_ = &c;
    doc_ = &doc;
}

// Posted events go first, since they may change what is painted. repaint() paints at once, where
// update() would only queue it, so the painting is not left for a later step.
void CanvasDriver::settle() {
    QCoreApplication::processEvents();
    if (clock_) clock_->advance(0);
    canvas_->repaint();
}

// World points go through the view as it is at the call, so one script point lands on another
// pixel after a pan or zoom.
QPointF CanvasDriver::pixels(const canvas_script::Where& w) const {
    return w.pixels ? QPointF(w.p.x, w.p.y) : canvas_->to_screen(w.p);
}

void CanvasDriver::mouse(QEvent::Type type, QPointF at, Qt::MouseButton b, const canvas_script::Mods& m) {
    // held_ changes before the event is built, since Qt's buttons() includes a button on its press
    // and no longer on its release. A left press, move and release thus carry Left, Left and none.
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) held_ |= b;
    if (type == QEvent::MouseButtonRelease) held_ &= ~Qt::MouseButtons(b);
    const QPointF global = canvas_->mapToGlobal(at);
    QMouseEvent ev(type, at, global, type == QEvent::MouseMove ? Qt::NoButton : b, held_, qmods(m));
    QCoreApplication::sendEvent(canvas_, &ev);
}

void CanvasDriver::key(const std::string& name, const canvas_script::Mods& m) {
    int k = 0;
    QString text;
    for (const NamedKey& nk : KEYS)
        if (name == nk.name) k = nk.key;
    if (k == Qt::Key_Space) text = " ";
    if (k == Qt::Key_Return) text = "\r";
    if (k == Qt::Key_Escape) text = QString(QChar(0x1B));
    // Not in the table: "a" becomes key 65 (Key_A) with text "a". "A" gives the same key with text
    // "A", but no Shift unless the step's modifiers name it.
    if (k == 0) {
        text = QString::fromStdString(name);  // one character, checked by the script reader
        k = text.isEmpty() ? 0 : text.at(0).toUpper().unicode();
    }
    QKeyEvent ev(QEvent::KeyPress, k, qmods(m), text);
    QCoreApplication::sendEvent(canvas_, &ev);
}

Json CanvasDriver::record(int n, const std::string* line) {
    const canvas::Canvas& c = *canvas_;
    Json j;
    j["step"] = n;
    j["line"] = line ? Json(*line) : Json(nullptr);
    j["prompt"] = c.last_prompt();
    j["tool"] = c.cmd.tool ? Json(*c.cmd.tool) : Json(nullptr);
    j["selection"] = Json(std::vector<int>(c.selected.begin(), c.selected.end()));
    j["view"] = Json{{"scale", c.scale}, {"ox", c.ox}, {"oy", c.oy}};
    j["scene_renders"] = c.scene_renders();
    // Moving leaves the member null; the fresh array makes a step without signals record []
    // instead.
    j["signals"] = std::move(signals_);
    signals_ = Json::array();
    // Every prompt line of the step in order, the deferred ones included.
    if (!prompts_.empty()) j["prompts"] = std::move(prompts_);
    prompts_ = Json::array();
    for (const RecordField& f : record_fields())
        if (auto v = f.value(c)) j[f.key] = std::move(*v);
    // Merged last, so a key added by act() replaces a field of the same name, and cleared so that
    // it appears in one record only.
    for (auto& [k, v] : extra_.items()) j[k] = v;
    extra_ = Json::object();
    return j;
}

Json CanvasDriver::play(const canvas_script::Step& st, int n) {
    act(st);
    return record(n, &st.line);
}

// For callers of act() alone: until taken, additions pile up key by key, a later doc or png
// replacing the earlier one.
Json CanvasDriver::take_extra() {
    Json e = std::move(extra_);
    extra_ = Json::object();
    return e;
}

void CanvasDriver::act(const canvas_script::Step& st) {
    using K = canvas_script::Step::Kind;
    canvas::Canvas& c = *canvas_;
    const QPointF centre(c.width() / 2.0, c.height() / 2.0);
    const Qt::MouseButton b = qbutton(st.button);
    switch (st.kind) {
    case K::Cmd:
        c.command(st.text);
        break;
    case K::Run:
        c.run(st.text);
        break;
    case K::Click:
    case K::DoubleClick: {
        const QPointF at = pixels(st.points[0]);
        mouse(QEvent::MouseButtonPress, at, b, st.mods);
        mouse(QEvent::MouseButtonRelease, at, b, st.mods);
        // Qt reports the second press as MouseButtonDblClick, so the widget gets press, release,
        // double click, release, all at the pixel found before the first click.
        if (st.kind == K::DoubleClick) {
            mouse(QEvent::MouseButtonDblClick, at, b, st.mods);
            mouse(QEvent::MouseButtonRelease, at, b, st.mods);
        }
        break;
    }
    case K::Press:
        mouse(QEvent::MouseButtonPress, pixels(st.points[0]), b, st.mods);
        break;
    case K::Release:
        mouse(QEvent::MouseButtonRelease, pixels(st.points[0]), b, st.mods);
        break;
    case K::Move:
        // Buttons held by an earlier Press still show in buttons(), so Press, Move and Release
        // steps together make a drag.
        mouse(QEvent::MouseMove, pixels(st.points[0]), Qt::NoButton, st.mods);
        break;
    case K::Drag: {
        // Both ends are fixed before the press, so a view change during the drag cannot shift the
        // second. From (10, 10) to (30, 50) the moves go to (20, 30) and (30, 50).
        const QPointF a = pixels(st.points[0]);
        const QPointF e = pixels(st.points[1]);
        mouse(QEvent::MouseButtonPress, a, b, st.mods);
        mouse(QEvent::MouseMove, (a + e) / 2, Qt::NoButton, st.mods);
        mouse(QEvent::MouseMove, e, Qt::NoButton, st.mods);
        mouse(QEvent::MouseButtonRelease, e, b, st.mods);
        break;
    }
    case K::Wheel: {
        const QPointF at = st.points.empty() ? centre : pixels(st.points[0]);
        // Qt counts 120 to a wheel notch: 1 gives 120, -0.5 gives -60, and less than 1/240 of a
        // notch rounds to 0.
        const int delta = static_cast<int>(std::lround(st.number * 120));
        QWheelEvent ev(at, c.mapToGlobal(at), QPoint(), QPoint(0, delta), held_, qmods(st.mods), Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&c, &ev);
        break;
    }
    case K::Key:
        key(st.text, st.mods);
        break;
    case K::Wait:
        if (host_.wait)
            host_.wait(st.number);
        else
            clock_->advance(st.number);
        break;
    case K::Size:
        if (host_.resize)
            host_.resize(st.w, st.h);
        else
            c.resize(st.w, st.h);
        break;
    case K::Select:
        c.set_selection(st.ids);
        break;
    case K::Doc:
        break;
    case K::Png:
        break;
    case K::Layer:
    case K::Clip:
    case K::Insert:
    case K::Family: play_family_step(c, st); break;
    case K::Where: {
        const QPointF s = pixels(st.points[0]);
        // Computed back from the pixel even for a world point, so it shows the round trip through
        // the view, not the script's own numbers.
        const Pt w = c.to_world(s);
        extra_["where"] = Json{{"screen", Json::array({s.x(), s.y()})}, {"world", Json::array({w.x, w.y})}};
        break;
    }
    }
    settle();
    // Doc and Png wait until here so that they show the state after posted events have been
    // handled.
    if (st.kind == K::Doc) extra_["doc"] = document_json(*doc_, "");
    if (st.kind == K::Png) {
        export_image::write_png(c.grab().toImage(), st.text);  // through the safe save
        extra_["png"] = st.text;
    }
}

}  // namespace vm::probe
