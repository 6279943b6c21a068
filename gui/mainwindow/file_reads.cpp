// The window's reads of files on threads of their own (file_reads.h): one
// per tab at a time, the progress and the stop button beside the prompt
// line, Esc, and the hand-over to the open flows once a read has ended.
#include "gui/mainwindow/file_reads.h"

#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QFileInfo>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <utility>

#include "core/model/document.h"
#include "core/services/backup.h"
#include "core/services/path_utf8.h"
#include "core/services/read_progress.h"
#include "core/services/recent.h"
#include "gui/canvas/canvas.h"
#include "gui/cmdline/command_line.h"
#include "gui/mainwindow/main_window.h"
#include "gui/reading/file_read.h"
#include "gui/thumbs/image_refusal.h"
#include "gui/thumbs/image_resolution.h"
#include "render/image_file.h"
#include "render/renderer_underlays.h"

namespace vm {

namespace {

QString qpath(const std::filesystem::path& p) { return QString::fromStdString(path_utf8::utf8_path(p)); }

// Why a picture could not be read. Only a regular file is asked again (a
// pipe under a picture's name would hold the reader for ever); the failure
// path alone pays for the second look.
QString picture_refusal(const QString& name) {
    const QFileInfo info(name);
    if (!info.exists()) return "plik nie istnieje";
    if (!info.isFile()) return "to nie jest zwykły plik";
    if (info.size() == 0) return "plik jest pusty";
    const std::unique_ptr<QFile> file = open_image_file(name);
    if (!file) return "nie można odczytać pliku";
    QImageReader reader(file.get());
    reader.setAutoTransform(true);
    const QSize stated = reader.size();
    (void)reader.read();
    return thumbs::image_refusal(reader, stated);
}

}  // namespace

DrawingRead read_drawing(const std::filesystem::path& path) {
    DrawingRead out;
    out.stamp = backup::file_stamp(path);
    out.imported = import_dispatch::import_any(path_utf8::utf8_path(path));
    // The pictures under the drawing are part of reading it: decoded here,
    // not at the first paint on the window's thread.
    for (const Underlay& u : out.imported.doc->underlays) {
        if (u.path.empty() || out.images.count(u.path)) continue;
        out.images.emplace(u.path, read_underlay_image(u.path));
        read_progress::check();
    }
    return out;
}

std::optional<PictureRead> read_picture(const std::filesystem::path& path, QString* why) {
    const QString name = qpath(path);
    PictureRead out;
    out.image = read_image_file(name);
    // A decoder failed by a stop is no unreadable picture.
    read_progress::check();
    if (out.image.isNull()) {
        if (why) *why = picture_refusal(name);
        return std::nullopt;
    }
    // The resolution the file states: a picture read through the toolkit
    // reports the screen's when its file states none.
    const std::optional<double> dpi = dpi_from_dpm(thumbs::stated_dpm(name));
    Underlay& u = out.underlay;
    u.path = recent::absolute_path(path_utf8::utf8_path(path));
    u.x = 0.0;
    u.y = 0.0;
    u.width = dpi_width_mm(out.image.width(), dpi);
    u.px_w = out.image.width();
    u.px_h = out.image.height();
    u.opacity = 0.5;
    return out;
}

QString reading_text(const QString& name, int percent) {
    return "Wczytywanie " + name + "… " + QString::number(percent) + " %";
}

QString stopped_text(const QString& name) { return "Przerwano wczytywanie pliku " + name + "."; }

FileReads::FileReads(MainWindow& w) : QObject(&w), w_(w) {
    button_ = new QPushButton("Przerwij");
    button_->setObjectName("btn_stop_read");
    button_->setToolTip("Przerwij wczytywanie pliku (Esc)");
    button_->setFocusPolicy(Qt::NoFocus);
    button_->setStyleSheet("QPushButton { padding: 0px 8px; }");
    button_->hide();
    connect(button_, &QPushButton::clicked, this, [this] { stop_active(); });
    // Beside the prompt line, in its row.
    QLabel& prompt = w.prompt_line();
    if (auto* row = prompt.parentWidget() ? qobject_cast<QBoxLayout*>(prompt.parentWidget()->layout()) : nullptr) {
        row->insertWidget(row->indexOf(&prompt) + 1, button_);
    } else {
        button_->setParent(&w);
    }
    // Another tab shown: its own read's progress, or none.
    connect(&w.doc_bar(), &QTabBar::currentChanged, this, [this] { show_progress(); });
    qApp->installEventFilter(this);
}

FileReads::~FileReads() {
    qApp->removeEventFilter(this);
    stop_all();
}

void FileReads::request(ReadKind kind, const std::filesystem::path& path, DocTab* owner) {
    DocTab* tab = owner ? owner : w_.tab();
    if (!tab || w_.tab_index(tab) < 0) return;
    Slot& s = slots_[tab];
    if (!s.tab) {
        s.tab = tab;
        connect(tab, &QObject::destroyed, this, [this, tab] { forget(tab); });
    }
    s.waiting.push_back({kind, path});
    if (!active_slot()) prompt_before_ = w_.prompt_line().text();
    if (!s.read) start_next(s);
}

void FileReads::start_next(Slot& s) {
    while (!s.read && !s.waiting.empty()) {
        const Pending p = s.waiting.front();
        s.waiting.pop_front();
        // Opened meanwhile by another read: only its tab comes to the front.
        if (p.kind != ReadKind::InsertUnderlay && w_.find_open(p.path)) {
            w_.open_file(p.path);
            continue;
        }
        s.kind = p.kind;
        s.drawing.reset();
        s.picture.reset();
        s.refusal.reset();
        reading::FileRead::Work work;
        if (p.kind == ReadKind::Drawing) {
            s.drawing = std::make_shared<DrawingRead>();
            work = [out = s.drawing, path = p.path] { *out = read_drawing(path); };
        } else {
            s.picture = std::make_shared<std::optional<PictureRead>>();
            s.refusal = std::make_shared<QString>();
            work = [out = s.picture, why = s.refusal, path = p.path] { *out = read_picture(path, why.get()); };
        }
        auto* r =
            new reading::FileRead(p.path, std::move(work), this, p.kind == ReadKind::Drawing ? "Błąd odczytu" : "");
        s.read = r;
        DocTab* tab = s.tab;
        r->on_progress = [this](int) { show_progress(); };
        r->on_end = [this, tab](reading::End end, const QString& error) { ended(tab, end, error); };
        r->start();
    }
    show_progress();
}

FileReads::Hold::Hold(FileReads& r) : reads_(&r) { ++r.holds_; }

FileReads::Hold::~Hold() {
    if (!reads_ || --reads_->holds_ > 0 || reads_->held_ends_.empty()) return;
    reads_->wake();
}

bool FileReads::holding() const {
    // A menu counts as a question too: its entries act on the selection of
    // the drawing it was opened over.
    return holds_ > 0 || QApplication::activeModalWidget() || QApplication::activePopupWidget();
}

void FileReads::wake() {
    if (wake_queued_) return;
    wake_queued_ = true;
    // Not from inside the close or the question that held them: the flow
    // that asked goes on with its answer first, and the flows after a read
    // show boxes and change tabs of their own.
    QTimer::singleShot(0, this, [this] {
        wake_queued_ = false;
        hand_over_held();
    });
}

void FileReads::hand_over_held() {
    // A flow handed over may ask something or run an event loop in which
    // the window is closed again: what is left waits for that to end.
    while (!holding() && !held_ends_.empty()) {
        const HeldEnd e = held_ends_.front();
        held_ends_.pop_front();
        hand_over(const_cast<DocTab*>(e.tab), e.end, e.error);
    }
}

void FileReads::ended(DocTab* tab, reading::End end, const QString& error) {
    if (!slots_.count(tab)) return;
    // Behind the ends held before it too, so that files open in the order
    // their reads ended.
    if (holding() || !held_ends_.empty()) {
        held_ends_.push_back({tab, end, error});
        if (!holding()) wake();
        return;
    }
    hand_over(tab, end, error);
}

void FileReads::hand_over(DocTab* tab, reading::End end, const QString& error) {
    const auto it = slots_.find(tab);
    if (it == slots_.end()) return;
    Slot& s = it->second;
    reading::FileRead* r = s.read;
    s.read = nullptr;
    const std::filesystem::path path = r->path();
    const QString name = r->name();
    r->deleteLater();
    const ReadKind kind = s.kind;
    std::shared_ptr<DrawingRead> drawing = std::move(s.drawing);
    std::shared_ptr<std::optional<PictureRead>> picture = std::move(s.picture);
    const QString refusal = s.refusal ? *s.refusal : QString();
    // A tab closed meanwhile takes nothing.
    DocTab* owner = s.tab && w_.tab_index(s.tab) >= 0 ? s.tab.data() : nullptr;
    if (!owner) {
        slots_.erase(it);
        show_progress();
        return;
    }
    if (end == reading::End::Stopped) s.waiting.clear();
    // The next read of the tab starts before this one's flow, whose boxes
    // and dialogs run event loops of their own.
    start_next(s);
    switch (end) {
        case reading::End::Stopped: w_.show_prompt(stopped_text(name)); break;
        case reading::End::Failed:
            if (owner == w_.tab() && !active_slot()) w_.show_prompt(prompt_before_);
            w_.read_failed(kind, path, error);
            break;
        case reading::End::Done:
            if (kind == ReadKind::Drawing)
                w_.take_drawing(owner, path, std::move(*drawing));
            else if (!*picture) {
                if (owner == w_.tab() && !active_slot()) w_.show_prompt(prompt_before_);
                w_.read_failed(kind, path, refusal);
            } else if (kind == ReadKind::ImageTab)
                w_.take_image(owner, path, std::move(**picture));
            else
                w_.place_underlay(owner, std::move(**picture));
            break;
    }
    // The flow may have shown another tab or said its result.
    if (busy()) show_progress();
}

bool FileReads::busy() const {
    for (const auto& [tab, s] : slots_)
        if (s.read || !s.waiting.empty()) return true;
    return false;
}

bool FileReads::reading(const DocTab* t) const {
    const auto it = slots_.find(t);
    return it != slots_.end() && (it->second.read || !it->second.waiting.empty());
}

FileReads::Slot* FileReads::active_slot() const {
    const auto it = slots_.find(w_.tab());
    if (it == slots_.end() || !it->second.read) return nullptr;
    return const_cast<Slot*>(&it->second);
}

bool FileReads::stop_active() {
    Slot* s = active_slot();
    if (!s) return false;
    s->waiting.clear();
    s->read->stop();
    return true;
}

void FileReads::stop_all() {
    for (auto& [tab, s] : slots_) {
        s.waiting.clear();
        if (s.read) s.read->stop();
    }
    for (auto& [tab, s] : slots_)
        if (s.read) s.read->wait();
    // Their ends, already on their way, find the reads gone.
    for (auto& [tab, s] : slots_) {
        delete s.read;
        s.read = nullptr;
    }
    slots_.clear();
    held_ends_.clear();
    if (button_) button_->hide();
}

void FileReads::forget(const DocTab* tab) {
    const auto it = slots_.find(tab);
    if (it == slots_.end()) return;
    it->second.waiting.clear();
    delete it->second.read;  // stops it and waits for its thread
    slots_.erase(it);
    std::erase_if(held_ends_, [tab](const HeldEnd& e) { return e.tab == tab; });
    show_progress();
}

bool FileReads::unfinished() const {
    for (const auto& [tab, s] : slots_) {
        if (!s.waiting.empty()) return true;
        if (!s.read) continue;
        // Ended and held back by a question: done for now (waiting for it
        // would wait for the answers).
        const bool held =
            std::any_of(held_ends_.begin(), held_ends_.end(), [t = tab](const HeldEnd& e) { return e.tab == t; });
        if (!held) return true;
    }
    return !holding() && !held_ends_.empty();
}

void FileReads::finish() {
    // Sleeps between events: the timed overload ignores WaitForMoreEvents
    // and would spin, taking a processor from the reads it waits for.
    while (unfinished()) {
        if (!holding() && !held_ends_.empty())
            hand_over_held();
        else
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    // The ends are handed over on the turn they arrive; reads deleted later.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void FileReads::show_progress() {
    if (!button_) return;
    Slot* s = active_slot();
    if (!s) {
        button_->hide();
        return;
    }
    w_.show_prompt(reading_text(s->read->name(), s->read->percent()));
    button_->show();
}

bool FileReads::eventFilter(QObject* watched, QEvent* event) {
    // A window gone (a question answered, a dialog or a menu closed) or the
    // window free again: the ends it held may be handed over.
    const QEvent::Type type = event->type();
    if ((type == QEvent::Hide || type == QEvent::WindowUnblocked) && !held_ends_.empty() && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->isWindow())
        wake();
    if (type != QEvent::KeyPress || static_cast<QKeyEvent*>(event)->key() != Qt::Key_Escape)
        return QObject::eventFilter(watched, event);
    // Esc on the drawing or in the command line, while the active tab reads
    // and no command runs nor anything is typed: the read stops.
    DocTab* t = w_.tab();
    if (!t || !active_slot() || !t->canvas()) return QObject::eventFilter(watched, event);
    // The drawing, the command line, or the window itself when no widget
    // of it has the keyboard.
    const bool place = watched == t->canvas() || watched == &w_.command_line() || watched == &w_;
    if (!place || !t->canvas()->idle() || !w_.command_line().text().isEmpty() || w_.command_line().hints_visible())
        return QObject::eventFilter(watched, event);
    stop_active();
    return true;
}

}  // namespace vm
