#include "gui/mainwindow/main_window.h"
#include "gui/widgets/boxes.h"
#include "gui/widgets/desktop.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QSettings>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QUndoGroup>
#include <QUndoStack>
#include <QUrl>
#include <QVBoxLayout>

#include "core/geom/num.h"
#include "core/services/app_config.h"
#include "core/services/errlog.h"
#include "core/services/own_files.h"
#include "core/services/recent.h"
#include "gui/bars/optbar/tool_options_bar.h"
#include "gui/canvas/canvas.h"
#include "gui/canvas/help_line.h"
#include "gui/cmdline/command_line.h"
#include "gui/crash.h"
#include "gui/i18n.h"
#include "gui/mainwindow/autosave.h"
#include "gui/mainwindow/file_reads.h"
#include "gui/panels/props/props_panel.h"
#include "gui/theme.h"
#include "gui/thumbs/thumb_loader.h"
#include "gui/widgets/elide_label.h"
#include "gui/widgets/qtext.h"

namespace vm {

namespace {

QString qpath(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

constexpr std::string_view TAB_BAR_QSS =
    "QTabBar { background: transparent; }\n"
    "QTabBar::tab { background: #EEEBE4; color: #5A5650; padding: 4px 10px; margin-right: 2px; "
    "border: 1px solid #D4CFC8; border-bottom: none; border-top-left-radius: 4px; border-top-right-radius: 4px; "
    "min-width: 80px; }\n"
    "QTabBar::tab:selected { background: #FFFFFF; color: #1A1814; font-weight: bold; border-top: 2px solid #C8410A; }\n"
    "QTabBar::tab:!selected:hover { background: #F6F4F0; }\n";

// The "+" of the tab row: flat, bold and orange, lit under the mouse.
constexpr std::string_view NEW_TAB_QSS =
    "QToolButton { border: none; background: transparent; color: #C8410A; font-size: 15px; font-weight: bold; "
    "padding: 0 8px; }\n"
    "QToolButton:hover { background: #F6F4F0; }\n";

}  // namespace

// ---- tab bar ---------------------------------------------------------------

DocTabBar::DocTabBar(QWidget* parent) : QTabBar(parent) {
    setTabsClosable(true);
    setMovable(false);
    setDocumentMode(true);
    setExpanding(false);
    setElideMode(Qt::ElideMiddle);
    setUsesScrollButtons(true);
    setDrawBase(false);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setStyleSheet(qstr(TAB_BAR_QSS));
}

QSize DocTabBar::tabSizeHint(int index) const {
    QSize s = QTabBar::tabSizeHint(index);
    // The selected tab's text is bold: without room for it a short name and
    // the close cross would overlap.
    QFont bold = font();
    bold.setBold(true);
    const int want = std::min(QFontMetrics(bold).horizontalAdvance(tabText(index)) + TEXT_EXTRA, MAX_WIDTH);
    s.setWidth(std::max(s.width(), want));
    return s;
}

void DocTabBar::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::MiddleButton) {
        const int i = tabAt(e->position().toPoint());
        if (i >= 0) {
            emit tabCloseRequested(i);
            return;
        }
    }
    QTabBar::mouseReleaseEvent(e);
}

// ---- construction ----------------------------------------------------------

MainWindow::MainWindow(std::optional<std::filesystem::path> path, QWidget* parent) : QMainWindow(parent) {
    // 1. Qt's Polish texts (nothing happens when the start already loaded them).
    i18n::install();
    // 2. The settings store, and the update checker's own.
    settings_ = new QSettings(qstr(app_config::BRAND), qstr(app_config::SETTINGS_APP), this);
    update_settings_ =
        new QSettings(qstr(app_config::BRAND).toLower(), QString::fromStdString(app_config::app_code()), this);
    // 3. The program-state text for the error log; the recovery after an
    //    uncaught error.
    errlog::set_context([this] { return error_context(); });
    crash::set_on_error([this] { recover_after_error(); });
    // A construction that fails (a data folder that cannot be made) is logged
    // after this window is gone: no hook may point at it then.
    struct Hooks {
        bool kept = false;
        ~Hooks() {
            if (kept) return;
            errlog::set_context({});
            crash::set_on_error({});
        }
    } hooks;
    // 4.-5. Empty command log; recent files; the thumbnail loader; the undo
    //    group; no tab yet.
    recent_ = std::make_unique<recent::RecentFiles>();
    thumbs_ = new thumbs::ThumbLoader(this);
    undo_group_ = new QUndoGroup(this);
    // 6.-7. Current colour and linetype, view settings and the command scheme
    //    (drafting.cpp).
    read_drafting_settings();
    // 8. The user interface.
    setup_ui();
    make_actions();
    make_recent_menu();
    make_menus();
    make_toolbars();
    setup_side_panel();
    finish_menus();
    setup_status_bar();
    setup_status_bar_right();
    join_status_keys();
    wire_parts_flow();
    start_update_check();  // the interface's last step
    // 9. Signal wiring of the window's own widgets.
    connect_signals();
    connect_drafting();
    // 10. The actions' alias labels follow the command scheme; 11. the
    //    driving-dimension option joins with its component.
    apply_cmd_scheme();
    props_->dim_drive = acts_->a_drive->isChecked();
    // 12. The first tab.
    new_file();
    // 13. The theme; the dialogs the window owns inherit it.
    setStyleSheet(theme::window_style_sheet());
    // 14. Dropped files are opened (window_services.cpp).
    setAcceptDrops(true);
    // 15. Size, shrunk to the screen; the saved layout (toolbars.cpp).
    first_size();
    restore_layout();
    // 16. Title; the drafting-aid buttons and the options bar follow with the
    //     drafting controls.
    update_title();
    sync_toggle_buttons();
    // 17. The autosave session lock and timer.
    start_backup();
    // 18. The file from the command line.
    if (path) open_file(*path);
    // 19. The copies that crashed windows left, once the window is up.
    start_recovery_check();
    // A data folder that kept nothing at the start (no log, recent list or
    // crash file: read-only, full, or something else in a file's place) is
    // said once, in the prompt line.
    if (const std::string note = own_files::unwritable_note(); !note.empty()) show_prompt(QString::fromStdString(note));
    hooks.kept = true;
}

MainWindow::~MainWindow() {
    errlog::set_context({});
    crash::set_on_error({});
    release_panels();
    // Each tab ends its canvas before its document; done here, while the
    // canvas stack still exists, so that nothing is ended twice. A stack
    // cleared as it goes still signals: the window no longer listens (the
    // autosave copies of unsaved drawings stay for the next start).
    for (DocTab* t : doc_tabs_) {
        if (t->undo()) QObject::disconnect(t->undo(), nullptr, this, nullptr);
        delete t;
    }
    doc_tabs_.clear();
    tab_ = nullptr;
}

void MainWindow::setup_ui() {
    auto* central = new QWidget(this);
    auto* v = new QVBoxLayout(central);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    // The tab row.
    auto* strip = new QWidget(central);
    strip->setObjectName("doc_tab_row");
    strip->setStyleSheet("#doc_tab_row { background: #E4E0D8; border-bottom: 1px solid #D4CFC8; }");
    strip->setAttribute(Qt::WA_StyledBackground, true);
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(4, 3, 4, 0);
    row->setSpacing(2);
    doc_bar_ = new DocTabBar(strip);
    doc_bar_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    row->addWidget(doc_bar_, 0, Qt::AlignBottom);
    btn_new_tab_ = new QToolButton(strip);
    btn_new_tab_->setObjectName("btn_new_tab");
    btn_new_tab_->setAutoRaise(true);
    btn_new_tab_->setText("+");
    btn_new_tab_->setToolTip("Nowy rysunek (Ctrl+N)");
    btn_new_tab_->setStyleSheet(qstr(NEW_TAB_QSS));
    row->addWidget(btn_new_tab_, 0, Qt::AlignVCenter);
    row->addStretch(1);
    v->addWidget(strip);

    // The tool options bar: what the active tool offers; "Wskaż" while idle.
    optbar_ = new optbar::ToolOptionsBar(central);
    v->addWidget(optbar_);

    // The canvas row: one page per tab's canvas; unpinned, the side panel's
    // strip stands in it too.
    canvas_row_ = new QWidget(central);
    canvas_row_->setObjectName("canvas_row");
    auto* h = new QHBoxLayout(canvas_row_);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    canvas_stack_ = new QStackedWidget(canvas_row_);
    h->addWidget(canvas_stack_, 1);
    v->addWidget(canvas_row_, 1);

    // The selection bar floats over the canvas row.
    setup_selection_bar(canvas_row_);

    // The command bar: the prompt line, then the command line.
    auto* bar = new QWidget(central);
    bar->setObjectName("cmd_bar");
    bar->setStyleSheet("#cmd_bar { background: #EEEBE4; border-top: 1px solid #D4CFC8; }");
    bar->setAttribute(Qt::WA_StyledBackground, true);
    auto* b = new QHBoxLayout(bar);
    b->setContentsMargins(8, 4, 8, 4);
    lbl_prompt_ = new widgets::ElideLabel(bar);
    lbl_prompt_->set_text(qstr(canvas::HELP));
    lbl_prompt_->setObjectName("lbl_prompt");
    lbl_prompt_->setStyleSheet("color: #5A5650; font-weight: bold;");
    // A long prompt never widens the window.
    lbl_prompt_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    b->addWidget(lbl_prompt_, 1);
    // The status bar's short notices, in a place of their own (status_bar.cpp).
    lbl_notice_ = make_notice_label(bar);
    b->addWidget(lbl_notice_);
    cmd_ = new CommandLine(bar);
    cmd_->setFixedWidth(CMD_WIDTH);
    b->addWidget(cmd_);
    v->addWidget(bar);

    setCentralWidget(central);

    // Then: actions and menus, tool bars with their tool groups, the side
    // panel dock (setup_side_panel) and the status bar with the coordinate
    // label, drafting aids, combo boxes and the update checker. Each joins
    // here with its component; the status bar stands already, so the pages'
    // notices show.
    setStatusBar(new QStatusBar(this));
}

// ---- accessors -------------------------------------------------------------

Document& MainWindow::doc() const { return tab_->doc(); }
QUndoStack& MainWindow::undo() const { return *tab_->undo(); }
canvas::Canvas& MainWindow::canvas() const { return *tab_->canvas(); }

bool MainWindow::is_active(const canvas::Canvas* c) const { return tab_ && tab_->canvas() == c; }

int MainWindow::tab_index(const DocTab* t) const {
    for (std::size_t i = 0; i < doc_tabs_.size(); ++i)
        if (doc_tabs_[i] == t) return static_cast<int>(i);
    return -1;
}

// ---- tabs ------------------------------------------------------------------

DocTab* MainWindow::add_tab() {
    auto* t = new DocTab(++new_counter_, this);
    // The stored default dimension style; the canvas's flags from the
    // window's controls.
    apply_default_dimstyle(t->doc());
    push_controls(*t->canvas());
    wire_tab(t);
    undo_group_->addStack(t->undo());
    doc_tabs_.push_back(t);
    canvas_stack_->addWidget(t->canvas());
    {
        const QSignalBlocker block(doc_bar_);  // the bar's change must not activate anything yet
        doc_bar_->addTab(t->title());
    }
    activate(t);
    doc_bar_->setCurrentIndex(tab_index(t));  // finds the tab already active
    return t;
}

void MainWindow::wire_tab(DocTab* t) {
    canvas::Canvas* c = t->canvas();
    // The coordinate label, the options bar, the context menu, the dialog
    // requests and the side panel's auto-hide are wired here as those
    // components join.
    connect(c, &canvas::Canvas::prompt, this, [this, c](const QString& text) {
        if (is_active(c)) show_prompt(text);
    });
    connect(c, &canvas::Canvas::selection_changed, this, [this, c] {
        if (is_active(c)) update_props();
    });
    connect(c, &canvas::Canvas::selection_changed, this, [this, c] {
        if (is_active(c)) clear_sel_note();
    });
    connect(c, &canvas::Canvas::forward_text, this, [this](const QString& text) { forward_text(text); });
    connect(c, &canvas::Canvas::underlay_requested, this, [this] { insert_underlay(); });
    connect(c, &canvas::Canvas::app_command, this, [this, c](const QString& name) {
        if (is_active(c)) app_command(name);
    });
    connect(c, &canvas::Canvas::history_key, this, [this, c](bool up) {
        if (is_active(c)) history_key(up);
    });
    wire_tab_panels(t);
    wire_tab_layers(t);
    wire_tab_history(t);
    wire_tab_drafting(t);
    wire_tab_menu(t);
    connect(c, &canvas::Canvas::prompt, this, [this, c](const QString& text) {
        if (is_active(c)) log("msg", text);
    });
    QUndoStack* u = t->undo();
    connect(u, &QUndoStack::cleanChanged, this, [this, t](bool) { update_tab_label(t); });
    connect(u, &QUndoStack::cleanChanged, this, [this, t](bool clean) {
        if (clean && !t->unsaved()) drop_autosave(t);
    });
    connect(u, &QUndoStack::indexChanged, this, [this, t](int) {
        if (t == tab_) update_props();
    });
    connect(u, &QUndoStack::indexChanged, this, [t](int) { ++t->gen; });
}

void MainWindow::activate(DocTab* t) {
    if (tab_ && tab_ != t) {
        panels_leave(tab_);
        if (canvas::Canvas* old = tab_->canvas(); old && !old->idle()) old->cancel(true);
    }
    tab_ = t;
    canvas_stack_->setCurrentWidget(t->canvas());
    undo_group_->setActiveStack(t->undo());
    cmd_->canvas = t->canvas();
    push_controls(*t->canvas());
    panels_take(t);
    hand_over_panels(t);
    sync_scale_combo();
    refresh_layers();
    update_title();
    sync_toggle_buttons();
    show_prompt(qstr(canvas::HELP));
    t->canvas()->setFocus();
}

void MainWindow::on_doc_tab_changed(int i) {
    if (i < 0 || i >= static_cast<int>(doc_tabs_.size())) return;
    if (doc_tabs_[static_cast<std::size_t>(i)] == tab_) return;
    activate(doc_tabs_[static_cast<std::size_t>(i)]);
}

void MainWindow::update_tab_label(DocTab* t) {
    const int i = tab_index(t);
    if (i < 0 || !t->undo()) return;
    doc_bar_->setTabText(i, t->title() + (t->unsaved() ? " *" : ""));
    const auto p = t->path();
    doc_bar_->setTabToolTip(i, p ? qpath(*p) : qstr(UNSAVED_TIP));
    if (t == tab_) update_title();
}

void MainWindow::mark_changed_outside(DocTab* t) {
    // The autosave copies it at its next tick, as after a step.
    ++t->gen;
    if (std::exchange(t->changed_outside, true)) return;
    update_tab_label(t);
}

DocTab* MainWindow::new_file() {
    DocTab* t = add_tab();
    update_tab_label(t);
    return t;
}

bool MainWindow::close_tab(std::optional<int> index) {
    const int i = index ? *index : tab_index(tab_);
    if (i < 0 || i >= static_cast<int>(doc_tabs_.size())) return false;
    const QPointer<DocTab> t = doc_tabs_[static_cast<std::size_t>(i)];
    if (t->unsaved()) {
        doc_bar_->setCurrentIndex(i);
        // The answer is about this tab: a read that ended meanwhile may have
        // brought another to the front, and a closed tab is not closed again.
        if (!confirm_discard(*t) || tab_index(t) < 0) return false;
    }
    if (doc_tabs_.size() == 1) {
        if (t->is_pristine()) return true;
        new_file();  // the window never has no tab
    }
    const int at = tab_index(t);
    doc_tabs_.erase(doc_tabs_.begin() + at);
    doc_bar_->removeTab(at);  // the bar's change activates the tab now at that place
    if (tab_ == t) activate(doc_tabs_[static_cast<std::size_t>(std::min(at, static_cast<int>(doc_tabs_.size()) - 1))]);
    drop_autosave(t);
    if (reads_) reads_->tab_closed(t);
    undo_group_->removeStack(t->undo());
    canvas_stack_->removeWidget(t->canvas());
    t->canvas()->setParent(nullptr);  // owned by the tab alone until it goes
    t->canvas()->hide();
    // The window stops listening at once: a stack that is cleared as it goes
    // still signals, possibly when the window itself is being destroyed.
    QObject::disconnect(t->undo(), nullptr, this, nullptr);
    QObject::disconnect(t->canvas(), nullptr, this, nullptr);
    // The closing signal may come from the tab's own widgets: they go once
    // control is back in the event loop.
    t->deleteLater();
    return true;
}

void MainWindow::close_other_tabs(int keep) {
    if (keep < 0 || keep >= static_cast<int>(doc_tabs_.size())) return;
    DocTab* kept = doc_tabs_[static_cast<std::size_t>(keep)];
    const std::vector<DocTab*> others = doc_tabs_;
    for (DocTab* t : others) {
        if (t == kept) continue;
        const int i = tab_index(t);
        if (i < 0) continue;
        if (!close_tab(i)) return;
    }
}

void MainWindow::next_tab(int step) {
    const int n = static_cast<int>(doc_tabs_.size());
    if (n <= 1) return;
    const int i = ((tab_index(tab_) + step) % n + n) % n;
    doc_bar_->setCurrentIndex(i);
}

DocTab* MainWindow::find_open(const std::filesystem::path& path) const {
    const std::string key = recent::path_key(path.string());
    for (DocTab* t : doc_tabs_) {
        // A tab is open on the file it saves to: after Save As the file it
        // was read from is another's to open.
        const std::optional<std::filesystem::path> p = t->path() ? t->path() : t->image_path;
        if (p && recent::path_key(p->string()) == key) return t;
    }
    return nullptr;
}

std::unique_ptr<QMenu> MainWindow::doc_bar_menu(const QPoint& pos) {
    auto m = std::make_unique<QMenu>(this);
    // The icon "new" joins with the icon set.
    m->addAction("Nowy rysunek\tCtrl+N", this, [this] { new_file(); });
    const int i = doc_bar_->tabAt(pos);
    if (i < 0 || i >= static_cast<int>(doc_tabs_.size())) return m;
    m->addSeparator();
    m->addAction("Zamknij\tCtrl+W", this, [this, i] { close_tab(i); });
    QAction* others = m->addAction("Zamknij pozostałe", this, [this, i] { close_other_tabs(i); });
    others->setEnabled(doc_tabs_.size() > 1);
    const auto p = doc_tabs_[static_cast<std::size_t>(i)]->path();
    if (!p) return m;
    const QString path = qpath(*p);
    m->addSeparator();
    m->addAction("Kopiuj ścieżkę", this, [path] { QApplication::clipboard()->setText(path); });
    m->addAction("Pokaż w folderze", this, [p] { desktop::open_url(QUrl::fromLocalFile(qpath(p->parent_path()))); });
    return m;
}

// ---- errors ----------------------------------------------------------------

void MainWindow::recover_after_error() {
    if (!tab_) return;
    if (canvas::Canvas* c = tab_->canvas()) c->recover_after_error();
    autosave_now();
    show_prompt(qstr(RECOVERED));
}

// ---- prompt line -----------------------------------------------------------

QLabel& MainWindow::prompt_line() const { return *lbl_prompt_; }

void MainWindow::show_prompt(const QString& text) {
    // Cut with "…" where the line is narrower; the tooltip then holds it all.
    lbl_prompt_->set_text(text, text.size() > PROMPT_TIP_LEN ? text : QString());
}

// ---- manual ----------------------------------------------------------------

std::optional<std::filesystem::path> manual_path() {
    std::error_code ec;
    const std::filesystem::path program = app_config::program_dir();
    std::vector<std::filesystem::path> places{program / MANUAL_NAME, program / "docs" / MANUAL_NAME};
    // A run from the source tree (the program lives below it).
    const std::filesystem::path base = i18n::base_folder();
    if (base != program) {
        places.push_back(base / "docs" / "instrukcja" / MANUAL_NAME);
        places.push_back(base / "dist" / MANUAL_NAME);
        places.push_back(base / MANUAL_NAME);
    }
    for (const auto& p : places)
        if (std::filesystem::is_regular_file(p, ec)) return p;
    return std::nullopt;
}

}  // namespace vm
