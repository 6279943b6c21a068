#include "gui/panels/auto_hide.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>

#include "gui/panels/side_panel.h"

namespace vm::panels {

namespace {

// Tells the controller when the pointer enters or leaves the widget it
// watches (the overlay or the strip); owned by that widget, so it goes with
// it. Every event passes on.
class EnterLeaveWatcher : public QObject {
public:
    EnterLeaveWatcher(QWidget* watched, AutoHide* owner) : QObject(watched), owner_(owner) {
        watched->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (owner_ && watched == parent()) {
            if (event->type() == QEvent::Enter)
                owner_->enter();
            else if (event->type() == QEvent::Leave)
                owner_->leave();
        }
        return false;
    }

private:
    QPointer<AutoHide> owner_;
};

QRect global_rect(const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }

// A field that takes typing: while it has the focus inside the overlay, the
// user is still working there.
bool is_text_field(const QWidget* w) {
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
           qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
           qobject_cast<const QComboBox*>(w);
}

}  // namespace

AutoHide::AutoHide(QWidget* host, QWidget* overlay, PanelStrip* strip, std::function<bool()> busy, QObject* parent)
    : QObject(parent), host_(host), overlay_(overlay), strip_(strip), busy_(std::move(busy)) {
    auto* timer = new QTimer(overlay);
    timer->setSingleShot(true);
    timer->setInterval(HIDE_MS);
    connect(timer, &QTimer::timeout, this, [this] { try_hide(); });
    timer_ = timer;
    new EnterLeaveWatcher(overlay, this);
    if (strip) new EnterLeaveWatcher(strip, this);
}

void AutoHide::place() {
    if (!host_ || !overlay_) return;
    const int room = host_->width() - STRIP_W - HOST_MARGIN;
    int w = std::min(width, std::max(MIN_WIDTH, room));
    // Never narrower than the pages need while the row has the room: a
    // stored width below the side panel's own minimum would cut every page
    // at the frame's edge.
    if (overlay_->layout()) w = std::max(w, std::min(overlay_->minimumSizeHint().width(), room));
    // Where the strip begins, in the host; a host without a strip in it
    // counts its own edge.
    int strip_x = side == "left" ? 0 : host_->width();
    int strip_w = 0;
    if (strip_ && host_->isAncestorOf(strip_)) {
        strip_x = strip_->mapTo(host_.data(), QPoint(0, 0)).x();
        strip_w = strip_->width();
    }
    const int x = side == "left" ? strip_x + strip_w : strip_x - w;
    overlay_->setGeometry(x, 0, w, host_->height());
}

void AutoHide::show(bool sticky) {
    if (!overlay_) return;
    timer_->stop();
    place();
    overlay_->show();
    overlay_->raise();
    if (sticky) sticky_ = true;
}

void AutoHide::hide() {
    if (timer_) timer_->stop();
    sticky_ = false;
    if (overlay_) overlay_->hide();
}

bool AutoHide::is_shown() const { return overlay_ && overlay_->isVisible(); }

void AutoHide::enter() {
    sticky_ = false;
    if (timer_) timer_->stop();
}

void AutoHide::leave() {
    if (!sticky_ && timer_) timer_->start();
}

bool AutoHide::must_stay() const {
    if (!is_shown()) return false;
    const QPoint at = QCursor::pos();
    if (global_rect(overlay_).contains(at)) return true;
    if (strip_ && strip_->isVisible() && global_rect(strip_).contains(at)) return true;
    if (QApplication::activePopupWidget() || QApplication::activeModalWidget()) return true;
    if (const QWidget* f = QApplication::focusWidget(); f && overlay_->isAncestorOf(f) && is_text_field(f)) return true;
    return busy_ && busy_();
}

void AutoHide::try_hide() {
    if (sticky_) return;
    if (must_stay()) {
        if (timer_) timer_->start();
        return;
    }
    hide();
    if (strip_) strip_->mark(std::nullopt);
}

}  // namespace vm::panels
