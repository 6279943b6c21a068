// The properties page and the selection bar in the window: their places
// (the bar floats over the drawing row; the page is the side panel's first,
// side_panel_glue.cpp), the hand-over of the active tab's drawing, canvas
// and undo stack, and the deferred refresh of both.
//
// Why deferred: selection and undo signals come in bursts (a step that
// changes many entities, a selection made of several clicks) and often from
// inside a field of the page itself; one refresh on the next turn of the
// event loop shows the state after all of them and never rebuilds the page
// under the field that is being handled. It is posted behind the drawing's
// repaint: after select all on 125 000 objects the page's measuring (about
// a tenth of a second) comes once the selection is shown.
#include <QCoreApplication>
#include <QEvent>
#include <QStackedWidget>
#include <QUndoStack>

#include <functional>
#include <new>
#include <vector>

#include "gui/bars/selection_bar.h"
#include "gui/canvas/canvas.h"
#include "gui/mainwindow/main_window.h"
#include "gui/panels/props/props_panel.h"
#include "gui/widgets/qtext.h"

namespace vm {

namespace {

// Calls `f` for each event posted to it.
class Later : public QObject {
public:
    Later(std::function<void()> f, QObject* parent) : QObject(parent), f_(std::move(f)) {}

protected:
    bool event(QEvent* e) override {
        if (e->type() != QEvent::User) return QObject::event(e);
        f_();
        return true;
    }

private:
    std::function<void()> f_;
};

}  // namespace

void MainWindow::setup_selection_bar(QWidget* canvas_row) {
    selbar_ = new SelectionBar(canvas_row);
    selbar_->prompt = [this](const QString& text) { show_prompt(text); };
    // Nothing to keep above the bar until the side panel has its overlay.
    selbar_->attach_overlay(canvas_row, canvas_stack_, nullptr);
}

panels::PropertiesPanel* MainWindow::setup_props_page() {
    props_ = new panels::PropertiesPanel(nullptr, nullptr, this);
    props_->setObjectName("props");
    props_->prompt = [this](const QString& text) { show_prompt(text); };
    return props_;
}

void MainWindow::hand_over_panels(DocTab* t) {
    props_->doc = &t->doc();
    props_->undo = t->undo();
    selbar_->doc = &t->doc();
    selbar_->canvas = t->canvas();
    selbar_->undo = t->undo();
    do_update_props();
}

void MainWindow::release_panels() {
    if (props_) {
        props_->doc = nullptr;
        props_->undo = nullptr;
    }
    if (selbar_) {
        selbar_->doc = nullptr;
        selbar_->canvas = nullptr;
        selbar_->undo = nullptr;
    }
}

void MainWindow::update_props() {
    if (props_pending_) return;
    props_pending_ = true;
    if (!props_later_) props_later_ = new Later([this] { do_update_props(); }, this);
    // The canvas's repaint request goes first (a later update() joins it);
    // the toolkit delivers repaints at low priority, and events of one
    // priority in the order they were posted.
    if (tab_ && tab_->canvas()) tab_->canvas()->update();
    QCoreApplication::postEvent(props_later_, new QEvent(QEvent::User), Qt::LowEventPriority);
}

void MainWindow::do_update_props() {
    props_pending_ = false;
    if (!tab_ || !tab_->canvas()) return;
    // Select all on millions of objects may leave no memory to show them:
    // the selection stays, the page shows its count and the prompt line
    // says why, instead of the crash handling dropping the selection.
    const std::set<int>& sel = tab_->canvas()->selected;
    try {
        props_->refresh(std::vector<int>(sel.begin(), sel.end()));
    } catch (const std::bad_alloc&) {  // no room even for the ids the page is given
        props_->show_count(static_cast<long long>(sel.size()));
    }
    try {
        selbar_->refresh();
    } catch (const std::bad_alloc&) {  // the bar has gone without its figures
        show_prompt(qstr(panels::PropertiesPanel::NO_MEMORY));
    }
}

}  // namespace vm
