#include "gui/qtdiag.h"

#include <QCoreApplication>
#include <QMetaEnum>
#include <QPointer>
#include <QWidget>

#include <mutex>

namespace vm::qtdiag {

namespace {

// Written on the GUI thread, read by the message handler from any thread.
struct Last {
    std::mutex mu;
    std::string w;
};
Last& last_entry() {
    static Last l;
    return l;
}

bool recorded(QEvent::Type t) {
    switch (t) {
        case QEvent::Paint:
        case QEvent::Polish:
        case QEvent::FontChange:
        case QEvent::StyleChange:
        case QEvent::Show:
            return true;
        default:
            return false;
    }
}

class Spy : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* receiver, QEvent* event) override {
        try {
            if (recorded(event->type()) && receiver->isWidgetType()) {
                std::string text = describe(event->type(), static_cast<QWidget*>(receiver));
                Last& l = last_entry();
                std::lock_guard lock(l.mu);
                l.w = std::move(text);
            }
        } catch (...) {  // barrier: the spy never disturbs the event it watches
        }
        return false;
    }
};

QPointer<Spy>& spy() {
    static QPointer<Spy> s;
    return s;
}

}  // namespace

std::string describe(QEvent::Type type, const QWidget* w) {
    const char* name = QMetaEnum::fromType<QEvent::Type>().valueToKey(type);
    std::string s = std::string(name ? name : "?") + ": " + w->metaObject()->className() + "#" +
                    w->objectName().toStdString() + " (rodzic: ";
    if (const QWidget* p = w->parentWidget()) s += std::string(p->metaObject()->className()) + "#" + p->objectName().toStdString();
    else s += "-#";
    return s + ")";
}

void start() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || spy()) return;
    spy() = new Spy(app);
    app->installEventFilter(spy());
}

void stop() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || !spy()) return;
    app->removeEventFilter(spy());
    delete spy().data();
}

bool running() { return !spy().isNull(); }

std::string last() {
    Last& l = last_entry();
    std::lock_guard lock(l.mu);
    return l.w;
}

}  // namespace vm::qtdiag
