// One tab's canvas for widget tests: its document, undo stack and manual
// clock, the widget sized (and shown unless asked not to), entities added
// with the document's notification, pointer events sent at world points.
#pragma once

#include <memory>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QUndoStack>

#include "core/model/document.h"
#include "core/model/entities.h"
#include "gui/canvas/canvas.h"

namespace vm::test {

struct CanvasTab {
    Document doc;
    QUndoStack undo;
    std::shared_ptr<canvas::ManualClock> clock = std::make_shared<canvas::ManualClock>();
    std::unique_ptr<canvas::Canvas> c;
    explicit CanvasTab(bool shown = true, int w = 800, int h = 600) {
        c = std::make_unique<canvas::Canvas>(doc, undo, nullptr, clock);
        c->resize(w, h);
        if (shown) {
            c->show();
            clock->advance(0);
        }
    }
    ~CanvasTab() { c.reset(); }  // before the document it listens to
    int add(EntityPtr e) {
        const int id = doc.add(e);
        doc.notify();
        return id;
    }
    QPointF px(Pt w) const { return c->to_screen(w); }
    void mouse(QEvent::Type type, QPointF at, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers m = {}) {
        const Qt::MouseButtons held =
            type == QEvent::MouseButtonRelease || type == QEvent::MouseMove ? Qt::NoButton : b;
        QMouseEvent e(type, at, c->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : b, held, m);
        QCoreApplication::sendEvent(c.get(), &e);
    }
    void move(Pt w) { mouse(QEvent::MouseMove, px(w)); }
};

}  // namespace vm::test
