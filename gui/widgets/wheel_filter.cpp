/*
 * Keeps wheel events from the widgets it is installed on, unless the variant for focused controls
 * lets them through.
 */
#include "gui/widgets/wheel_filter.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QWidget>

namespace vm::widgets {

WheelFilter::WheelFilter(QObject* parent, bool focused_takes_wheel)
    : QObject(parent), focused_takes_wheel_(focused_takes_wheel) {}

void WheelFilter::install_on(QWidget* widget) {
    if (widget) widget->installEventFilter(this);
}

// Finds the controls that exist now, at any depth; ones added later need their own `install_on`.
void WheelFilter::install_on_children(QWidget* root) {
    if (!root) return;
    for (QComboBox* c : root->findChildren<QComboBox*>()) install_on(c);
    for (QAbstractSpinBox* s : root->findChildren<QAbstractSpinBox*>()) install_on(s);
}

bool WheelFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Wheel) return false;
    if (focused_takes_wheel_) {
        auto* w = qobject_cast<QWidget*>(watched);
        if (w && w->hasFocus()) return false;
    }
    // Returning true keeps the event from the control; ignoring it lets Qt offer it to the parent,
    // so the form still scrolls.
    event->ignore();
    return true;
}

}  // namespace vm::widgets
