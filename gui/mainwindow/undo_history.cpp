// The undo history's side of a tab: its memory bound (engine/qt/undo_bound.h)
// drops the oldest steps with a note in the prompt line, and a step that
// found no memory is refused with the out-of-memory message (or, kept but
// not heard of by every listener, with its own note; engine/qt/undo_adapter.h)
// instead of ending the program. A save that finds no memory may free the
// whole history (gui/widgets/save_room.h).
#include <QPointer>
#include <QTimer>
#include <QUndoStack>

#include "core/geom/num.h"
#include "engine/qt/undo_adapter.h"
#include "engine/qt/undo_bound.h"
#include "gui/mainwindow/doc_tab.h"
#include "gui/mainwindow/main_window.h"
#include "gui/widgets/elide_label.h"
#include "gui/widgets/qtext.h"

namespace vm {

namespace {

// "Cofanie: usunięto najstarsze kroki (3) — historia trzyma do 512 MB."
QString dropped_note(int n, std::size_t bound) {
    return "Cofanie: usunięto najstarsze kroki (" + qstr(num::int_text(n)) + ") — historia trzyma do " +
           qstr(num::int_text(static_cast<long long>(bound >> 20))) + " MB.";
}

}  // namespace

void MainWindow::wire_tab_history(DocTab* t) {
    if (qt_undo::HistoryBound* b = t->history())
        b->on_dropped = [this, t, b](int n) {
            if (t != tab_) return;
            // After what the step itself said, not instead of it.
            const QString note = dropped_note(n, b->bound());
            const QString now = prompt_line().text();
            show_prompt(now.isEmpty() ? note : now + "  ·  " + note);
            log("msg", note);
        };
    qt_undo::set_refusal(*t->undo(), [this, t](qt_undo::Shortage why) {
        // The flow that pushed goes on to say its result: the shortage is
        // said once it has.
        QTimer::singleShot(0, this, [this, t, why] {
            if (t != tab_) return;
            const QString text =
                qstr(why == qt_undo::Shortage::Refused ? qt_undo::OUT_OF_MEMORY : qt_undo::OUT_OF_MEMORY_TOLD);
            show_prompt(text);
            log("msg", text);
        });
    });
}

save_room::Room MainWindow::history_room(DocTab* tab) {
    // Asked while a dialog of the tab is open: a tab closed meanwhile has
    // nothing to free.
    const QPointer<DocTab> t = tab;
    return {[t] { return t && t->undo() ? t->undo()->count() : 0; },
            [this, t] {
                if (t) free_history(t);
            }};
}

void MainWindow::free_history(DocTab* t) {
    QUndoStack* s = t->undo();
    if (!s || s->count() == 0) return;
    // What the steps did stays in the drawing, now outside any step: a tab
    // that was unsaved stays so. Marked first: the emptied stack says it is
    // clean, and a clean tab with nothing unsaved loses its autosave copy.
    if (!s->isClean()) t->changed_outside = true;
    // The drawing does not change: a copy that held it still does.
    const bool copy_current = t->has_autosave && t->autosaved_gen == t->gen;
    const QString note =
        "Cofanie: usunięto całą historię (kroki: " + qstr(num::int_text(s->count())) + "), by zrobić miejsce na zapis.";
    // Every step goes with its memory; a tool that remembers its own last
    // step finds the newest serial gone and takes nothing back.
    s->clear();
    if (copy_current) t->autosaved_gen = t->gen;
    update_tab_label(t);
    log("msg", note);
}

}  // namespace vm
