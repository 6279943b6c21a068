// The library page's reads of DXF parts: on a thread of their own
// (gui/reading/file_read.h), one at a time, the progress in the preview with
// the button "Przerwij" under it (Esc on the page does the same). A part
// read is kept by its file's modification time (DxfPartCache); a read that
// failed or was stopped is not started again for the same file and time
// until its row is chosen again.
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>

#include <system_error>

#include "core/services/path_utf8.h"
#include "gui/panels/library/library_panel.h"
#include "gui/reading/file_read.h"
#include "gui/widgets/qtext.h"

namespace vm::panels {

namespace {

}  // namespace

struct LibraryPanel::PartRead {
    std::filesystem::path path;
    std::filesystem::file_time_type mtime;
    library::Part part;
};

LibraryPanel::FilePart LibraryPanel::file_part() {
    FilePart out;
    const std::filesystem::path path = path_utf8::fs_path(sel_->value.toStdString());
    std::error_code ec;
    const auto mtime = std::filesystem::last_write_time(path, ec);
    // Gone since the scan: nothing to read.
    if (ec) return out;
    if (const library::Part* kept = cache_.find(path, mtime)) {
        out.part = kept;
        return out;
    }
    if (read_ && read_result_ && read_result_->path == path) {
        out.loading = true;
        return out;
    }
    if (outcome_ && outcome_->path == path && outcome_->mtime == mtime) {
        if (outcome_->error)
            out.error = qstr(LIB_READ_FAILED) + *outcome_->error;
        else
            out.error =
                "Przerwano wczytywanie pliku " + QString::fromStdString(path_utf8::utf8_path(path.filename())) + ".";
        return out;
    }
    start_read(path);
    out.loading = true;
    return out;
}

void LibraryPanel::start_read(const std::filesystem::path& path) {
    // Another file's read gives way to the one chosen now.
    delete read_;
    read_ = nullptr;
    std::error_code ec;
    auto result = std::make_shared<PartRead>();
    result->path = path;
    result->mtime = std::filesystem::last_write_time(path, ec);
    read_result_ = result;
    read_ = new reading::FileRead(
        path, [result] { result->part = library::load_dxf_part(result->path); }, this);
    read_->on_progress = [this](int) { show_reading(); };
    read_->on_end = [this](reading::End end, const QString& error) { read_ended(end, error); };
    read_->start();
}

void LibraryPanel::read_ended(reading::End end, const QString& error) {
    reading::FileRead* r = read_;
    read_ = nullptr;
    if (r) r->deleteLater();
    std::shared_ptr<PartRead> result = std::move(read_result_);
    stop_btn_->hide();
    if (!result) return;
    if (end == reading::End::Done) {
        cache_.put(result->path, result->mtime, std::move(result->part));
        outcome_.reset();
    } else {
        outcome_ = Outcome{result->path, result->mtime, std::nullopt};
        if (end == reading::End::Failed) outcome_->error = error;
    }
    const bool insert = insert_pending_;
    insert_pending_ = false;
    // The row may have changed meanwhile: the preview is of the row now.
    update_preview();
    if (insert && end == reading::End::Done && sel_ && sel_->kind == "f" &&
        path_utf8::fs_path(sel_->value.toStdString()) == result->path)
        insert_current();
}

void LibraryPanel::show_reading() {
    if (!read_) return;
    preview_->setPixmap(QPixmap());
    preview_->setText("Wczytywanie " + read_->name() + "… " + QString::number(read_->percent()) + " %");
    info_->clear();
    error_->hide();
    insert_btn_->setEnabled(false);
    stop_btn_->show();
}

bool LibraryPanel::stop_read() {
    if (!read_) return false;
    insert_pending_ = false;
    read_->stop();
    return true;
}

void LibraryPanel::finish_read() {
    // Sleeps between events (the timed overload would spin).
    while (read_) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void LibraryPanel::forget_read_outcome() {
    outcome_.reset();
    insert_pending_ = false;
}

void LibraryPanel::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape && stop_read()) return;
    QWidget::keyPressEvent(e);
}

bool LibraryPanel::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape && stop_read())
        return true;
    return QWidget::eventFilter(watched, e);
}

}  // namespace vm::panels
