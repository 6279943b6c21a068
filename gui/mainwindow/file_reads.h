// The window's reads of files: a drawing to open, a picture opened as an
// underlay in a tab of its own, a picture inserted under the drawing. Each is
// read on a thread of its own (gui/reading/file_read.h) while the window
// stays alive; the rest of the open flow runs on the window's thread once
// the read has ended, exactly as it would after a read on that thread (the
// drawing is handed over whole, never shared while it is read).
//
// A read belongs to the tab that was active when it was asked for: one read
// per tab at a time, later ones for that tab wait in order (a drop of
// several files). While the active tab reads, the prompt line says
// "Wczytywanie plan.dxf… 45 %" (a few times a second) and the button
// "Przerwij" stands beside it; it and Esc (on the drawing or the command
// line, while no command runs and nothing is typed) stop the read and drop
// the tab's waiting ones: nothing is opened, the tab is as it was, and the
// prompt line says "Przerwano wczytywanie pliku plan.dxf.". Closing a tab
// stops its reads.
//
// What a read brings never comes while the window asks something: a read
// that ends while a question, dialog or menu is open (any modal window: a
// box, a file browser, the print/PDF dialog, the text or style dialogs; a
// pop-up: the drawing's or the tab row's menu, a list opened) or while a
// Hold lives waits, and is handed over once the last of them has gone, in
// the order the reads ended. A drawing taken meanwhile would bring its tab
// to the front, and the flow that asked would act on whatever tab it found
// after the answer. The window's close holds its questions together: it
// lets the reads run on while it asks about unsaved drawings; a close that
// goes ahead stops every read and waits for its thread, one called off hands
// the held reads over as if they had just ended.
//
// GUI thread only.
#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QString>

#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "core/model/underlay.h"
#include "core/services/backup.h"
#include "fileio/import_dispatch.h"

namespace vm {

class DocTab;
class MainWindow;

namespace reading {
class FileRead;
enum class End;
}  // namespace reading

// What a read is for.
enum class ReadKind {
    Drawing,         // the import dispatcher's drawing, into a tab
    ImageTab,        // a picture as the underlay of a tab of its own
    InsertUnderlay,  // a picture under the active drawing
};

// A drawing read on its thread: the import and the pictures of its
// underlays, decoded there too (by path; a null image for one that cannot
// be read), and the file's size and time taken before it was read: a
// change while it is read counts as a change since the tab read it.
struct DrawingRead {
    std::optional<backup::FileStamp> stamp;
    import_dispatch::Imported imported;
    std::map<std::string, QImage> images;
};

// A picture read as an underlay: the record (corner 0, 0, width from its
// stated resolution, opacity 0.5) and the decoded picture.
struct PictureRead {
    Underlay underlay;
    QImage image;
};

// The work of a read of each kind, on the read's thread (the progress and
// stop of read_progress.h reach it). The picture's: none when the file is
// no picture that can be read, and `why` (when given) says why in the
// user's words.
DrawingRead read_drawing(const std::filesystem::path& path);
std::optional<PictureRead> read_picture(const std::filesystem::path& path, QString* why = nullptr);

// The prompt line's texts.
QString reading_text(const QString& name, int percent);
QString stopped_text(const QString& name);

class FileReads : public QObject {
public:
    explicit FileReads(MainWindow& w);
    ~FileReads() override;

    // Reads `path` for `owner` (none: the active tab), now or after the
    // reads it asked for before.
    void request(ReadKind kind, const std::filesystem::path& path, DocTab* owner = nullptr);
    // Whether any read runs or waits; whether this tab's does.
    bool busy() const;
    bool reading(const DocTab* t) const;
    // The running read of the active tab and its waiting ones stop; false
    // when it has none.
    bool stop_active();
    // Every read stops and its thread ends (the window's close).
    void stop_all();
    // While a Hold lives, a read that ends waits to be handed over; once
    // the last one goes (and no question is open), the waiting ones are
    // handed over in the order they ended, on the next turn of the event
    // loop.
    class Hold {
    public:
        explicit Hold(FileReads& r);
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        QPointer<FileReads> reads_;
    };
    // Reads that have ended and wait for a Hold or a question to go.
    std::size_t held() const { return held_ends_.size(); }
    // Whether what a read brings waits now: a Hold lives, or a modal window
    // (a question or dialog) or a pop-up (a menu) is open.
    bool holding() const;
    // A tab closed: its reads stop, nothing of them is opened.
    void tab_closed(const DocTab* t) { forget(t); }
    // Runs the event loop until no read runs or waits and every ended one
    // is handed over, or held back by a Hold or an open question (tests,
    // the probe, benchmarks).
    void finish();
    QPushButton& stop_button() const { return *button_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Pending {
        ReadKind kind;
        std::filesystem::path path;
    };
    struct Slot {
        QPointer<DocTab> tab;
        reading::FileRead* read = nullptr;
        ReadKind kind = ReadKind::Drawing;
        std::shared_ptr<DrawingRead> drawing;
        std::shared_ptr<std::optional<PictureRead>> picture;
        std::shared_ptr<QString> refusal;
        std::deque<Pending> waiting;
    };
    struct HeldEnd {
        const DocTab* tab;
        reading::End end;
        QString error;
    };
    void start_next(Slot& s);
    // A read's end: handed over now, or held behind a question and the ends
    // held before it.
    void ended(DocTab* tab, reading::End end, const QString& error);
    void hand_over(DocTab* tab, reading::End end, const QString& error);
    void hand_over_held();
    // The held ends handed over on the next turn of the event loop (once).
    void wake();
    bool unfinished() const;
    void show_progress();
    void forget(const DocTab* tab);
    Slot* active_slot() const;

    MainWindow& w_;
    std::map<const DocTab*, Slot> slots_;
    int holds_ = 0;
    std::deque<HeldEnd> held_ends_;
    bool wake_queued_ = false;
    // The prompt line's text before the progress took it: back after a
    // failed read (its box says the rest).
    QString prompt_before_;
    // In the prompt line's row, which may go before this object does.
    QPointer<QPushButton> button_;
};

}  // namespace vm
