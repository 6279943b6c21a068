// The library page's layout and its buttons.
#include "gui/panels/library/library_panel.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "core/services/path_utf8.h"
#include "gui/reading/file_read.h"
#include "gui/theme.h"
#include "gui/widgets/desktop.h"
#include "gui/widgets/icons.h"
#include "gui/widgets/qtext.h"

namespace vm::panels {

namespace {

QToolButton* tool_button(QWidget* parent, std::string_view icon, const char* tip) {
    auto* b = new QToolButton(parent);
    if (!icon.empty()) b->setIcon(icons::icon(icon));
    b->setIconSize(QSize(18, 18));
    b->setAutoRaise(true);
    b->setToolTip(QString::fromUtf8(tip));
    return b;
}

}  // namespace

LibraryPanel::LibraryPanel(const std::filesystem::path& folder, QWidget* parent) : QWidget(parent), folder_(folder) {
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(4, 4, 4, 4);
    lay->setSpacing(4);

    auto* top = new QHBoxLayout;
    top->setSpacing(2);
    search_ = new QLineEdit(this);
    search_->setPlaceholderText("Szukaj części…");
    search_->setClearButtonEnabled(true);
    top->addWidget(search_, 1);
    QToolButton* add =
        tool_button(this, "add_lib", "Dodaj zaznaczenie z rysunku do biblioteki (zapisze DXF w folderze)");
    QToolButton* open = tool_button(this, "folder", "Otwórz folder biblioteki (wrzuć tam własne pliki DXF)");
    QToolButton* again = tool_button(this, "refresh", "Odśwież listę plików");
    QToolButton* help = tool_button(this, {}, "Skąd brać pliki DXF · zmiana folderu");
    help->setText("?");
    help->setStyleSheet("QToolButton { font-weight: bold; font-size: 13px; color: #C8410A; }");
    for (QToolButton* b : {add, open, again, help}) top->addWidget(b);
    lay->addLayout(top);

    auto* split = new QSplitter(Qt::Vertical, this);
    split->setChildrenCollapsible(false);
    tree_ = new QTreeWidget(split);
    tree_->setHeaderHidden(true);
    tree_->setIconSize(QSize(28, 20));
    tree_->setToolTip("Klik — podgląd i parametry · Dwuklik — wstaw");
    tree_->installEventFilter(this);

    // The part's side scrolls on a low screen, so the tree keeps its rows; its
    // width is always the page's.
    auto* scroll = new QScrollArea(split);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFocusPolicy(Qt::NoFocus);  // a frame, not a control: typing stays where it was
    auto* bottom = new QWidget;
    auto* bl = new QVBoxLayout(bottom);
    bl->setContentsMargins(0, 0, 0, 0);
    bl->setSpacing(4);
    preview_ = new QLabel(bottom);
    preview_->setFixedHeight(170);
    // The picture follows the page's width and never asks for more.
    preview_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    preview_->setAlignment(Qt::AlignCenter);
    preview_->setStyleSheet("QLabel { border: 1px solid #D4CFC8; background: #FFFFFF; }");
    bl->addWidget(preview_);
    stop_btn_ = new QPushButton(qstr(LIB_STOP_READ), bottom);
    stop_btn_->setObjectName("btn_stop_part_read");
    stop_btn_->setToolTip("Przerwij wczytywanie pliku (Esc)");
    stop_btn_->hide();
    bl->addWidget(stop_btn_, 0, Qt::AlignHCenter);
    info_ = new QLabel(bottom);
    info_->setWordWrap(true);
    info_->setTextFormat(Qt::RichText);
    info_->setStyleSheet("QLabel { color: #5A5650; }");
    bl->addWidget(info_);
    form_box_ = new QWidget(bottom);
    form_ = new QFormLayout(form_box_);
    form_->setLabelAlignment(Qt::AlignRight);
    form_->setContentsMargins(0, 0, 0, 0);
    bl->addWidget(form_box_);
    auto* base_box = new QWidget(bottom);
    auto* base_form = new QFormLayout(base_box);
    base_form->setLabelAlignment(Qt::AlignRight);
    base_form->setContentsMargins(0, 0, 0, 0);
    base_ = new QComboBox(base_box);
    for (std::string_view b : BASES) base_->addItem(qstr(b));
    base_->setCurrentIndex(0);
    base_form->addRow("Punkt wstawienia:", base_);
    bl->addWidget(base_box);
    error_ = new QLabel(bottom);
    error_->setWordWrap(true);
    error_->setStyleSheet("QLabel { font-weight: bold; color: #B00020; }");
    error_->hide();
    bl->addWidget(error_);
    insert_btn_ = new QPushButton("Wstaw na rysunek", bottom);
    theme::make_primary(insert_btn_);
    insert_btn_->setToolTip("Część pojawi się przy kursorze — klik wstawia (można wiele razy), R obraca, Esc kończy");
    bl->addWidget(insert_btn_);
    bl->addStretch(1);
    scroll->setWidget(bottom);
    split->addWidget(tree_);
    split->addWidget(scroll);
    split->setSizes({260, 420});
    lay->addWidget(split, 1);

    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    timer_->setInterval(LIB_PREVIEW_MS);
    connect(timer_, &QTimer::timeout, this, [this] { update_preview(); });

    connect(search_, &QLineEdit::textChanged, this, [this] { apply_search(); });
    connect(add, &QToolButton::clicked, this,
            [this] { emit add_selection_requested(QString::fromStdString(path_utf8::utf8_path(current_folder()))); });
    connect(open, &QToolButton::clicked, this, [this] { open_folder(); });
    connect(again, &QToolButton::clicked, this, [this] { refresh(); });
    connect(help, &QToolButton::clicked, this, [this] { show_help(); });
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) { on_current(item); });
    connect(tree_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        if (item->data(0, LIB_DATA_ROLE).isValid()) {
            if (tree_->currentItem() != item) tree_->setCurrentItem(item);
            insert_current();
        }
    });
    connect(base_, &QComboBox::currentIndexChanged, this, [this] { timer_->start(); });
    connect(insert_btn_, &QPushButton::clicked, this, [this] { insert_current(); });
    connect(stop_btn_, &QPushButton::clicked, this, [this] { stop_read(); });

    refresh();
}

// The read's thread ends with it (a child of the page).
LibraryPanel::~LibraryPanel() = default;

void LibraryPanel::set_folder(const std::filesystem::path& folder) {
    folder_ = folder;
    // A part of the old folder still being read is not wanted any more.
    delete read_;
    read_ = nullptr;
    read_result_.reset();
    outcome_.reset();
    cache_.clear();
    refresh();
}

void LibraryPanel::open_folder() {
    // A folder that cannot be made is an unexpected error of the program's
    // own handling, not a silent no-op.
    std::filesystem::create_directories(folder_);
    desktop::open_url(QUrl::fromLocalFile(QString::fromStdString(path_utf8::utf8_path(folder_))));
}

void LibraryPanel::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    if (sel_) timer_->start();
}

QWidget* LibraryPanel::input(const QString& key) const {
    for (const auto& [k, w] : inputs_)
        if (k == key) return w;
    return nullptr;
}

}  // namespace vm::panels
