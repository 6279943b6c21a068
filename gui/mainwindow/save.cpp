// Saving the active drawing as DXF. Ctrl+S writes to the tab's save path in
// its version; a drawing read from a DXF file is first asked about
// ("Nadpisać plik?"), any other goes to Save As. Every write goes through
// the safe export (the old file stays whole on any failure) and, while the
// .bak option is on, keeps the file as it was before the tab first replaced
// it. Save As and the export of the selection go through their dialogs,
// which write the files themselves.
#include <QAbstractButton>
#include <QCheckBox>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QUndoStack>

#include <exception>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/geom/num.h"
#include "core/services/backup.h"
#include "core/services/errlog.h"
#include "core/services/recent.h"
#include "fileio/backup_dxf.h"
#include "fileio/dxf_writer.h"
#include "gui/canvas/canvas.h"
#include "gui/dialogs/export_dialog.h"
#include "gui/dialogs/save_dialog.h"
#include "gui/mainwindow/main_window.h"
#include "gui/widgets/app_settings.h"
#include "gui/widgets/boxes.h"
#include "gui/widgets/save_room.h"

namespace vm {

namespace {

QString qpath(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

// The tab now lives in the file it wrote: its path and version, the file
// as written, nothing unsaved (a stack that was clean already gives no
// signal that takes the autosave copy with it, so it goes here).
void take_saved(MainWindow& w, DocTab& t, const std::filesystem::path& path, std::optional<std::string> version) {
    t.save_path = path;
    t.save_version = std::move(version);
    t.remember_disk(path, true);
    t.changed_outside = false;
    t.undo()->setClean();
    w.drop_autosave(&t);
}

bool is_dxf_name(const std::filesystem::path& p) {
    return QString::fromStdString(p.extension().string()).compare(".dxf", Qt::CaseInsensitive) == 0;
}

}  // namespace

std::string MainWindow::current_version(const DocTab& t) {
    for (const std::optional<std::string>& v : {t.save_version, t.doc().dxf_version})
        if (v && dxf_writer::is_dxf_version(*v)) return *v;
    return std::string(dxf_writer::DEFAULT_DXF_VERSION);
}

void MainWindow::save() {
    if (tab_) save(*tab_);
}

// The tab asked about is the one written, whatever tab is in front once the
// answer comes.
void MainWindow::save(DocTab& t) {
    const std::string version = current_version(t);
    if (t.save_path) {
        const std::filesystem::path target = *t.save_path;
        if (const auto agreed = confirm_overwrite(t, target, version, false)) write_dxf(t, target, version, agreed);
        return;
    }
    const std::optional<std::string>& source = t.doc().file_path;
    if (!source || !is_dxf_name(*source) || t.image_path) {
        save_as(t);
        return;
    }
    const std::filesystem::path target(*source);
    if (const auto agreed = confirm_overwrite(t, target, version, true)) write_dxf(t, target, version, agreed);
}

std::optional<backup::ExpectedTarget> MainWindow::confirm_overwrite(DocTab& tab, const std::filesystem::path& target,
                                                                    const std::string& version, bool always,
                                                                    bool meanwhile) {
    const QPointer<DocTab> t = &tab;
    for (;;) {
        // The file as the question finds it: another window may save it while
        // the question waits (two windows asking about one file at once), and
        // the answer was not given about that save.
        const backup::ExpectedTarget asked_about = backup::expect_as_now(target);
        // Gone while this tab wrote it: nothing left to lose.
        if (meanwhile && !asked_about.stamp) return asked_about;
        // Another program (or window) may have written the file since this tab
        // read or saved it: its changes would go without a word. One that
        // wrote it while this tab did is said to have, even where the tab
        // never knew the file.
        std::optional<bool> changed = t->changed_on_disk(target);
        if (meanwhile && !changed) changed = false;
        if (!changed && !always) return asked_about;
        const QString label = QString::fromStdString(dxf_writer::version_label(version));
        QString text;
        if (changed)
            text = QString(*changed ? "Plik zmienił się na dysku od ostatniego zapisu w tej zakładce"
                                    : "Plik zmienił się na dysku od otwarcia") +
                   " — zapisał go inny program albo inne okno:\n\n" + qpath(target) +
                   "\n\nNadpisanie usunie tamte zmiany. Nadpisać plik?\n\nWersja: " + label;
        else
            text = "Nadpisać plik?\n\n" + qpath(target) + "\n\nWersja: " + label;
        QMessageBox box(changed ? QMessageBox::Warning : QMessageBox::Question, "Zapisz", text, QMessageBox::NoButton,
                        this);
        QPushButton* over = box.addButton("Nadpisz", QMessageBox::AcceptRole);
        QPushButton* as = box.addButton("Zapisz jako…", QMessageBox::ActionRole);
        QPushButton* cancel = box.addButton("Anuluj", QMessageBox::RejectRole);
        // Replacing someone else's changes is never the default.
        box.setDefaultButton(changed ? as : over);
        box.setEscapeButton(cancel);  // closing the box is Anuluj
        QAbstractButton* pressed = boxes::exec(box);
        // A tab closed while the question waited has nothing left to write.
        if (tab_index(t) < 0) return std::nullopt;
        if (pressed == as) save_as(*t);
        if (pressed != over) return std::nullopt;
        // Written meanwhile: asked again, now about that save. A file gone
        // meanwhile has nothing left to lose.
        const backup::ExpectedTarget now = backup::expect_as_now(target);
        if (!now.stamp || now == asked_about) return now;
    }
}

bool MainWindow::write_dxf(DocTab& tab, const std::filesystem::path& path, const std::string& version,
                           const std::optional<backup::ExpectedTarget>& expect) {
    DocTab* t = &tab;
    const std::filesystem::path key(recent::path_key(path.string()));
    // One .bak per path and tab: the file as it was before this tab first
    // replaced it.
    std::optional<std::filesystem::path> bak;
    if (widgets::setting_on(*settings_, "backup/bak", true) && !t->bak_done.count(key)) {
        bak = backup::make_bak(path);
        if (bak) t->bak_done.insert(key);
    }
    const auto failed = [&](const std::exception& e) {
        errlog::log_exception("Błąd zapisu");
        boxes::critical(this, "Błąd zapisu",
                        "Nie udało się zapisać pliku:\n" + qpath(path) + "\n\n" + save_room::failure_text(e));
        return false;
    };
    std::vector<std::string> warnings;
    bool changed_meanwhile = false;
    try {
        warnings = save_room::write(this, history_room(t), qpath(path), [&] {
            return backup::safe_export(t->doc(), path.string(), version, false, expect);
        });
    } catch (const backup::SaveError& e) {
        if (e.kind() != backup::SaveFailure::Changed) return failed(e);
        changed_meanwhile = true;
    } catch (const std::exception& e) {
        return failed(e);
    }
    if (changed_meanwhile) {
        // Saved by another program while this tab wrote: nothing was put in
        // place. The tab has not replaced the file, so the .bak of a write
        // agreed to now keeps that program's save.
        if (bak) t->bak_done.erase(key);
        const std::optional<backup::ExpectedTarget> again = confirm_overwrite(*t, path, version, true, true);
        return again && write_dxf(*t, path, version, again);
    }
    // What the chosen version could not hold is kept in the log.
    for (const std::string& w : warnings) errlog::log_write("Zapis DXF " + path.string() + ": " + w, "WARN");
    take_saved(*this, *t, path, version);
    recent_->add(path.string());
    QString said =
        "Zapisano: " + qpath(path) + "  (" + QString::fromStdString(dxf_writer::version_label(version)) + ")";
    if (bak) said += " · poprzednia wersja: " + QString::fromStdString(bak->filename().string());
    if (backup::written_direct(warnings))
        said += " · " + QString::fromUtf8(backup::DIRECT_SAVE_WARNING.data(),
                                          static_cast<qsizetype>(backup::DIRECT_SAVE_WARNING.size()));
    show_prompt(said);
    update_tab_label(t);
    return true;
}

std::filesystem::path MainWindow::save_as_start(const DocTab& t) const {
    if (t.save_path) return *t.save_path;
    std::filesystem::path base;
    bool own_dxf = false;
    if (const auto& src = t.doc().file_path) {
        base = *src;
        own_dxf = is_dxf_name(base);
    } else if (t.image_path) {
        base = *t.image_path;
    } else {
        base = std::filesystem::path(settings_->value("last_dir").toString().toStdString()) / "rysunek.dxf";
    }
    std::filesystem::path start = base;
    start.replace_extension();
    start += own_dxf ? "_edycja.dxf" : ".dxf";
    return start;
}

void MainWindow::save_as() {
    if (tab_) save_as(*tab_);
}

void MainWindow::save_as(DocTab& tab) {
    const QPointer<DocTab> t = &tab;
    std::optional<QString> lib;
    if (const auto l = library_dir()) lib = qpath(*l);
    // The dialog checks the name, asks before replacing a file, keeps the
    // .bak of a replaced DXF and writes the file itself.
    dialogs::SaveAsDialog d(t->doc(), qpath(save_as_start(*t)), current_version(*t), this, &t->canvas()->renderer,
                            recent_.get(), thumbs_, lib);
    d.set_room(history_room(t));
    if (d.exec() != QDialog::Accepted || !d.saved_path() || !d.saved_format()) return;
    const std::filesystem::path path(d.saved_path()->toStdString());
    const dialogs::SaveFormat format = *d.saved_format();
    settings_->setValue("last_dir", QString::fromStdString(path.parent_path().string()));
    if (format == dialogs::SaveFormat::Dxf || format == dialogs::SaveFormat::Plt) recent_->add(path.string());
    for (const std::string& w : d.warnings()) errlog::log_write("Zapis DXF " + path.string() + ": " + w, "WARN");
    const QString info = "  (" + d.result_info().value_or(QString()) + ")";
    // Only a whole DXF becomes the tab's file; anything else is a copy.
    if (format != dialogs::SaveFormat::Dxf || d.ch_contours()->isChecked()) {
        show_prompt("Wyeksportowano: " + qpath(path) + info);
        return;
    }
    if (tab_index(t) < 0) return;
    take_saved(*this, *t, path, d.saved_version());
    show_prompt("Zapisano: " + qpath(path) + info);
    update_tab_label(t);
}

void MainWindow::export_selection_dialog() {
    if (!tab_) return;
    std::vector<int> ids;
    for (int id : canvas().selected)
        if (doc().entities.get(id)) ids.push_back(id);
    if (ids.empty()) {
        boxes::information(this, "Eksport DXF", "Zaznacz najpierw detal lub obiekty do zapisania.");
        return;
    }
    // The recognised position that is exactly the selection names the file.
    std::optional<std::string> part_name;
    if (const auto [g, p] = selection_part(); g) part_name = g->name;
    dialogs::ExportSelectionDialog d(doc(), ids, part_name, this);
    if (d.exec() != QDialog::Accepted || !d.saved_path() || !d.saved_count()) return;
    for (const std::string& w : d.warnings())
        errlog::log_write("Eksport DXF " + d.saved_path()->toStdString() + ": " + w, "WARN");
    show_prompt("Zapisano " + QString::fromStdString(num::int_text(static_cast<long long>(*d.saved_count()))) +
                " obiektów: " + *d.saved_path());
}

}  // namespace vm
