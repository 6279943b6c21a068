// The tool options bar and the status bar's controls talking to the active
// canvas. The bar and the canvas never call each other: the window turns
// each of the bar's signals into a call on the canvas (one table below),
// gives the bar what it shows through three providers, and after each
// forwarded request hands the keyboard back to the drawing.
#include <QComboBox>
#include <QPushButton>

#include <algorithm>

#include "gui/bars/optbar/tool_options_bar.h"
#include "gui/canvas/canvas.h"
#include "gui/canvas/dim.h"
#include "gui/canvas/draw.h"
#include "gui/canvas/modify.h"
#include "gui/canvas/transform.h"
#include "gui/mainwindow/main_window.h"
#include "gui/widgets/color_picker.h"
#include "gui/widgets/linetype_picker.h"

namespace vm {

// The bar and the status bar's widgets must exist before this runs, since their pointers are used
// directly. It is meant to run once: Qt can't recognise a lambda it has already connected, so a
// second call would make each signal act twice. The window is the context object, so the
// connections end with it.
void MainWindow::connect_drafting() {
    using optbar::ToolOptionsBar;
    // The status bar's pickers and buttons.
    connect(cb_color, &widgets::ColorCombo::aci_chosen, this, [this](const colors::Color& c) { set_cur_color(c); });
    // The lambda captures the window and not the colour, so each call returns the colour current
    // at that moment. The linetype provider below works the same way.
    optbar_->color_provider = [this] { return cur_color; };
    connect(optbar_, &ToolOptionsBar::color_changed, this, [this](const colors::Color& c) { set_cur_color(c); });
    connect(cb_lt, &widgets::LinetypeCombo::lt_chosen, this,
            [this](const std::optional<std::string>& lt) { set_cur_linetype(lt); });
    optbar_->linetype_provider = [this] { return cur_linetype; };
    connect(optbar_, &ToolOptionsBar::linetype_changed, this,
            [this](const std::optional<std::string>& lt) { set_cur_linetype(lt); });
    // Each row ties a button to the setter that takes its on/off state; a further drafting aid
    // needs just one more row.
    const std::pair<QPushButton*, void (MainWindow::*)(bool)> aids[] = {{btn_osnap, &MainWindow::set_osnap},
                                                                        {btn_ortho, &MainWindow::set_ortho},
                                                                        {btn_polar, &MainWindow::set_polar},
                                                                        {btn_track, &MainWindow::set_track},
                                                                        {btn_dyn, &MainWindow::set_dyn}};
    // The member pointer is copied into the lambda because aids is a local array, gone by the time
    // a button is toggled. Qt also emits toggled when code changes the checked state, so the
    // setters don't run for clicks alone.
    for (const auto& [b, fn] : aids)
        connect(b, &QPushButton::toggled, this, [this, fn = fn](bool on) { (this->*fn)(on); });
    // Qt emits this for changes made by code too, and with -1 when the combo is left without a
    // current item, so both handlers can receive an index that names no entry.
    connect(cb_scale, &QComboBox::currentIndexChanged, this, [this](int i) { on_scale_changed(i); });
    connect(cb_dec, &QComboBox::currentIndexChanged, this, [this](int i) { on_dec_changed(i); });
    // The options bar's requests.
    connect(optbar_, &ToolOptionsBar::vector_requested, this, [this](double dx, double dy) { apply_vector(dx, dy); });
    connect(optbar_, &ToolOptionsBar::command_text, this, [this](const QString& t) { optbar_command(t); });
    connect(optbar_, &ToolOptionsBar::param_changed, this,
            [this](const QString& k, const QString& t) { optbar_param(k, t); });
    connect(optbar_, &ToolOptionsBar::toggle_requested, this,
            [this](const QString& k, bool on) { optbar_toggle(k, on); });
    connect(optbar_, &ToolOptionsBar::execute_requested, this, [this] { optbar_execute(); });
    connect(optbar_, &ToolOptionsBar::cancel_requested, this, [this] { optbar_cancel(); });
    connect(optbar_, &ToolOptionsBar::dim_direction, this,
            [this](std::optional<double> angle) { set_dim_direction(angle); });
    connect(optbar_, &ToolOptionsBar::layer_changed, this, [this](const QString& name) { set_draw_layer(name); });
    // Gives the sorted layer names and the current one, or an empty pair without a tab. The sort
    // compares bytes, so capitals come before small letters: "b", "a", "B" are listed as "B", "a",
    // "b".
    optbar_->layers_provider = [this]() -> std::pair<QStringList, QString> {
        if (!tab_) return {};
        std::vector<std::string> names = doc().layers.names();
        std::sort(names.begin(), names.end());
        QStringList list;
        for (const std::string& n : names) list << QString::fromStdString(n);
        return {list, QString::fromStdString(canvas::current_layer(canvas()))};
    };
}

// Without an active tab there is no canvas to address, so this and the handlers below drop the
// request silently.
void MainWindow::optbar_command(const QString& text) {
    if (!tab_) return;
    // As if typed, but neither logged nor remembered in the history.
    canvas().command(text.toStdString());
    canvas().setFocus();
}

// The focus stays where it is, unlike after a command, so a field that sends its text during
// editing keeps the keyboard.
void MainWindow::optbar_param(const QString& key, const QString& text) {
    if (!tab_) return;
    canvas::mod_param(canvas(), key.toStdString(), text.toStdString());
}

void MainWindow::optbar_toggle(const QString& key, bool on) {
    if (!tab_) return;
    canvas::mod_toggle(canvas(), key.toStdString(), on);
    // Runs after the canvas has taken the change, so the buttons are matched to the resulting
    // state and not to the requested one.
    sync_toggle_buttons();
}

void MainWindow::optbar_execute() {
    if (!tab_) return;
    canvas::mod_execute(canvas());
    sync_toggle_buttons();
    canvas().setFocus();
}

void MainWindow::optbar_cancel() {
    if (!tab_) return;
    canvas().cancel();
    sync_toggle_buttons();
    canvas().setFocus();
}

void MainWindow::apply_vector(double dx, double dy) {
    if (!tab_) return;
    canvas::Canvas& c = canvas();
    // A vector needs something to act on. With nothing selected the canvas is left alone and the
    // focus doesn't move.
    if (c.selected.empty()) {
        show_prompt("Najpierw zaznacz obiekty.");
        return;
    }
    // The namespace must be written out: inside this method the plain name finds the window's own
    // apply_vector, which takes two arguments. The same holds for set_dim_direction below.
    canvas::apply_vector(c, dx, dy);
    sync_toggle_buttons();
    c.setFocus();
}

void MainWindow::set_dim_direction(std::optional<double> angle) {
    if (!tab_) return;
    canvas::set_dim_direction(canvas(), angle);
    canvas().setFocus();
}

}  // namespace vm
