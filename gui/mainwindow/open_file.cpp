// Opening a drawing file into a tab, as far as the readers and the window's
// components reach today: the import dispatcher reads it, a pristine active
// tab takes it (else a new tab), the undo history starts empty, the view is
// fitted and the import report's line goes to the prompt line. Images as
// underlays, the default dimension style and the pages that list layers and
// parts join this flow with their components.
#include <QMessageBox>
#include <QSettings>
#include <QStatusBar>
#include <QUndoStack>

#include <exception>

#include "core/errlog.h"
#include "core/recent.h"
#include "core/sheets.h"
#include "fileio/dxf_writer.h"
#include "fileio/import_dispatch.h"
#include "gui/canvas/canvas.h"
#include "gui/mainwindow/main_window.h"
#include "gui/widgets/boxes.h"

namespace vm {

namespace {

constexpr int ALREADY_OPEN_MS = 4000;

QString qstr(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

void MainWindow::open_file(const std::filesystem::path& path) {
    const QString shown = QString::fromStdString(path.string());
    // 1. Already open: that tab comes to the front, nothing is read again.
    if (DocTab* t = find_open(path)) {
        doc_bar_->setCurrentIndex(tab_index(t));
        recent_->add(path.string());
        statusBar()->showMessage("Plik jest już otwarty: " + QString::fromStdString(path.filename().string()),
                                 ALREADY_OPEN_MS);
        return;
    }
    // 3. DWG: advice, nothing opened.
    if (import_dispatch::is_dwg(path.string())) {
        boxes::information(this, "DWG", qstr(import_dispatch::DWG_MESSAGE));
        return;
    }
    // 4. Read; a failure changes no tab.
    import_dispatch::Imported r;
    try {
        r = import_dispatch::import_any(path.string());
    } catch (const std::exception& e) {
        errlog::log_exception("Błąd odczytu");
        boxes::critical(this, "Błąd odczytu",
                        "Nie udało się wczytać pliku:\n" + shown + "\n\n" + QString::fromUtf8(e.what()));
        return;
    }
    // 5. The target tab.
    DocTab* t = tab_ && tab_->is_pristine() ? tab_ : add_tab();
    // 6. Remembered for the file browser and the recent list.
    settings_->setValue("last_dir", QString::fromStdString(path.parent_path().string()));
    recent_->add(path.string());
    // 7. A fresh start for the tab.
    t->undo()->clear();
    t->canvas()->renderer.clear_cache();
    t->canvas()->selected.clear();
    t->save_path.reset();
    t->save_version.reset();
    Document& nd = *r.doc;
    if (nd.dxf_version && dxf_writer::is_dxf_version(*nd.dxf_version)) t->save_version = nd.dxf_version;
    // 9. The dimension scale of the sheet the drawing fits, unless the file set one.
    if (!nd.dimscale_from_file) {
        if (const auto b = nd.bounds()) {
            const sheets::SheetPlan plan = sheets::plan_sheet(*b, sheets::SheetSettings{});
            if (plan.scale > 0) nd.set_dimscale(1.0 / plan.scale, false);
        }
    }
    // 10. The tab's document takes the drawing over.
    t->doc().replace_contents(nd);
    // 12. The view, the report, the tab's caption.
    t->canvas()->fit();
    show_prompt(QString::fromStdString(r.summary()));
    update_tab_label(t);
    update_props();
}

}  // namespace vm
