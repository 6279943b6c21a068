// The properties page and the selection bar in the window: their places
// (the bar floats over the drawing row; the page is the side panel's first,
// side_panel_glue.cpp), the hand-over of the active tab's drawing, canvas
// and undo stack, and the deferred refresh of both.
//
// Why deferred: selection and undo signals come in bursts (a step that
// changes many entities, a selection made of several clicks) and often from
// inside a field of the page itself; one refresh on the next turn of the
// event loop shows the state after all of them and never rebuilds the page
// under the field that is being handled.
#include <QStackedWidget>
#include <QTimer>
#include <QUndoStack>

#include <vector>

#include "gui/bars/selection_bar.h"
#include "gui/canvas/canvas.h"
#include "gui/mainwindow/main_window.h"
#include "gui/panels/props/props_panel.h"

namespace vm {


void MainWindow::setup_selection_bar(QWidget* canvas_row) {
    selbar_ = new SelectionBar(canvas_row);
    selbar_->prompt = [this](const QString& text) { show_prompt(text); };
    // Nothing to keep above the bar until the side panel has its overlay.
    selbar_->attach_overlay(canvas_row, canvas_stack_, nullptr);
}

panels::PropertiesPanel* MainWindow::setup_props_page() {
    props_ = new panels::PropertiesPanel(nullptr, nullptr, this);
    props_->setObjectName("props");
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
    QTimer::singleShot(0, this, [this] { do_update_props(); });
}

void MainWindow::do_update_props() {
    props_pending_ = false;
    if (!tab_ || !tab_->canvas()) return;
    const std::set<int>& sel = tab_->canvas()->selected;
    props_->refresh(std::vector<int>(sel.begin(), sel.end()));
    selbar_->refresh();
}

}  // namespace vm
