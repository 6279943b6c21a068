// Opening files into tabs. A file that is already open only brings its tab
// to the front; an image becomes the underlay of a tab of its own; DWG gets
// advice; anything else goes through the import dispatcher into the
// pristine active tab or a new one, whose history starts empty, with the
// automatic dimension scale of the sheet it fits, the view fitted and the
// import report's line in the prompt line. The file is read on a thread of
// its own (file_reads.h); nothing is changed before it has been read.
#include <QFileInfo>
#include <QMessageBox>
#include <QSettings>
#include <QStatusBar>
#include <QUndoStack>

#include <string>
#include <variant>

#include "core/geom/num.h"
#include "core/model/sheets.h"
#include "core/services/backup.h"
#include "core/services/recent.h"
#include "fileio/dxf_writer.h"
#include "fileio/import_dispatch.h"
#include "gui/canvas/canvas.h"
#include "gui/canvas/underlay_images.h"
#include "gui/dialogs/file_dialogs.h"
#include "gui/mainwindow/file_reads.h"
#include "gui/mainwindow/main_window.h"
#include "gui/panels/parts_panel.h"
#include "gui/widgets/boxes.h"
#include "gui/widgets/qtext.h"

namespace vm {

namespace {

constexpr int ALREADY_OPEN_MS = 4000;

QString qpath(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

QString folder_of(const std::filesystem::path& p) {
    return QString::fromStdString(std::filesystem::path(recent::absolute_path(p.string())).parent_path().string());
}

QStringList exts_of(const auto& list) {
    QStringList out;
    for (std::string_view e : list) out << qstr(e);
    return out;
}

}  // namespace

void MainWindow::open_dialog() {
    dialogs::OpenFileArgs a;
    a.title = "Otwórz rysunek";
    a.exts = exts_of(import_dispatch::OPEN_EXT);
    a.filter_name = "Rysunki (DXF, PDF, SVG, PLT, G-code) i obrazy";
    a.recent = recent_.get();
    a.loader = thumbs_;
    if (const auto lib = library_dir()) a.library_dir = qpath(*lib);
    if (const std::optional<QString> p = dialogs::open_file_dialog(this, a)) open_file(p->toStdString());
}

QStringList MainWindow::image_exts() { return exts_of(import_dispatch::IMAGE_EXT); }

FileReads& MainWindow::reads() {
    if (!reads_) reads_ = new FileReads(*this);
    return *reads_;
}

void MainWindow::finish_reads() {
    if (reads_) reads_->finish();
}

DocTab* MainWindow::fresh_tab(DocTab* prefer) {
    DocTab* base = prefer && tab_index(prefer) >= 0 ? prefer : tab_;
    DocTab* t = base && base->is_pristine() ? base : add_tab();
    if (t != tab_) doc_bar_->setCurrentIndex(tab_index(t));
    t->undo()->clear();
    t->canvas()->renderer.clear_cache();
    t->canvas()->selected.clear();
    t->save_path.reset();
    t->on_disk.reset();
    t->changed_outside = false;
    return t;
}

void MainWindow::open_file(const std::filesystem::path& path) {
    // 1. Already open: that tab comes to the front, nothing is read again.
    if (DocTab* t = find_open(path)) {
        doc_bar_->setCurrentIndex(tab_index(t));
        recent_->add(path.string());
        statusBar()->showMessage("Plik jest już otwarty: " + QString::fromStdString(path.filename().string()),
                                 ALREADY_OPEN_MS);
        return;
    }
    // 2. An image: the underlay of a tab of its own.
    if (import_dispatch::is_image(path.string())) {
        open_image(path);
        return;
    }
    // 3. DWG: advice, nothing opened.
    if (import_dispatch::is_dwg(path.string())) {
        boxes::information(this, "DWG", qstr(import_dispatch::DWG_MESSAGE));
        return;
    }
    // 4. Read, on a thread of its own; a failure changes no tab.
    reads().request(ReadKind::Drawing, path);
}

void MainWindow::read_failed(ReadKind kind, const std::filesystem::path& path, const QString& error) {
    // Logged by the read with its trace ("Błąd odczytu").
    if (kind == ReadKind::Drawing)
        boxes::critical(this, "Błąd odczytu", "Nie udało się wczytać pliku:\n" + qpath(path) + "\n\n" + error);
    else
        boxes::critical(this, "Błąd odczytu",
                        "Nie udało się wczytać obrazu:\n" + qpath(path) + (error.isEmpty() ? "" : "\n\n" + error + "."));
}

void MainWindow::take_drawing(DocTab* owner, const std::filesystem::path& path, DrawingRead&& read) {
    // Opened meanwhile by another tab's read: only that tab comes to the front.
    if (find_open(path)) {
        open_file(path);
        return;
    }
    import_dispatch::Imported& r = read.imported;
    // 5. and 7. The target tab, starting afresh.
    DocTab* t = fresh_tab(owner);
    if (read.stamp) t->on_disk = DocTab::OnDisk{recent::path_key(path.string()), *read.stamp, false};
    // 6. Remembered for the file browser and the recent list.
    settings_->setValue("last_dir", folder_of(path));
    recent_->add(path.string());
    Document& nd = *r.doc;
    t->save_version.reset();
    if (nd.dxf_version && dxf_writer::is_dxf_version(*nd.dxf_version)) t->save_version = nd.dxf_version;
    // 8. The remembered default dimension style, unless the file brought its
    //    own style or dimensions.
    if (!nd.style_from_file && !nd.dims_in_file) apply_default_dimstyle(nd);
    // 9. The dimension scale of the sheet the drawing fits, unless the file set one.
    if (!nd.dimscale_from_file) {
        if (const auto b = nd.bounds()) {
            const sheets::SheetPlan plan = sheets::plan_sheet(*b, sheets::SheetSettings{});
            if (plan.scale > 0) nd.set_dimscale(1.0 / plan.scale, false);
        }
    }
    // The pictures under it, decoded with the drawing.
    for (auto& [file, image] : read.images) canvas::keep_underlay_image(*t->canvas(), file, std::move(image));
    // 10. The tab's document takes the drawing over.
    t->doc().replace_contents(nd);
    // 11.-12. The pages, the view and the caption; the report's line.
    show_new_contents(t);
    show_prompt(QString::fromStdString(r.summary()));
    // The prompt line cuts a long report; its warnings stay readable in the
    // history (F2), each on a line of its own.
    const QString name = QString::fromStdString(path.filename().string());
    for (const std::string& w : std::visit([](const auto& rep) { return rep.warnings; }, r.report))
        log("msg", name + " — UWAGA: " + QString::fromStdString(w));
}

void MainWindow::show_new_contents(DocTab* t) {
    // No parts looked for yet.
    t->parts_info = qstr(panels::PARTS_INFO_START);
    if (t == tab_) {
        parts_panel_->set_groups(t->doc().part_groups, t->doc());
        parts_panel_->set_info(t->parts_info);
    }
    if (t == tab_) {
        sync_scale_combo();
        // Counted when the drawing came (wire_tab_layers); a table that
        // differs from the page is shown again.
        maybe_refresh_layers();
    }
    t->canvas()->fit();
    update_tab_label(t);
    update_props();
}

std::optional<Underlay> MainWindow::make_underlay(const std::filesystem::path& path, QString* why) {
    std::optional<PictureRead> r = read_picture(path, why);
    if (!r) return std::nullopt;
    return r->underlay;
}

void MainWindow::open_image(const std::filesystem::path& path) { reads().request(ReadKind::ImageTab, path); }

void MainWindow::take_image(DocTab* owner, const std::filesystem::path& path, PictureRead&& read) {
    if (find_open(path)) {
        open_file(path);
        return;
    }
    const Underlay& u = read.underlay;
    DocTab* base = owner && tab_index(owner) >= 0 ? owner : tab_;
    DocTab* t = base && base->is_pristine() ? base : add_tab();
    if (t != tab_) doc_bar_->setCurrentIndex(tab_index(t));
    t->image_path = std::filesystem::path(u.path);
    canvas::keep_underlay_image(*t->canvas(), u.path, std::move(read.image));
    // Outside the undo history: the tab stays clean.
    Document& d = t->doc();
    d.underlays = {u};
    d.underlays_changed();
    d.notify();
    recent_->add(path.string());
    settings_->setValue("last_dir", folder_of(path));
    t->canvas()->fit();
    update_tab_label(t);
    show_prompt("Obraz " + QString::number(u.px_w) + "×" + QString::number(u.px_h) + " px jako podkład (" +
                QString::fromStdString(num::fixed(u.width, 1)) + " × " +
                QString::fromStdString(num::fixed(u.height(), 1)) +
                " mm). PK — kalibruj skalę dwoma punktami, potem obrysuj (L, PL, O, A…).");
}

}  // namespace vm
