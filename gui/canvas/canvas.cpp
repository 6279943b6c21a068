#include "gui/canvas/canvas.h"

#include <algorithm>
#include <cmath>
#include <new>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QWheelEvent>

#include "core/services/app_config.h"
#include "gui/canvas/registry.h"

namespace vm::canvas {

Look::Look() : bg_dark(app_config::CANVAS_BG_DARK), line_px(app_config::LINE_PX) {}

Canvas::Canvas(Document& d, QUndoStack& u, QWidget* parent, std::shared_ptr<Clock> clock)
    : QWidget(parent), doc(d), undo(u), index(d), clock_(clock ? std::move(clock) : qt_clock()) {
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::CrossCursor);
    setMinimumSize(300, 200);
    scene.timer = clock_->single_shot(SCENE_SETTLE_MS, [this] {
        scene.nav_active = false;
        update();
    });
    // After the index: it subscribed first, so picking in the listener
    // already sees the change.
    sub_ = Subscription(doc, [this](const ChangeSet& cs) { on_doc_changed(cs); });
}

Canvas::~Canvas() {
    // Timers before the clock they run on (members go in reverse order).
    scene.timer.reset();
    parts_.clear();
}

void Canvas::say(const std::string& text) {
    last_prompt_ = text;
    ++prompts_said_;
    emit prompt(QString::fromStdString(text));
}

void Canvas::say_later(const std::string& text) {
    // The clock may outlive the canvas (the program's event loop).
    clock_->defer([self = QPointer<Canvas>(this), text] {
        if (self) self->say(text);
    });
}

void Canvas::on_doc_changed(const ChangeSet& cs) {
    ++scene.gen;
    renderer.changed(cs, doc);
    scene.bands.changed(cs, doc);
    const std::size_t before = selected.size();
    // Only what the set names as removed can leave the selection: a step of
    // many commands notifies once per command, and a look at every selected
    // id each time made the recolour of a large selection quadratic.
    if (cs.all)
        std::erase_if(selected, [this](int id) { return !doc.entities.get(id); });
    else
        for (int id : cs.removed) selected.erase(id);
    if (ptr.hover_id && !doc.entities.get(*ptr.hover_id)) ptr.hover_id.reset();
    for (const auto& follow : registry().documents()) follow(*this, cs);
    if (selected.size() < before) emit selection_changed();
    update();
}

void Canvas::set_selection(const std::vector<int>& ids) {
    selected.clear();
    // Ids mostly come in ascending order (select all walks the drawing):
    // each then goes in at the end without a search down the tree.
    for (int id : ids)
        if (doc.entities.get(id)) selected.insert(selected.end(), id);
    emit selection_changed();
    update();
}

// Qt events reach the registered handlers (pointer_basic.cpp and the
// families of later commands).

namespace {

PointerEvent pointer(const QMouseEvent& e) {
    return PointerEvent{e.position(), e.button(), e.buttons(), e.modifiers(), e.globalPosition()};
}

template <class Chain, class Ev>
bool offer(Canvas& c, const Chain& chain, const Ev& ev) {
    for (const auto& [rank, f] : chain)
        if (f(c, ev)) return true;
    return false;
}

}  // namespace

void Canvas::wheelEvent(QWheelEvent* e) {
    const int d = e->angleDelta().y();
    if (d == 0) return;
    nav_touch();
    zoom_at(e->position(), std::pow(1.2, d / 120.0));
}

// Each input is one step of the running command (tool_step): memory
// running out in it ends the command instead of the program.

void Canvas::mousePressEvent(QMouseEvent* e) {
    // A press where no move brought the cursor (a click sent alone, a
    // touch) runs the move's pipeline first, so it gets the snapped point.
    const PointerEvent ev = pointer(*e);
    tool_step([&] {
        if (to_world(ev.pos) != ptr.mouse_world) {
            PointerEvent m = ev;
            m.button = Qt::NoButton;
            for (const auto& [rank, f] : registry().moves()) f(*this, m);
        }
        return offer(*this, registry().presses(), ev);
    });
}

void Canvas::mouseDoubleClickEvent(QMouseEvent* e) {
    tool_step([&] { return offer(*this, registry().double_clicks(), pointer(*e)); });
}

void Canvas::mouseReleaseEvent(QMouseEvent* e) {
    tool_step([&] { return offer(*this, registry().releases(), pointer(*e)); });
}

void Canvas::mouseMoveEvent(QMouseEvent* e) {
    const PointerEvent ev = pointer(*e);
    tool_step([&] {
        for (const auto& [rank, f] : registry().moves()) f(*this, ev);
        return true;
    });
    update();
}

void Canvas::leaveEvent(QEvent* e) {
    ptr.hover_id.reset();
    update();
    QWidget::leaveEvent(e);
}

bool Canvas::event(QEvent* e) {
    // Tab and Backtab go to the running command's value fields first; a
    // command that takes them keeps the focus on the drawing.
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if ((k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) && cmd.tool) {
            const KeyEvent ev{k->key(), k->modifiers(), k->text().toStdString()};
            bool taken = true;  // also by a step that ran out of memory
            tool_step([&] { return taken = offer(*this, registry().keys(), ev); });
            if (taken) return true;
        }
    }
    return QWidget::event(e);
}

void Canvas::keyPressEvent(QKeyEvent* e) {
    const KeyEvent ev{e->key(), e->modifiers(), e->text().toStdString()};
    bool taken = true;
    tool_step([&] { return taken = offer(*this, registry().keys(), ev); });
    if (!taken) QWidget::keyPressEvent(e);
}

void Canvas::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, look.antialias);
    for (const auto& [rank, step] : registry().paints()) {
        p.save();
        try {
            step(*this, p);
        } catch (const std::bad_alloc&) {  // a step that runs out of memory is left out of this frame
            short_of_memory(*this);
        }
        p.restore();
    }
}

}  // namespace vm::canvas
