// Underlays of the active drawing: inserting an image under it, editing the
// underlays in their dialog, showing or hiding them all, and the menu
// entries that follow whether the drawing has any. Every change is one undo
// step of the whole underlay list (UnderlaysCmd), made in the drawing the
// browser or the dialog was opened for.
#include <QAction>
#include <QPointer>
#include <QSettings>
#include <QSignalBlocker>
#include <QUndoStack>

#include <algorithm>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/services/recent.h"
#include "engine/commands/underlays_cmd.h"
#include "engine/qt/undo_adapter.h"
#include "gui/canvas/canvas.h"
#include "gui/canvas/underlay_images.h"
#include "gui/dialogs/file_dialogs.h"
#include "gui/dialogs/underlay_dialog.h"
#include "gui/mainwindow/file_reads.h"
#include "gui/mainwindow/main_window.h"
#include "gui/widgets/boxes.h"

namespace vm {

void MainWindow::insert_underlay(std::optional<std::filesystem::path> path) {
    if (!tab_) return;
    const QPointer<DocTab> t = tab_;
    if (!path) {
        // 1. The image, chosen in the file browser.
        dialogs::OpenFileArgs a;
        a.title = "Wstaw obraz podkładowy";
        if (const QString dir = settings_->value("last_img_dir").toString(); !dir.isEmpty()) a.start = dir;
        a.exts = image_exts();
        a.filter_name = "Obrazy";
        a.loader = thumbs_;
        if (const auto lib = library_dir()) a.library_dir = QString::fromStdString(lib->string());
        const std::optional<QString> chosen = dialogs::open_file_dialog(this, a);
        if (tab_index(t) < 0) return;
        if (!chosen) {
            if (t == tab_) canvas().setFocus();
            return;
        }
        path = chosen->toStdString();
    }
    // 2. The image as an underlay, read on a thread of its own.
    reads().request(ReadKind::InsertUnderlay, *path, t);
}

void MainWindow::place_underlay(DocTab* owner, PictureRead&& read) {
    const QPointer<DocTab> t = owner;
    if (tab_index(t) < 0) return;
    if (t != tab_) doc_bar_->setCurrentIndex(tab_index(t));
    canvas::Canvas& c = *t->canvas();
    std::optional<Underlay> u = read.underlay;
    canvas::keep_underlay_image(c, u->path, std::move(read.image));
    // 3. Where the next image is looked for.
    settings_->setValue("last_img_dir", QString::fromStdString(std::filesystem::path(u->path).parent_path().string()));
    // 4. Under the lower-left corner of what is drawn, else at 0, 0.
    const std::optional<Box> content = t->doc().bounds();
    if (content) {
        u->x = content->xmin;
        u->y = content->ymin;
    }
    // 5. The user places and sizes it.
    dialogs::UnderlayDialog dialog({*u}, this, "Wstaw obraz podkładowy");
    const bool accepted = dialog.exec() == QDialog::Accepted;
    const std::vector<nlohmann::ordered_json> added =
        accepted ? dialog.result_states() : std::vector<nlohmann::ordered_json>{};
    // The tab may have gone while the dialog was open.
    if (tab_index(t) < 0) return;
    if (added.empty()) {
        if (t == tab_) c.setFocus();
        return;
    }
    // 6. One step, the underlays before and after.
    Document& d = t->doc();
    const std::vector<nlohmann::ordered_json> before = underlay_states(d);
    std::vector<nlohmann::ordered_json> after = before;
    after.insert(after.end(), added.begin(), added.end());
    qt_undo::push(*t->undo(), std::make_unique<UnderlaysCmd>(d, before, after, "Wstaw obraz podkładowy"));
    // 7. An empty drawing shows the image whole.
    if (!content) c.fit();
    show_prompt("Wstawiono podkład. PK — kalibruj skalę (dwa punkty + prawdziwa odległość), PP — przesuń.");
    if (t == tab_) c.setFocus();
}

void MainWindow::edit_underlays() {
    if (!tab_) return;
    const QPointer<DocTab> t = tab_;
    if (doc().underlays.empty()) {
        boxes::information(this, "Obraz podkładowy",
                           "Rysunek nie ma obrazu podkładowego.\nRysuj → Obraz podkładowy → Obraz podkładowy… "
                           "(albo polecenie OBRAZ).");
        return;
    }
    dialogs::UnderlayDialog dialog(doc().underlays, this);
    if (dialog.exec() != QDialog::Accepted || tab_index(t) < 0) return;
    Document& d = t->doc();
    const std::vector<nlohmann::ordered_json> before = underlay_states(d);
    const std::vector<nlohmann::ordered_json> after = dialog.result_states();
    if (after == before) return;
    qt_undo::push(*t->undo(), std::make_unique<UnderlaysCmd>(d, before, after, "Ustawienia podkładu"));
}

void MainWindow::toggle_underlays(bool on) {
    if (!tab_) return;
    const std::vector<nlohmann::ordered_json> before = underlay_states(doc());
    std::vector<nlohmann::ordered_json> after = before;
    for (nlohmann::ordered_json& s : after) s["visible"] = on;
    if (after == before) return;
    qt_undo::push(undo(), std::make_unique<UnderlaysCmd>(doc(), before, after, on ? "Pokaż podkład" : "Ukryj podkład"));
}

void MainWindow::sync_underlay_actions() {
    const bool any = tab_ && !doc().underlays.empty();
    const WindowActions& a = *acts_;
    for (QAction* x : {a.a_ul_cal, a.a_ul_move, a.a_ul_edit, a.a_ul_show})
        if (x) x->setEnabled(any);
    if (a.a_ul_show) {
        const QSignalBlocker block(a.a_ul_show);
        a.a_ul_show->setChecked(tab_ && std::any_of(doc().underlays.begin(), doc().underlays.end(),
                                                  [](const Underlay& x) { return x.visible; }));
    }
}

}  // namespace vm
