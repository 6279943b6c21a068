#include "gui/widgets/save_room.h"

#include <QMessageBox>
#include <QPushButton>

#include "core/geom/num.h"
#include "gui/widgets/boxes.h"
#include "gui/widgets/qtext.h"

namespace vm::save_room {

bool offer(QWidget* parent, const Room& room, const QString& path) {
    const int steps = room.steps ? room.steps() : 0;
    if (steps <= 0 || !room.free) return false;
    QMessageBox box(
        QMessageBox::Warning, "Za mało pamięci",
        "Za mało pamięci, by zapisać plik:\n\n" + path +
            "\n\nMiejsce zajmuje historia cofania tego rysunku. Usunąć ją (kroki: " + qstr(num::int_text(steps)) +
            ") i zapisać ponownie? Rysunek zostaje bez zmian, ale tych kroków nie będzie można już "
            "cofnąć.",
        QMessageBox::NoButton, parent);
    QPushButton* free = box.addButton("Usuń historię i zapisz", QMessageBox::AcceptRole);
    QPushButton* cancel = box.addButton("Anuluj", QMessageBox::RejectRole);
    // The user asked to save: keeping the drawing on disk comes first.
    box.setDefaultButton(free);
    box.setEscapeButton(cancel);
    if (boxes::exec(box) != free) return false;
    room.free();
    return true;
}

QString failure_text(const std::exception& e) {
    if (dynamic_cast<const std::bad_alloc*>(&e)) return qstr(NO_MEMORY);
    return QString::fromUtf8(e.what());
}

}  // namespace vm::save_room
