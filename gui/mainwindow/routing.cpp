// Command routing: input goes to the active drawing and comes back. The
// command line's entries and menu ids go to the active canvas; the window
// commands that the canvas recognises in typed text ("app:" ids) come back
// as names and run on the next turn of the event loop, never inside the
// canvas's own input handling; typing that starts on the drawing moves into
// the command line; every executed entry and every prompt of the active
// canvas is kept in the command log that the history window shows.
//
// Window commands whose dialog or flow is not in the program yet say so in
// the prompt line ("Wykryj detale — tego polecenia jeszcze nie ma w
// programie (pojawi się później).") and change nothing.
#include <QLabel>
#include <QMenu>
#include <QSettings>
#include <QStringList>
#include <QTimer>
#include <QToolButton>

#include <array>
#include <string>
#include <vector>

#include "engine/command_table.h"
#include "gui/canvas/canvas.h"
#include "gui/canvas/help_line.h"
#include "gui/cmdline/command_line.h"
#include "gui/cmdline/history_window.h"
#include "gui/dialogs/pdf_dialog.h"
#include "gui/mainwindow/main_window.h"
#include "gui/panels/side_panel.h"
#include "gui/widgets/qtext.h"

namespace vm {

namespace {

QString history_key_name() { return qstr(HISTORY_KEY); }

// The window commands (and the window's dialogs) that wait for their
// dialog or flow, with the word for what is missing; the name shown is the
// command's, else `label`. Every window command runs today.
struct Later {
    std::string_view name;
    std::string_view what;
    std::string_view label = {};
};
constexpr std::array<Later, 0> LATER{};

}  // namespace

void MainWindow::connect_signals() {
    connect(doc_bar_, &QTabBar::currentChanged, this, [this](int i) { on_doc_tab_changed(i); });
    connect(doc_bar_, &QTabBar::tabCloseRequested, this, [this](int i) { close_tab(i); });
    connect(doc_bar_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        std::unique_ptr<QMenu> m = doc_bar_menu(pos);
        m->exec(doc_bar_->mapToGlobal(pos));
    });
    connect(btn_new_tab_, &QToolButton::clicked, this, [this] { new_file(); });
    connect(cmd_, &QLineEdit::returnPressed, this, [this] { on_command(); });
    // The stored history; a value that is no list of texts gives an empty one.
    std::vector<std::string> items;
    const QVariant stored = settings_->value(history_key_name());
    if (stored.canConvert<QStringList>())
        for (const QString& s : stored.toStringList()) items.push_back(s.toStdString());
    cmd_->history = command_table::History(items);
    // The layers page, the combo boxes, the tool options bar, the drafting
    // aids and the side-panel pages are wired here as they join.
}

// ---- commands --------------------------------------------------------------

void MainWindow::run(std::string_view cmd) {
    if (!tab_) return;
    canvas::Canvas& c = canvas();
    if (cmd == "select") {
        if (!c.idle()) c.cancel();
    } else {
        c.run(cmd);
    }
    sync_toggle_buttons();
    c.setFocus();
}

void MainWindow::on_command() {
    const QString text = cmd_->text();
    cmd_->clear();
    cmd_->hide_hints();
    if (!text.trimmed().isEmpty()) {
        cmd_->remember(text);
        QStringList list;
        for (const std::string& s : cmd_->history.items()) list << QString::fromStdString(s);
        settings_->setValue(history_key_name(), list);
        log("cmd", text);
    }
    if (!tab_) return;
    canvas().command(text.toStdString());
    canvas().setFocus();
}

void MainWindow::run_again(const QString& text) {
    cmd_->setText(text);
    on_command();
}

void MainWindow::forward_text(const QString& text) {
    cmd_->setFocus();
    cmd_->insert(text);
    // The program's insertion is no user edit: the hints follow by hand.
    cmd_->update_hints();
}

void MainWindow::history_key(bool up) {
    cmd_->setFocus();
    cmd_->history_step(up);
}

QString MainWindow::later_text(std::string_view name) {
    for (const Later& l : LATER) {
        if (l.name != name) continue;
        const command_table::Command* c = command_table::find("app:" + std::string(name));
        if (!c) c = command_table::find(name);
        const QString shown = !l.label.empty() ? qstr(l.label) : c ? qstr(c->name) : qstr(name);
        return shown + " — " + qstr(l.what) + " jeszcze nie ma w programie (pojawi się później).";
    }
    return {};
}

void MainWindow::app_command(const QString& name) {
    QTimer::singleShot(0, this, [this, name] { run_app_command(name); });
}

void MainWindow::run_app_command(const QString& name) {
    // The window commands that run, by name.
    using Run = void (*)(MainWindow&);
    static constexpr std::pair<std::string_view, Run> RUNS[] = {
        {"new", [](MainWindow& w) { w.new_file(); }},
        {"close", [](MainWindow& w) { w.close_tab(); }},
        {"quit", [](MainWindow& w) { w.close(); }},
        {"history", [](MainWindow& w) { w.toggle_history(); }},
        {"help", [](MainWindow& w) { w.show_help(); }},
        {"open", [](MainWindow& w) { w.open_dialog(); }},
        {"save", [](MainWindow& w) { w.save(); }},
        {"saveas", [](MainWindow& w) { w.save_as(); }},
        {"export", [](MainWindow& w) { w.export_selection_dialog(); }},
        {"plot", [](MainWindow& w) { w.export_pdf_dialog(dialogs::PdfMode::Pdf); }},
        {"print", [](MainWindow& w) { w.export_pdf_dialog(dialogs::PdfMode::Print); }},
        {"dimstyle", [](MainWindow& w) { w.open_dimstyle(); }},
        {"detect", [](MainWindow& w) { w.detect_parts(); }},
        {"layout", [](MainWindow& w) { w.layout_parts(); }},
        {"same", [](MainWindow& w) { w.select_identical(); }},
        {"layers", [](MainWindow& w) { w.show_panel("layers"); }},
        {"props", [](MainWindow& w) { w.show_panel("props"); }},
        {"library", [](MainWindow& w) { w.show_panel("library"); }},
        {"calc", [](MainWindow& w) { w.show_panel("calc", true); }},
    };
    const std::string n = name.toStdString();
    for (const auto& [id, fn] : RUNS)
        if (id == n) return fn(*this);
    if (const QString later = later_text(n); !later.isEmpty()) show_prompt(later);
}

// ---- history window and log ------------------------------------------------

void MainWindow::toggle_history() {
    if (!history_win_) {
        history_win_ = new HistoryWindow(this);
        history_win_->run_again = [this](const QString& text) { run_again(text); };
        history_win_->on_clear = [this] { cmd_log.clear(); };
        for (const auto& [kind, text] : cmd_log) history_win_->add(kind, text);
    }
    if (history_win_->isVisible()) {
        history_win_->hide();
        if (tab_) canvas().setFocus();
    } else {
        history_win_->show();
        history_win_->raise();
    }
}

void MainWindow::log(const QString& kind, const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return;
    if (kind == "msg" && !cmd_log.empty() && cmd_log.back().first == kind && cmd_log.back().second == t) return;
    cmd_log.emplace_back(kind, t);
    if (cmd_log.size() > static_cast<std::size_t>(LOG_LIMIT)) cmd_log.erase(cmd_log.begin(), cmd_log.end() - LOG_LIMIT);
    if (history_win_) history_win_->add(kind, t);
}

// ---- prompt line notes -----------------------------------------------------

void MainWindow::set_sel_note(const QString& text) {
    show_prompt(text);
    sel_note_ = std::pair{text, tab_ ? canvas().selected : std::set<int>{}};
}

void MainWindow::clear_sel_note() {
    if (!sel_note_) return;
    if (prompt_line().text() != sel_note_->first) {
        sel_note_.reset();  // a newer message stands in the line
        return;
    }
    if (tab_ && canvas().selected == sel_note_->second) return;
    sel_note_.reset();
    show_prompt(qstr(canvas::HELP));
}

}  // namespace vm
