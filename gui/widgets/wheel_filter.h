// The wheel-blocking event filter of forms: installed on combo boxes and
// spin boxes, it swallows every mouse-wheel event over them, so scrolling a
// form never changes a value. The text dialog's variant lets a control
// that has the keyboard focus take the wheel.
//
//   auto* wheel = new WheelFilter(this);      // one per window or dialog
//   wheel->install_on(format_box);
//   wheel->install_on_children(page);          // every combo and spin box
#pragma once

#include <QObject>

class QWidget;

namespace vm::widgets {

class WheelFilter : public QObject {
    Q_OBJECT
public:
    explicit WheelFilter(QObject* parent = nullptr, bool focused_takes_wheel = false);

    void install_on(QWidget* widget);
    // Every combo box and spin box inside `root`.
    void install_on_children(QWidget* root);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool focused_takes_wheel_;
};

}  // namespace vm::widgets
