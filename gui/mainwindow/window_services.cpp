// The smaller services of the main window: the title and the DXF-version
// label, the unsaved-changes question and the closing of the window, files
// dropped on the window, the actions' alias labels under the command
// scheme, the program-state text of the error log, the user manual, the log
// folder, the about box, the feedback report and the shortcuts window.
//
// Closing asks before anything is lost: Ctrl+Q, the window command "quit"
// (KONIEC) and the window system's close all come to closeEvent, which asks
// about every unsaved tab in tab order and stops at the first refusal; the
// files being read are read on meanwhile and stopped only once the close
// goes ahead.
#include <QAbstractButton>
#include <QAction>
#include <QCloseEvent>
#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QUndoStack>
#include <QUrl>
#include <QVBoxLayout>

#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/geom/num.h"
#include "core/model/keys.h"
#include "core/services/app_config.h"
#include "core/services/errlog.h"
#include "engine/command_table.h"
#include "fileio/dxf_writer.h"
#include "fileio/import_dispatch.h"
#include "gui/canvas/canvas.h"
#include "gui/canvas/draw.h"
#include "gui/dialogs/feedback_dialog.h"
#include "gui/mainwindow/file_reads.h"
#include "gui/mainwindow/help_dialog.h"
#include "gui/mainwindow/main_window.h"
#include "gui/mainwindow/program_start.h"
#include "gui/theme.h"
#include "gui/widgets/boxes.h"
#include "gui/widgets/desktop.h"
#include "gui/widgets/qtext.h"

namespace vm {

namespace {

// The action property that keeps an action's alias as the Polish scheme has it.
constexpr const char* PL_KEY = "pl_key";

// The local files of a drag or drop that the program opens (DWG included:
// the open flow gives its advice), in their order.
std::vector<std::filesystem::path> openable_files(const QMimeData* data) {
    std::vector<std::filesystem::path> out;
    if (!data || !data->hasUrls()) return out;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile()) continue;
        const std::string path = url.toLocalFile().toStdString();
        if (import_dispatch::is_openable(path) || import_dispatch::is_dwg(path)) out.emplace_back(path);
    }
    return out;
}

}  // namespace

// ---- title -----------------------------------------------------------------

void MainWindow::update_title() {
    // "Nowy 1 * — Vellomar 0.53 — Halvern"; the status bar's version label
    // shows version_text().
    if (!tab_ || !tab_->undo()) return;
    if (lbl_ver) lbl_ver->setText(version_text());
    setWindowTitle(tab_->title() + (tab_->unsaved() ? " *" : "") + " — " +
                   QString::fromStdString(app_config::app_name()) + " " +
                   QString::fromStdString(app_config::app_version()) + " — " + qstr(app_config::BRAND));
}

QString MainWindow::version_text() const {
    if (!tab_) return {};
    for (const std::optional<std::string>& v : {tab_->save_version, tab_->doc().dxf_version})
        if (v && !v->empty()) return QString::fromStdString(dxf_writer::version_label(*v));
    return {};
}

// ---- closing ---------------------------------------------------------------

bool MainWindow::confirm_discard(DocTab& tab) {
    if (!tab.unsaved()) return true;
    const QPointer<DocTab> t = &tab;
    QMessageBox box(QMessageBox::Question, "Niezapisane zmiany",
                    "Rysunek „" + t->title() + "” ma niezapisane zmiany. Zapisać je jako DXF?",
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
    // Qt's Polish catalogue calls Save "Zachowaj"; a drawing is saved.
    box.button(QMessageBox::Save)->setText("Zapisz");
    box.setDefaultButton(QMessageBox::Save);
    box.setEscapeButton(QMessageBox::Cancel);
    QAbstractButton* pressed = boxes::exec(box);
    // Gone while the question waited: there is nothing to answer for.
    if (tab_index(t) < 0) return false;
    const auto answer = pressed ? box.standardButton(pressed) : QMessageBox::Cancel;
    if (answer == QMessageBox::Discard) return true;
    if (answer != QMessageBox::Save) return false;  // Cancel, or the box closed
    // The tab asked about is saved, whatever tab is in front now; a
    // cancelled or failed save keeps it.
    save(*t);
    return tab_index(t) >= 0 && !t->unsaved();
}

void MainWindow::closeEvent(QCloseEvent* e) {
    // The reads run on while the questions are asked: a close called off
    // must not cost the files being opened. What they bring meanwhile is
    // held back until the answers are in, so that no tab changes under a
    // question (a Save answered would save whatever tab had come to the
    // front).
    std::optional<FileReads::Hold> hold;
    if (reads_) hold.emplace(*reads_);
    // The tabs asked keep their answers: a saved one stays saved and
    // nothing is discarded until the window really goes.
    const std::vector<DocTab*> tabs = doc_tabs_;
    for (DocTab* t : tabs) {
        if (!t->unsaved()) continue;
        const int i = tab_index(t);
        if (i < 0) continue;
        doc_bar_->setCurrentIndex(i);
        if (!confirm_discard(*t)) {
            e->ignore();
            return;
        }
    }
    // The close goes ahead: every read stops, and its thread ends, before
    // the window does.
    if (reads_) reads_->stop_all();
    save_layout();
    end_backup();
    e->accept();
}

// ---- drag and drop ---------------------------------------------------------

void MainWindow::dragEnterEvent(QDragEnterEvent* e) {
    if (!openable_files(e->mimeData()).empty()) e->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* e) {
    const std::vector<std::filesystem::path> files = openable_files(e->mimeData());
    if (files.empty()) return;
    e->acceptProposedAction();
    for (const std::filesystem::path& p : files) open_file(p);
}

// ---- command scheme --------------------------------------------------------

void MainWindow::apply_cmd_scheme() {
    using command_table::Scheme;
    const Scheme now = command_table::scheme();
    for (QAction* a : findChildren<QAction*>()) {
        const QString text = a->text();
        const qsizetype tab = text.indexOf('\t');
        if (tab < 0) continue;
        const QString name = text.left(tab);
        const QString shown = text.mid(tab + 1);
        QVariant pl = a->property(PL_KEY);
        if (!pl.isValid()) {
            a->setProperty(PL_KEY, shown);
            pl = shown;
        }
        const QString pl_key = pl.toString();
        // Keys that are no alias ("Esc", "E / Del") stay as they are.
        QString key = pl_key;
        if (const auto cmd = command_table::lookup(pl_key.toStdString(), Scheme::Pl))
            key = QString::fromStdString(command_table::primary(*cmd, now));
        if (key != shown) a->setText(name + '\t' + key);
    }
    // The repeat alias was typed in the scheme just left: the same command
    // repeats under its alias of the new one.
    const Scheme left = now == Scheme::Pl ? Scheme::Cad : Scheme::Pl;
    for (DocTab* t : doc_tabs_) {
        canvas::Canvas* c = t->canvas();
        if (!c || c->cmd.last_cmd.empty()) continue;
        if (const auto cmd = command_table::lookup(c->cmd.last_cmd, left))
            c->cmd.last_cmd = command_table::primary(*cmd, now);
    }
    // The shortcuts window's keys and scheme rows follow the new scheme.
    if (help_win_) help_win_->fill();
}

// ---- program state for the error log --------------------------------------

std::string MainWindow::error_context() const {
    std::vector<std::string> parts;
    if (tab_) {
        const Document& d = tab_->doc();
        parts.push_back("plik: " + (d.file_path ? std::filesystem::path(*d.file_path).filename().string() : "(nowy)"));
        parts.push_back("obiektów: " + num::int_text(static_cast<long long>(d.entities.size())));
        if (const canvas::Canvas* c = tab_->canvas()) {
            if (c->cmd.tool)
                parts.push_back("narzędzie: " + *c->cmd.tool + " (etap " + num::int_text(c->cmd.tool_stage) + ")");
            if (const draw::DrawTool* dt = canvas::running_draw(*c))
                parts.push_back("rysowanie: " + std::string(to_key(dt->kind)));
            parts.push_back("zaznaczonych: " + num::int_text(static_cast<long long>(c->selected.size())));
        }
    }
    std::vector<std::string> cmds;
    for (const auto& [kind, text] : cmd_log)
        if (kind == "cmd") cmds.push_back(text.toStdString());
    if (!cmds.empty()) {
        std::string last;
        for (std::size_t i = cmds.size() > 3 ? cmds.size() - 3 : 0; i < cmds.size(); ++i)
            last += (last.empty() ? "" : ", ") + cmds[i];
        parts.push_back("ostatnie polecenia: " + last);
    }
    std::string out;
    for (const std::string& p : parts) out += (out.empty() ? "" : " · ") + p;
    return out;
}

// ---- help menu -------------------------------------------------------------

void MainWindow::open_manual() {
    if (const auto manual = manual_path()) {
        desktop::open_url(QUrl::fromLocalFile(QString::fromStdString(manual->string())));
        return;
    }
    // A missing manual is offered from the program's page, never an error.
    const auto answer = boxes::question(this, "Instrukcja obsługi",
                                        "Nie znaleziono pliku " + qstr(MANUAL_NAME) + " obok programu.\n\n" +
                                            "Otworzyć stronę programu (" + qstr(app_config::MANUAL_WEB) +
                                            "), gdzie jest do pobrania?",
                                        QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    if (answer == QMessageBox::Yes) desktop::open_url(QUrl("https://" + qstr(app_config::MANUAL_WEB)));
}

void MainWindow::show_log_folder() {
    const std::filesystem::path log = errlog::log_path();
    std::error_code ec;
    if (!std::filesystem::exists(log, ec)) errlog::log_write("Otwarto folder logu (brak błędów do tej pory)");
    desktop::open_url(QUrl::fromLocalFile(QString::fromStdString(log.parent_path().string())));
}

void MainWindow::about() {
    // The last box stays until the next one is made.
    delete about_box_;
    auto* box = new QDialog(this);
    box->setWindowTitle("O programie");
    box->setStyleSheet(theme::style_sheet());
    auto* outer = new QVBoxLayout(box);
    outer->setContentsMargins(18, 16, 18, 14);
    auto* row = new QHBoxLayout;
    auto* icon = new QLabel(box);
    icon->setObjectName("about_icon");
    const QIcon ico = windowIcon().isNull() ? program_start::app_icon() : windowIcon();
    icon->setPixmap(ico.pixmap(84, 84));
    icon->setFixedSize(84, 84);
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addSpacing(10);
    const QString site = "https://" + qstr(app_config::MAKER_WEB);
    about_text_ = "<div style=\"font-size:15px; font-weight:800; color:#1A1814;\">" +
                  QString::fromStdString(app_config::app_name()) + " " +
                  QString::fromStdString(app_config::app_version()) +
                  "</div><div style=\"margin-top:4px;\">Rysunek detali pod laser · DXF → rysunek techniczny<br>"
                  "<span style=\"color:#8A8680;\">(dawniej Ostranvelde)</span></div>"
                  "<div style=\"margin-top:12px;\"><a href=\"" +
                  site + "\">" + qstr(app_config::BRAND) + "</a></div>";
    auto* text = new QLabel(about_text_, box);
    text->setObjectName("about_text");
    text->setTextFormat(Qt::RichText);
    text->setWordWrap(true);
    text->setMinimumWidth(340);
    text->setOpenExternalLinks(false);
    connect(text, &QLabel::linkActivated, box, [](const QString& link) { desktop::open_url(QUrl(link)); });
    row->addWidget(text, 1);
    outer->addLayout(row);
    outer->addSpacing(8);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* ok = new QPushButton("OK", box);
    theme::make_primary(ok);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, box, &QDialog::accept);
    buttons->addWidget(ok);
    outer->addLayout(buttons);
    about_box_ = box;
    box->exec();
}

void MainWindow::open_feedback() {
    // The last dialog stays until the next one is made.
    delete feedback_;
    auto* dlg = new dialogs::VellomarFeedbackDialog(this);
    feedback_ = dlg;
    dlg->exec();
}

// ---- shortcuts window ------------------------------------------------------

void MainWindow::show_help() {
    // One window, hidden on close: its search and section stay for next time.
    if (!help_win_) help_win_ = new HelpDialog(this);
    help_win_->show();
    help_win_->raise();
    help_win_->activateWindow();
}

}  // namespace vm
