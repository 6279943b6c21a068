// Command routing: input goes to the active drawing and comes back. The
// command line's entries and menu ids go to the active canvas; the window
// commands that the canvas recognises in typed text ("app:" ids) come back
// as names and run on the next turn of the event loop, never inside the
// canvas's own input handling; typing that starts on the drawing moves into
// the command line; every executed entry and every prompt of the active
// canvas is kept in the command log that the history window shows.
//
// Window commands whose page, dialog or flow is not in the program yet say
// so in the prompt line ("Warstwy — tej strony jeszcze nie ma w programie
// (pojawi się później).") and change nothing.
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
#include "gui/mainwindow/main_window.h"

namespace vm {

namespace {

QString qstr(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

QString history_key_name() { return qstr(HISTORY_KEY); }

// The window commands that wait for their page, dialog or flow, with the
// word for what is missing.
struct Later {
    std::string_view name;
    std::string_view what;
};
constexpr std::string_view PAGE = "tej strony";
constexpr std::string_view DIALOG = "tego okna";
constexpr std::string_view FLOW = "tego polecenia";
constexpr std::array<Later, 15> LATER{{
    {"open", DIALOG},
    {"save", FLOW},
    {"saveas", DIALOG},
    {"plot", DIALOG},
    {"print", DIALOG},
    {"export", DIALOG},
    {"layers", PAGE},
    {"props", PAGE},
    {"library", PAGE},
    {"calc", PAGE},
    {"detect", FLOW},
    {"layout", FLOW},
    {"same", FLOW},
    {"dimstyle", DIALOG},
    {"help", DIALOG},
}};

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
    // The drafting-aid buttons and the tool options bar follow here once
    // they exist.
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
        const std::string id = "app:" + std::string(name);
        const command_table::Command* c = command_table::find(id);
        return (c ? qstr(c->name) : qstr(name)) + " — " + qstr(l.what) +
               " jeszcze nie ma w programie (pojawi się później).";
    }
    return {};
}

void MainWindow::app_command(const QString& name) {
    QTimer::singleShot(0, this, [this, name] { run_app_command(name); });
}

void MainWindow::run_app_command(const QString& name) {
    const std::string n = name.toStdString();
    if (n == "new") {
        new_file();
    } else if (n == "close") {
        close_tab();
    } else if (n == "quit") {
        close();
    } else if (n == "history") {
        toggle_history();
    } else if (const QString later = later_text(n); !later.isEmpty()) {
        show_prompt(later);
    }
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
    if (lbl_prompt_->text() != sel_note_->first) {
        sel_note_.reset();  // a newer message stands in the line
        return;
    }
    if (tab_ && canvas().selected == sel_note_->second) return;
    sel_note_.reset();
    lbl_prompt_->setText(qstr(canvas::HELP));
    lbl_prompt_->setToolTip(QString());
}

}  // namespace vm
