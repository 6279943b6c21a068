// The browser's window, its settings and its closing.
#include "gui/dialogs/file_browser.h"

#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QShortcut>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/services/app_config.h"
#include "core/services/recent.h"
#include "gui/qtdiag.h"
#include "gui/theme.h"
#include "gui/thumbs/thumb_loader.h"
#include "gui/widgets/elide_label.h"
#include "gui/widgets/icons.h"
#include "gui/widgets/screen_area.h"
#include "gui/widgets/wheel_filter.h"

namespace vm::dialogs {

namespace {

// Passes the length on, as a string_view need not end in a zero byte.
QString qs(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// The rules find their widgets by object name, so each name after a # must match a setObjectName()
// call in the build methods. Renaming a widget there drops its style without an error.
constexpr std::string_view STYLE =
    "QListWidget#places { background: #EEEBE4; border: none; padding: 4px; }\n"
    "QListWidget#places::item { padding: 5px 6px; border-radius: 4px; }\n"
    "QListWidget#places::item:selected { background: #C8410A; color: #F5F2ED; }\n"
    "QListWidget#places::item:hover:!selected { background: #FDEAE0; }\n"
    "QListWidget#tiles { background: #FFFFFF; border: 1px solid #D4CFC8; }\n"
    "QListWidget#tiles::item { border-radius: 6px; padding: 4px; margin: 2px; }\n"
    "QListWidget#tiles::item:selected { background: #FDEAE0; color: #1A1814; border: 1px solid #C8410A; }\n"
    "QListWidget#tiles::item:hover:!selected { background: #F5F2ED; }\n"
    "QLabel#preview { background: #FFFFFF; border: 1px solid #D4CFC8; border-radius: 4px; color: #8A8680; }\n"
    "QLabel#pv_name { font-size: 10pt; font-weight: bold; color: #1A1814; }\n"
    "QToolButton#nav { padding: 4px; border-radius: 4px; }\n"
    "QToolButton#nav:checked { background: #C8410A; }\n";

constexpr std::string_view NOTE_STYLE = "color: #8A8680; font-size: 7.5pt;";
constexpr std::string_view FILTER_STYLE = "color: #8A8680;";

// The information rows; those marked are hidden in save mode.
struct InfoRow {
    // Serves both as the visible caption and as the key stored beside the value label in
    // info_values_.
    std::string_view label;
    bool in_save;
};
// The order here is the order on screen. Code that looks a value up by its caption depends on
// these exact strings, colon included.
constexpr std::array<InfoRow, 7> INFO_ROWS{{
    {"Gabaryt:", true},
    {"Format:", true},
    {"Jednostki:", false},
    {"Obiekty:", false},
    {"Warstwy:", false},
    {"Zmieniono:", true},
    {"Rozmiar:", false},
}};

// There is no default case, so a compiler can warn when a mode is added without a text. The final
// return covers a value outside the enumeration. A caller's ok_text takes precedence over this.
QString ok_text_of(BrowserMode m) {
    switch (m) {
        case BrowserMode::Open: return "Otwórz";
        case BrowserMode::Save: return "Zapisz";
        case BrowserMode::Folder: return "Wybierz ten folder";
    }
    return {};
}

QString name_label_of(BrowserMode m) {
    switch (m) {
        case BrowserMode::Open: return "Plik:";
        case BrowserMode::Save: return "Nazwa pliku:";
        case BrowserMode::Folder: return "Folder:";
    }
    return {};
}

// The button is created without a parent; it gets one when the row's layout is placed in the
// dialog. The shared object name gives these buttons their common style.
QToolButton* nav_button(const char* icon, const QString& tip) {
    auto* b = new QToolButton;
    b->setObjectName("nav");
    b->setIcon(icons::icon(icon));
    b->setIconSize(QSize(20, 20));
    b->setToolTip(tip);
    b->setAutoRaise(true);
    return b;
}

// Qt reports the main key as Key_Return and the one on the numeric keypad as Key_Enter.
bool is_enter(const QKeyEvent* k) { return k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter; }

}  // namespace

// Uses default traits; the constructor below does all the work.
FileBrowserDialog::FileBrowserDialog(QWidget* parent, BrowserArgs args)
    : FileBrowserDialog(parent, std::move(args), BrowserTraits{}) {}

// The steps run in a fixed order: the lists and helpers, then the settings, then the widgets, then
// the stored state that is applied to those widgets, and the start folder last. A recent list or
// loader passed in is only borrowed and must outlive the dialog; one that is not passed in is
// created and owned here.
FileBrowserDialog::FileBrowserDialog(QWidget* parent, BrowserArgs args, BrowserTraits traits)
    : QDialog(parent),
      mode_(args.mode),
      traits_(std::move(traits)),
      filter_name_(args.filter_name),
      library_dir_(args.library_dir) {
    // Extensions are held in lower case, here and in set_exts(), because strip_known_ext() looks
    // them up by exact comparison.
    for (const QString& e : args.exts) exts_.push_back(e.toLower());
    // Choosing a folder involves no file extension, so a list given by the caller is dropped.
    if (mode_ == BrowserMode::Folder) exts_.clear();
    for (QString& e : traits_.strip_exts) e = e.toLower();
    if (args.recent) {
        recent_ = args.recent;
    } else {
        own_recent_ = std::make_unique<recent::RecentFiles>();
        recent_ = own_recent_.get();
    }
    // The raw pointer is what the rest of the class uses; own_loader_ only keeps the dialog's own
    // loader alive.
    if (args.loader) {
        loader_ = args.loader;
    } else {
        own_loader_ = std::make_unique<thumbs::ThumbLoader>();
        loader_ = own_loader_.get();
    }
    settings_ = std::make_unique<QSettings>(qs(app_config::BRAND), qs(app_config::SETTINGS_APP));
    setWindowTitle(args.title ? *args.title : qs(label_of(mode_)));
    setStyleSheet(qs(STYLE));
    // With this as the context object, Qt drops the connection when the dialog is destroyed, which
    // matters for a borrowed loader that lives on.
    connect(
        loader_, &thumbs::ThumbLoader::ready, this,
        [this](const QString& path, const QImage& image, const thumbs::Info& info) { on_thumb(path, image, info); });
    build_window();
    // The button exists only after build_window(), and it is created there without a text.
    ok_->setText(args.ok_text ? *args.ok_text : ok_text_of(mode_));
    restore_settings();
    // Comes last, so that the first folder is shown with the view and sort order already restored.
    go_start(args.start);
}

FileBrowserDialog::~FileBrowserDialog() = default;

// ---- the window --------------------------------------------------------------

void FileBrowserDialog::build_window() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(8, 8, 8, 8);
    build_nav_row(outer);
    build_panes(outer);
    build_name_row(outer);
    setSizeGripEnabled(true);
    build_keys();
}

void FileBrowserDialog::build_nav_row(QVBoxLayout* outer) {
    auto* row = new QHBoxLayout;
    back_ = nav_button("nav_back", "Wstecz (Alt+←)");
    up_ = nav_button("nav_up", "Folder wyżej (Backspace)");
    path_edit_ = new QLineEdit;
    path_edit_->setObjectName("path_field");
    path_edit_->setPlaceholderText("Ścieżka folderu — wpisz i Enter");
    // Sends the field's key presses through eventFilter(), which keeps Enter from also reaching
    // the default button.
    path_edit_->installEventFilter(this);
    refresh_ = nav_button("refresh", "Odśwież (F5)");
    new_folder_ = new QPushButton(icons::icon("folder_new"), "Nowy folder");
    new_folder_->setToolTip("Utwórz nowy folder w bieżącym folderze (Ctrl+Shift+N)");
    new_folder_->setObjectName("new_folder");
    // Keeps Enter elsewhere in the dialog from pressing this button.
    new_folder_->setAutoDefault(false);
    search_ = new QLineEdit;
    search_->setObjectName("search");
    search_->setPlaceholderText("Szukaj…");
    search_->setClearButtonEnabled(true);
    search_->addAction(icons::icon("search"), QLineEdit::LeadingPosition);
    search_->setMaximumWidth(220);
    sort_ = new QComboBox;
    sort_->setObjectName("sort");
    // restore_settings() uses the numeric value of a BrowserSort as an index into this box, so the
    // table must list the sorts in the order of the enumeration.
    for (const auto& r : BROWSER_SORTS) sort_->addItem(qs(r.label), qs(r.key));
    sort_->setToolTip("Sortowanie");
    auto* wheel = new widgets::WheelFilter(this);
    wheel->install_on(sort_);
    tiles_toggle_ = nav_button("view_tiles", qs(label_of(BrowserView::Tiles)));
    list_toggle_ = nav_button("view_list", qs(label_of(BrowserView::List)));
    // The two buttons are not in a group, so a click on the checked one would uncheck it.
    // set_view() runs after each click and sets both states again.
    tiles_toggle_->setCheckable(true);
    list_toggle_->setCheckable(true);
    for (QWidget* w : {static_cast<QWidget*>(back_), static_cast<QWidget*>(up_)}) row->addWidget(w);
    row->addWidget(path_edit_, 1);
    row->addWidget(refresh_);
    row->addWidget(new_folder_);
    row->addWidget(search_);
    row->addWidget(sort_);
    row->addWidget(tiles_toggle_);
    row->addWidget(list_toggle_);
    outer->addLayout(row);

    connect(back_, &QToolButton::clicked, this, [this] { go_back(); });
    connect(up_, &QToolButton::clicked, this, [this] { go_up(); });
    connect(refresh_, &QToolButton::clicked, this, [this] { refresh(); });
    connect(new_folder_, &QPushButton::clicked, this, [this] { new_folder(); });
    // Filters at each change, typed or set by code, the clear button included.
    connect(search_, &QLineEdit::textChanged, this, [this] { populate(); });
    connect(sort_, &QComboBox::currentIndexChanged, this, [this] { populate(); });
    connect(tiles_toggle_, &QToolButton::clicked, this, [this] { set_view(BrowserView::Tiles); });
    connect(list_toggle_, &QToolButton::clicked, this, [this] { set_view(BrowserView::List); });
}

// Builds the places, the files and the details side by side. The files have two widgets, tiles and
// a list, which share one stack and the same handlers.
void FileBrowserDialog::build_panes(QVBoxLayout* outer) {
    splitter_ = new QSplitter(Qt::Horizontal);
    places_ = new QListWidget;
    places_->setObjectName("places");
    places_->setIconSize(QSize(18, 18));
    places_->setMinimumWidth(150);
    connect(places_, &QListWidget::itemClicked, this, [this](QListWidgetItem* it) { place_clicked(it); });

    tiles_ = new QListWidget;
    tiles_->setObjectName("tiles");
    tiles_->setViewMode(QListView::IconMode);
    tiles_->setIconSize(QSize(TILE_PX, TILE_PX));
    tiles_->setGridSize(QSize(156, 172));
    tiles_->setResizeMode(QListView::Adjust);
    tiles_->setMovement(QListView::Static);
    tiles_->setWordWrap(true);
    // Promises Qt that the items have one size, which spares it measuring each of them in a large
    // folder.
    tiles_->setUniformItemSizes(true);
    tiles_->setTextElideMode(Qt::ElideMiddle);
    tiles_->setSelectionMode(QAbstractItemView::SingleSelection);
    tiles_->setContextMenuPolicy(Qt::CustomContextMenu);
    // Lets eventFilter() handle Enter and Backspace while a view has the focus.
    tiles_->installEventFilter(this);

    list_ = new QTreeWidget;
    list_->setObjectName("list");
    list_->setRootIsDecorated(false);
    list_->setAlternatingRowColors(true);
    list_->setUniformRowHeights(true);
    list_->setIconSize(QSize(20, 20));
    list_->setHeaderLabels({"Nazwa", "Zmieniono", "Rozmiar", "Gabaryt [mm]", "Wersja"});
    // A click on a column header sorts this list by that column, apart from the order chosen in
    // the sort box.
    list_->setSortingEnabled(true);
    list_->sortByColumn(0, Qt::AscendingOrder);
    list_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int c = 1; c < 5; ++c) list_->header()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    list_->installEventFilter(this);
    connect(tiles_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { open_context_menu(BrowserView::Tiles, pos); });
    connect(list_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { open_context_menu(BrowserView::List, pos); });

    // Both views keep an item's full path in Qt::UserRole, the list in column 0. The handlers read
    // only that, so the visible text may be shortened freely.
    connect(tiles_, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* it) { activate(it->data(Qt::UserRole).toString()); });
    connect(list_, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* it) { activate(it->data(0, Qt::UserRole).toString()); });
    // The signal also comes with a null item, for instance when the view is cleared. It is
    // ignored, so the details are not changed by it.
    connect(tiles_, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* it) {
        if (it) selected(it->data(Qt::UserRole).toString());
    });
    connect(list_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* it) {
        if (it) selected(it->data(0, Qt::UserRole).toString());
    });

    stack_ = new QStackedWidget;
    stack_->addWidget(tiles_);
    stack_->addWidget(list_);

    splitter_->addWidget(places_);
    splitter_->addWidget(stack_);
    splitter_->addWidget(build_right_pane());
    // Only the middle pane grows with the window; the two outer ones keep their width until the
    // user drags a divider.
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);
    splitter_->setStretchFactor(2, 0);
    outer->addWidget(splitter_, 1);
}

// Returns a widget without a parent; adding it to the splitter makes the splitter its owner.
QWidget* FileBrowserDialog::build_right_pane() {
    auto* pane = new QWidget;
    pane->setMinimumWidth(250);
    auto* v = new QVBoxLayout(pane);
    v->setContentsMargins(6, 0, 0, 0);
    preview_ = new QLabel(qs(EMPTY_PREVIEW));
    preview_->setObjectName("preview");
    preview_->setAlignment(Qt::AlignCenter);
    preview_->setMinimumSize(150, 150);
    // A fixed height keeps the rows below from moving when the picture changes. Save mode has its
    // own height.
    preview_->setFixedHeight(mode_ == BrowserMode::Save ? PREVIEW_SAVE_PX : PREVIEW_PX);
    preview_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    v->addWidget(preview_);
    pv_name_ = new QLabel;
    pv_name_->setObjectName("pv_name");
    pv_name_->setWordWrap(true);
    v->addWidget(pv_name_);
    info_form_ = new QFormLayout;
    info_form_->setHorizontalSpacing(10);
    info_form_->setVerticalSpacing(2);
    for (const InfoRow& r : INFO_ROWS) {
        auto* value = new QLabel;
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        info_form_->addRow(qs(r.label), value);
        // Hidden rows are still created and recorded, so the code that fills the values finds the
        // same entries in each mode. The row must already be in the form before it can be hidden.
        if (mode_ == BrowserMode::Save && !r.in_save) info_form_->setRowVisible(value, false);
        info_values_.emplace_back(qs(r.label), value);
    }
    v->addLayout(info_form_);
    note_ = new QLabel;
    note_->setObjectName("note");
    note_->setWordWrap(true);
    note_->setStyleSheet(qs(NOTE_STYLE));
    v->addWidget(note_);
    // The pin button is created in Open mode alone. It starts disabled, as no file is selected
    // yet.
    if (mode_ == BrowserMode::Open) {
        pin_ = new QPushButton(icons::icon("pin"), "Przypnij");
        pin_->setObjectName("pin");
        pin_->setToolTip("Przypięte pliki są zawsze pod ręką w „Przypięte”");
        pin_->setEnabled(false);
        pin_->setAutoDefault(false);
        v->addWidget(pin_);
        connect(pin_, &QPushButton::clicked, this, [this] { toggle_pin(); });
    }
    // An empty layout placed before the stretch, so widgets added to it later sit directly below
    // the details and not at the bottom of the pane.
    extra_ = new QVBoxLayout;
    v->addLayout(extra_);
    v->addStretch(1);
    return pane;
}

void FileBrowserDialog::build_name_row(QVBoxLayout* outer) {
    auto* row = new QHBoxLayout;
    name_label_ = new QLabel(name_label_of(mode_));
    name_edit_ = new QLineEdit;
    name_edit_->setObjectName("name_field");
    // In Folder mode the field only displays a folder; a path is typed in the path field above.
    name_edit_->setReadOnly(mode_ == BrowserMode::Folder);
    // The field takes the spare width and never less than a typed path needs.
    name_edit_->setMinimumWidth(NAME_MIN_W);
    name_edit_->installEventFilter(this);
    name_label_->setBuddy(name_edit_);
    // Shows the extension that target_path() will append, so the user need not type it. set_exts()
    // must update it when the extensions change.
    ext_label_ = new QLabel(mode_ == BrowserMode::Save ? save_ext() : QString());
    ext_label_->setObjectName("ext_label");
    ext_label_->setMinimumWidth(36);
    // A long list of patterns is cut in the middle, the counts kept; the
    // tooltip holds it all.
    filter_label_ = new widgets::ElideLabel(nullptr, Qt::ElideMiddle);
    filter_label_->set_hint_limit(FILTER_HINT_W);
    filter_label_->setObjectName("filter_label");
    filter_label_->setStyleSheet(qs(FILTER_STYLE));
    ok_ = new QPushButton;
    theme::make_primary(ok_);
    // Enter in a widget that does not handle the key itself presses this button.
    ok_->setDefault(true);
    cancel_ = new QPushButton("Anuluj");
    cancel_->setAutoDefault(false);
    row->addWidget(name_label_);
    row->addWidget(name_edit_, 1);
    row->addWidget(ext_label_);
    row->addWidget(filter_label_);
    row->addSpacing(12);
    row->addWidget(ok_);
    row->addWidget(cancel_);
    outer->addLayout(row);
    connect(ok_, &QPushButton::clicked, this, [this] { ok(); });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
}

// These shortcuts work wherever the focus is in the dialog. Backspace and Enter are left to
// eventFilter() on purpose of their focus: as shortcuts here they would take Backspace away from
// the text fields.
void FileBrowserDialog::build_keys() {
    // The dialog is the parent of each shortcut, so they are deleted together with it.
    const auto key = [this](const char* seq, auto fn) {
        auto* s = new QShortcut(QKeySequence(seq), this);
        connect(s, &QShortcut::activated, this, fn);
    };
    key("Ctrl+F", [this] {
        search_->setFocus(Qt::ShortcutFocusReason);
        search_->selectAll();
    });
    key("F5", [this] { refresh(); });
    key("Ctrl+Shift+N", [this] { new_folder(); });
    key("F7", [this] { new_folder(); });
    key("Alt+Left", [this] { go_back(); });
    key("Alt+Up", [this] { go_up(); });
}

// Enter in the path field is the path entry and in the name field OK, never
// also the default button; Backspace and Return in a view go up and
// activate.
bool FileBrowserDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
    const auto* k = static_cast<QKeyEvent*>(event);
    // A key with Ctrl, Alt or Shift is passed on untouched. The keypad flag is masked out because
    // the keypad's Enter carries it and must act like the main one.
    if (k->modifiers() & ~Qt::KeypadModifier) return QDialog::eventFilter(watched, event);
    // Returning true ends the event here. Passed on, it would reach QDialog, which would press OK
    // while the user only meant to change the folder.
    if (watched == path_edit_ && is_enter(k)) {
        path_entered();
        return true;
    }
    if (watched == name_edit_ && is_enter(k)) {
        ok();
        return true;
    }
    // Backspace is taken only in the two views; in the text fields it falls through and deletes a
    // character as usual.
    if (watched == tiles_ || watched == list_) {
        if (k->key() == Qt::Key_Backspace) {
            go_up();
            return true;
        }
        if (is_enter(k)) {
            activate(current_path());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ---- settings ------------------------------------------------------------------

QString FileBrowserDialog::key(const char* name) const { return traits_.settings_prefix + name; }

// Each stored value may be missing or unusable, and each has its own fallback: the default size,
// the default pane widths, the tiles view and the first sort order.
void FileBrowserDialog::restore_settings() {
    const QByteArray geom = settings_->value(key("geom")).toByteArray();
    if (geom.isEmpty() || !restoreGeometry(geom)) resize(WINDOW_W, WINDOW_H);
    // Never larger than the screen it opens on (a laptop's, or a smaller one
    // than the size was stored on).
    screen_area::keep_on_screen(this);
    const QByteArray split = settings_->value(key("split")).toByteArray();
    if (split.isEmpty() || !splitter_->restoreState(split))
        splitter_->setSizes({PANE_WIDTHS[0], PANE_WIDTHS[1], PANE_WIDTHS[2]});
    // Only the exact key of the list view selects it; a missing or unknown value gives the tiles.
    const bool list = settings_->value(key("view")).toString() == qs(to_key(BrowserView::List));
    stack_->setCurrentWidget(list ? static_cast<QWidget*>(list_) : tiles_);
    tiles_toggle_->setChecked(!list);
    list_toggle_->setChecked(list);
    const auto sort = from_key<BrowserSort>(settings_->value(key("sort")).toString().toStdString());
    // Changing the index would otherwise call populate() before go_start() has chosen a folder.
    // The signals stay blocked until the function returns.
    const QSignalBlocker quiet(sort_);
    sort_->setCurrentIndex(sort ? static_cast<int>(*sort) : 0);
}

// These keys go through key(), so dialogs with different prefixes keep separate layouts.
// "recent_dirs" and "last_dir" are stored without the prefix and are shared between them.
void FileBrowserDialog::write_settings() {
    settings_->setValue(key("geom"), saveGeometry());
    settings_->setValue(key("split"), splitter_->saveState());
    settings_->setValue(key("view"), qs(to_key(view())));
    settings_->setValue(key("sort"), qs(to_key(sort())));
    // Without a current folder the value stored earlier is left in place.
    if (cur_dir_) settings_->setValue(key("dir"), *cur_dir_);
    settings_->sync();
}

// Returns the stored folders, newest first, without checking that they still exist. Empty strings,
// and values of another type, are left out.
QStringList FileBrowserDialog::recent_dirs() const {
    const QVariant v = settings_->value("recent_dirs");
    QStringList out;
    // QSettings can give back a list of one entry as a plain string, so that form is read as a
    // list of one.
    if (v.typeId() == QMetaType::QString) {
        if (!v.toString().isEmpty()) out.push_back(v.toString());
        return out;
    }
    if (v.typeId() == QMetaType::QStringList || v.typeId() == QMetaType::QVariantList) {
        for (const QVariant& e : v.toList())
            if (e.typeId() == QMetaType::QString && !e.toString().isEmpty()) out.push_back(e.toString());
    }
    return out;
}

void FileBrowserDialog::remember_dir(const QString& folder) {
    // A folder that cannot be found is not recorded, and the stored list stays as it was.
    if (!is_folder(folder)) return;
    const QString path = absolute_path(folder);
    // Normalised paths are used only for comparing; the path is stored in its absolute form.
    const QString norm = normalised_path(path);
    // The folder goes to the front and its older entry is left out: with A, B, C stored,
    // remembering B gives B, A, C. When the list grows beyond STORED_RECENT_DIRS, the entries at
    // the end, the oldest, are dropped.
    QStringList dirs{path};
    for (const QString& d : recent_dirs())
        if (normalised_path(d) != norm) dirs.push_back(d);
    while (dirs.size() > STORED_RECENT_DIRS) dirs.removeLast();
    settings_->setValue("recent_dirs", dirs);
    settings_->setValue("last_dir", path);
    settings_->sync();
}

// Tries the last folder, then the recent ones from the newest, then this dialog's own stored
// folder. Those that no longer exist are passed over, such as one on a drive that was unplugged;
// if none is left, the result is empty.
std::optional<QString> FileBrowserDialog::last_dir() const {
    QStringList candidates{settings_->value("last_dir").toString()};
    candidates += recent_dirs();
    candidates.push_back(settings_->value(key("dir")).toString());
    for (const QString& c : candidates)
        if (is_folder(c)) return absolute_path(c);
    return std::nullopt;
}

// ---- running and closing ---------------------------------------------------------

int FileBrowserDialog::exec() {
    // Runs only around the modal loop, so a dialog opened with show() or open() does not start it.
    qtdiag::start();
    // Stopped however the loop ends, an error included.
    struct Stop {
        // A destructor runs on a normal return and on an exception alike, so each start() is
        // paired with a stop().
        ~Stop() { qtdiag::stop(); }
    } stop;
    return QDialog::exec();
}

// Both accept() and reject() end here, which makes it the one place for the closing work.
void FileBrowserDialog::done(int r) {
    if (r == QDialog::Accepted) {
        // A saved path takes precedence over a selected one. For a file its folder is remembered,
        // for a folder the folder itself.
        const std::optional<QString> chosen = saved_path_ ? saved_path_ : selected_path_;
        if (chosen) remember_dir(is_folder(*chosen) ? *chosen : folder_of(*chosen));
    }
    // Also done after a cancel, so the size, panes, view and sort order are kept; only the recent
    // folders depend on acceptance.
    write_settings();
    // The loader may be borrowed and outlive the dialog, so its waiting work is cancelled here and
    // not left to its destruction.
    loader_->cancel_pending();
    QDialog::done(r);
}

// ---- hooks and small answers -------------------------------------------------------

WriteOutcome FileBrowserDialog::write(const QString&, const backup::ExpectedTarget&) { return WriteOutcome::Written; }

// The first extension is the one a saved file gets, so the order in the caller's list matters.
// With an empty list nothing is appended.
QString FileBrowserDialog::save_ext() const { return exts_.isEmpty() ? QString() : exts_.front(); }

// Replaces the extensions while the dialog is open. Without a filter_name the earlier one is kept.
void FileBrowserDialog::set_exts(const QStringList& exts, const std::optional<QString>& filter_name) {
    exts_.clear();
    for (const QString& e : exts) exts_.push_back(e.toLower());
    if (filter_name) filter_name_ = *filter_name;
    if (mode_ == BrowserMode::Save) ext_label_->setText(save_ext());
    // The entries on screen were read with the old extensions, so they are loaded again, but only
    // when a folder is set and showing_list() is false.
    if (!showing_list() && cur_dir_) load_entries();
}

// Removes one known extension and leaves other endings alone: with ".dxf" known, "part.dxf"
// becomes "part", while "part.v2" keeps its ending because it belongs to the name.
QString FileBrowserDialog::strip_known_ext(const QString& name) const {
    const QString e = ext_of(name);
    if (!e.isEmpty() && (exts_.contains(e) || traits_.strip_exts.contains(e))) return name.left(name.size() - e.size());
    return name;
}

std::optional<QString> FileBrowserDialog::folder() const {
    // A folder typed in the path field counts even before Enter is pressed, as long as it exists.
    // Otherwise the answer is the folder last opened, which may be none.
    if (source_ == BrowserSource::Dir) {
        const QString typed = trim_typed(path_edit_->text());
        if (!typed.isEmpty() && is_folder(absolute_path(typed))) return absolute_path(typed);
    }
    return cur_dir_;
}

// Stripping before appending avoids a double ending: with ".dxf" as the save extension, "plate"
// and "plate.dxf" both give "plate.dxf". The test for an empty name must come before the extension
// is added, or it would never succeed.
std::optional<QString> FileBrowserDialog::target_path() const {
    QString name = strip_known_ext(trim_typed(name_edit_->text()));
    if (name.isEmpty()) return std::nullopt;
    name += save_ext();
    // A full path typed as the name stands on its own, and the current folder is ignored.
    if (QDir::isAbsolutePath(name)) return absolute_path(name);
    const auto dir = folder();
    if (!dir) return std::nullopt;
    return join_path(*dir, name);
}

// The visible page of the stack is the record of the view; the toggle buttons only mirror it.
BrowserView FileBrowserDialog::view() const {
    return stack_->currentWidget() == list_ ? BrowserView::List : BrowserView::Tiles;
}

void FileBrowserDialog::set_view(BrowserView kind) {
    stack_->setCurrentWidget(kind == BrowserView::List ? static_cast<QWidget*>(list_) : tiles_);
    tiles_toggle_->setChecked(kind == BrowserView::Tiles);
    list_toggle_->setChecked(kind == BrowserView::List);
    // Each view has its own current item, so the previewed file is selected again in the view that
    // has just appeared.
    if (previewed_) select_path(*previewed_);
}

}  // namespace vm::dialogs
