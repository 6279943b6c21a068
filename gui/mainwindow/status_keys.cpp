// The status bar and the keyboard: the bar's controls are picked with the
// mouse or a few keys, and typing belongs to the drawing, where typed keys
// land in the command line. A list that kept the keyboard after a pick took
// what was typed next as a search for one of its entries: "50" meant for the
// command line set the scale 5:1, a setting no undo gives back. So, for every
// control of the bar alike:
// - after a pick (a list's entry chosen with the mouse or the keys, a button
//   pressed, a link followed) the keyboard goes back to the drawing;
// - characters typed into a list that holds the keyboard with its entries
//   closed (opened by a click and closed again with Esc) go to the command
//   line. The keys that open and walk a list stay the list's: F4, Alt+Down,
//   Space, the arrows, and within the open list everything.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QStatusBar>

#include <functional>
#include <set>

#include "gui/canvas/canvas.h"
#include "gui/mainwindow/main_window.h"

namespace vm {

namespace {

// Hands the printable characters typed into a closed list to `forward`.
class TypingToCommandLine : public QObject {
public:
    TypingToCommandLine(std::function<void(const QString&)> forward, QObject* parent)
        : QObject(parent), forward_(std::move(forward)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
        const auto* k = static_cast<QKeyEvent*>(event);
        const QString text = k->text();
        // Shortcuts and the list's own keys (Space opens it) are not typing.
        if (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier) || text.isEmpty() ||
            !text.front().isPrint() || text == " ")
            return false;
        forward_(text);
        return true;
    }

private:
    std::function<void(const QString&)> forward_;
};

// Keys that reach a list's entries after they closed go where the keyboard
// is now. The open list holds the keyboard on the display: what is typed
// just after a pick, while the program has not yet taken the click (busy
// with a large drawing), is delivered to the list's window all the same,
// where it was taken as a search of the entries and Enter as picking the
// one found, so the command line never saw it. A key pressed while the
// list was open (the Enter that picks) ends there.
class ClosedListKeys : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress && type != QEvent::KeyRelease)
            return QObject::eventFilter(watched, event);
        auto* w = qobject_cast<QWidget*>(watched);
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (!w) return false;
        if (w->isVisible()) {
            if (type != QEvent::KeyRelease) begun_open_.insert(key);
            return false;
        }
        // Taken here, the key goes no further: not to the list's own
        // handling (which picks on Enter's shortcut test) nor, passed on
        // to the list's window, to this filter once more.
        event->accept();
        if (begun_open_.contains(key)) {
            if (type == QEvent::KeyRelease) begun_open_.erase(key);
            return true;
        }
        if (type == QEvent::ShortcutOverride) return true;
        QWidget* now = QApplication::focusWidget();
        if (now && now->window() != w->window()) QCoreApplication::sendEvent(now, event);
        event->accept();
        return true;
    }

private:
    std::set<int> begun_open_;
};

}  // namespace

void MainWindow::join_status_keys() {
    QStatusBar* sb = statusBar();
    const auto to_drawing = [this] {
        if (tab_ && tab_->canvas()) canvas().setFocus();
    };
    auto* typing = new TypingToCommandLine([this](const QString& text) { forward_text(text); }, sb);
    auto* closed = new ClosedListKeys(sb);
    for (QComboBox* list : sb->findChildren<QComboBox*>()) {
        // After the list's own handlers: a choice that asks something more
        // (another colour) has asked by then.
        connect(list, &QComboBox::activated, this, to_drawing);
        list->installEventFilter(typing);
        // Before the list's own handling of its entries (filters run the
        // latest first).
        list->view()->installEventFilter(closed);
        list->view()->window()->installEventFilter(closed);
    }
    for (QAbstractButton* b : sb->findChildren<QAbstractButton*>())
        connect(b, &QAbstractButton::clicked, this, to_drawing);
    for (QLabel* l : sb->findChildren<QLabel*>())
        if (l->textInteractionFlags() & Qt::LinksAccessibleByMouse)
            connect(l, &QLabel::linkActivated, this, to_drawing);
}

}  // namespace vm
