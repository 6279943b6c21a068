/*
 * Lets the user set the name, folder, version and cutting options for a DXF export, then writes
 * the file when the dialog is accepted. The constructor calls build() first, because the start
 * folder, the suggested name and the count all go into widgets made there. While the dialog is
 * open, update_info() keeps the count and the name in step with the clean option. accept() runs
 * the checks and the export, and sets the results and stored settings only after the write has
 * returned without an exception. The document is held by reference, so it must outlive the dialog.
 */
#include "gui/dialogs/export_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>
#include <utility>

#include "core/geom/num.h"
#include "core/model/document.h"
#include "core/services/errlog.h"
#include "fileio/dxf_writer.h"
#include "fileio/selection_export.h"
#include "gui/dialogs/file_browser_paths.h"
#include "gui/dialogs/file_dialogs.h"
#include "gui/widgets/app_settings.h"
#include "gui/widgets/boxes.h"
#include "gui/widgets/dialog_buttons.h"
#include "gui/widgets/dxf_versions.h"
#include "gui/widgets/wheel_filter.h"

namespace vm::dialogs {

namespace {

constexpr std::string_view TITLE = "Eksport zaznaczenia do DXF";
constexpr std::string_view BOX_TITLE = "Eksport DXF";
constexpr std::string_view WRITE_ERROR = "Błąd zapisu";
constexpr std::string_view EXT = ".dxf";
constexpr std::string_view HEADING_STYLE = "font-weight: bold; color: #C8410A; font-size: 13px;";
constexpr std::string_view INFO_STYLE = "color: #5A5650;";
constexpr int MIN_WIDTH = 520;
constexpr int BROWSE_W = 34;

// The length is passed on because a string_view need not end in a zero byte; the bytes are read as
// UTF-8, which the Polish letters need.
QString qs(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }
QString qs(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// The ids are moved into the dialog, so everything after this line must read ids_ and not the
// parameter.
ExportSelectionDialog::ExportSelectionDialog(const Document& doc, std::vector<int> ids,
                                             const std::optional<std::string>& part_name, QWidget* parent)
    : QDialog(parent), doc_(doc), ids_(std::move(ids)), part_name_(part_name) {
    setWindowTitle(qs(TITLE));
    setMinimumWidth(MIN_WIDTH);
    build();
    // The start folder: the last export's, the drawing's, the last used, home.
    const auto s = widgets::open_settings();
    // Only the stored export folder is tested here, since it may have been removed since the last
    // export. A fallback goes into the field untested, and accept() tests whatever the field holds
    // in the end.
    QString dir = s->value("exp_dir").toString();
    if (!is_folder(dir)) {
        if (doc_.file_path)
            dir = folder_of(qs(*doc_.file_path));
        else if (const QString last = s->value("last_dir").toString(); !last.isEmpty())
            dir = last;
        else
            dir = QDir::toNativeSeparators(QDir::homePath());
    }
    folder_->setText(dir);
    name_->setText(qs(selection_export::suggest_name(doc_, ids_, part_name_, clean_->isChecked())));
    update_info();
    // With the whole suggestion selected, the first key typed replaces it.
    name_->setFocus();
    name_->selectAll();
}

ExportSelectionDialog::~ExportSelectionDialog() = default;

// Creates the widgets from top to bottom and connects their signals last. With clean_ connected
// earlier, its setChecked() could call update_info() while info_ is still null.
void ExportSelectionDialog::build() {
    const auto s = widgets::open_settings();
    auto* v = new QVBoxLayout(this);

    // 1. What is exported.
    const QString heading =
        part_name_ ? qs(*part_name_)
                   : "Zaznaczenie: " + qs(num::int_text(static_cast<long long>(ids_.size()))) + " obiektów";
    auto* head = new QLabel(heading);
    head->setObjectName("heading");
    head->setStyleSheet(qs(HEADING_STYLE));
    v->addWidget(head);

    // 2. Name, folder, version.
    auto* form = new QFormLayout;
    name_ = new QLineEdit;
    name_->setObjectName("name");
    auto* name_row = new QHBoxLayout;
    name_row->addWidget(name_, 1);
    name_row->addWidget(new QLabel(qs(EXT)));
    form->addRow("Nazwa pliku:", name_row);
    folder_ = new QLineEdit;
    folder_->setObjectName("folder");
    browse_ = new QPushButton("…");
    browse_->setObjectName("browse");
    browse_->setFixedWidth(BROWSE_W);
    browse_->setToolTip("Wybierz folder");
    // Without this a QPushButton in a dialog may take Enter as the default button, and Enter in a
    // field would open the folder dialog.
    browse_->setAutoDefault(false);
    auto* folder_row = new QHBoxLayout;
    folder_row->addWidget(folder_, 1);
    folder_row->addWidget(browse_);
    form->addRow("Folder:", folder_row);
    version_box_ = new QComboBox;
    version_box_->setObjectName("version_box");
    widgets::fill_dxf_versions(version_box_, s->value("exp_version").toString().toStdString());
    // Set by hand once, as the box is already filled and its signal is connected only further
    // down. The call must follow the filling, because version() reads the current item.
    version_box_->setToolTip(qs(dxf_writer::dxf_hint(version())));
    (new widgets::WheelFilter(this))->install_on(version_box_);
    form->addRow("Wersja:", version_box_);
    v->addLayout(form);

    // 3. The options for cutting.
    origin_ = new QCheckBox("Przenieś do 0,0 (lewy dolny róg gabarytu)");
    clean_ = new QCheckBox("Bez wymiarów i opisów — czysty kontur pod laser");
    single_ = new QCheckBox("Jedna warstwa (0)");
    // One string serves as both the object name and the settings key, and accept() stores under
    // the same keys. Renaming one here without the other loses the stored choice.
    for (const auto& [box, key] : {std::pair{origin_, "exp_origin"}, {clean_, "exp_clean"}, {single_, "exp_single"}}) {
        box->setObjectName(key);
        box->setChecked(widgets::setting_on(*s, key, true));
        v->addWidget(box);
    }

    // 4. How much goes into the file.
    info_ = new QLabel;
    info_->setObjectName("info");
    info_->setStyleSheet(qs(INFO_STYLE));
    v->addWidget(info_);

    // 5. The buttons.
    const widgets::OkCancel buttons = widgets::ok_cancel(this, "Zapisz DXF", widgets::OkLook::Primary);
    v->addWidget(buttons.box);

    // textEdited fires for the user's typing but not for setText(), so the names suggested by the
    // code do not count as edits.
    connect(name_, &QLineEdit::textEdited, this, [this] { name_edited_ = true; });
    connect(browse_, &QPushButton::clicked, this, [this] { choose_folder(); });
    connect(version_box_, &QComboBox::currentIndexChanged, this,
            [this] { version_box_->setToolTip(qs(dxf_writer::dxf_hint(version()))); });
    // Of the three options only this one is passed to selection_entities() and suggest_name(), so
    // the other two need no refresh.
    connect(clean_, &QCheckBox::toggled, this, [this] { update_info(); });
}

// Reads the item's data, not its visible label. With no current item the result is an empty
// string.
std::string ExportSelectionDialog::version() const { return version_box_->currentData().toString().toStdString(); }

// The count follows the clean option, and so does the suggested name until
// the user has typed one.
void ExportSelectionDialog::update_info() {
    // The count is that of the entities selected for writing, so with the clean option on it may
    // differ from the number of ids in the heading.
    const bool clean = clean_->isChecked();
    const auto n = selection_export::selection_entities(doc_, ids_, clean).size();
    info_->setText("Do zapisania: " + qs(num::int_text(static_cast<long long>(n))) + " obiektów");
    // Nothing sets name_edited_ back to false: after the first edit the name stays the user's,
    // even if the field is emptied again.
    if (!name_edited_) name_->setText(qs(selection_export::suggest_name(doc_, ids_, part_name_, clean)));
}

void ExportSelectionDialog::choose_folder() {
    FolderArgs a;
    a.start = folder_->text();
    a.title = "Folder zapisu";
    // Without a chosen folder the field keeps its text.
    if (const auto dir = folder_dialog(this, a)) folder_->setText(*dir);
}

QString ExportSelectionDialog::path() const {
    QString name = name_->text().trimmed();
    // One ending is cut at most: "plate.DXF" gives "plate.dxf", "plate.v2" gives "plate.v2.dxf",
    // and "plate.dxf.dxf" stays as it is. EXT is plain ASCII, so its 4 bytes are also 4 QChars.
    if (name.endsWith(qs(EXT), Qt::CaseInsensitive)) name.chop(qsizetype(EXT.size()));
    return join_path(folder_->text().trimmed(), name + qs(EXT));
}

// Each early return skips QDialog::accept(), which leaves the dialog open with its fields
// unchanged.
void ExportSelectionDialog::accept() {
    const QString name = name_->text().trimmed();
    if (name.isEmpty()) {
        boxes::warning(this, qs(BOX_TITLE), "Podaj nazwę pliku.");
        return;
    }
    // A path typed as the name is refused too: the folder has its own field.
    if (has_bad_char(name)) {
        boxes::warning(this, qs(BOX_TITLE), "Nazwa nie może zawierać znaków  " + bad_chars_text());
        return;
    }
    const QString dir = folder_->text().trimmed();
    if (!is_folder(dir)) {
        boxes::warning(this, qs(BOX_TITLE), "Folder nie istnieje:\n" + dir);
        return;
    }
    const QString target = path();
    if (QFileInfo::exists(target)) {
        const auto answer = boxes::question(this, "Plik istnieje", "Plik już istnieje:\n" + target + "\n\nZastąpić?");
        // An answer other than Yes, such as closing the box, counts as a refusal and goes back to
        // the dialog.
        if (answer != QMessageBox::Yes) return;
    }
    selection_export::Exported out;
    try {
        // Through the one safe save: a failure half-way leaves the file replaced whole.
        out = selection_export::export_selection(doc_, ids_, target.toStdString(), origin_->isChecked(),
                                                 clean_->isChecked(), single_->isChecked(), version());
    } catch (const std::exception& e) {
        // Every failure of a save reaches the user; the dialog stays open.
        errlog::log_exception(WRITE_ERROR);
        boxes::critical(this, qs(WRITE_ERROR),
                        "Nie udało się zapisać:\n" + target + "\n\n" + QString::fromUtf8(e.what()));
        return;
    }
    // Reached only after a successful write, so a failed or cancelled export does not change what
    // the next dialog starts with.
    const auto s = widgets::open_settings();
    s->setValue("exp_origin", origin_->isChecked());
    s->setValue("exp_clean", clean_->isChecked());
    s->setValue("exp_single", single_->isChecked());
    s->setValue("exp_dir", dir);
    s->setValue("exp_version", qs(version()));
    s->sync();
    // The results are set before QDialog::accept(), which ends exec(), so a caller finds them
    // filled as soon as exec() returns. The warnings are moved out last, as out is not needed
    // afterwards.
    saved_path_ = target;
    saved_count_ = out.count;
    warnings_ = std::move(out.warnings);
    QDialog::accept();
}

}  // namespace vm::dialogs
