// The library page's help box: where own DXF parts go, where to get them,
// the licence note and the folder, with the way to another folder.
#include <QMessageBox>
#include <QPushButton>

#include "core/services/path_utf8.h"
#include "gui/panels/library/library_panel.h"
#include "gui/widgets/boxes.h"
#include "gui/widgets/qtext.h"

namespace vm::panels {

namespace {

}  // namespace

void LibraryPanel::show_help() {
    const QString folder = QString::fromStdString(path_utf8::utf8_path(folder_)).toHtmlEscaped();
    const QString text =
        "<b>Własne części DXF</b><br>"
        "Wrzuć pliki .dxf do folderu biblioteki (przycisk z folderem). Podfoldery = kategorie.<br>"
        "Przycisk <b>+</b> zapisuje zaznaczenie z rysunku jako nową część.<br><br>"
        "<b>Skąd brać gotowe DXF (darmowe po rejestracji):</b><br>"
        "• <b>McMaster-Carr</b> — prawie każda część ma rysunek 2D DXF do pobrania.<br>"
        "• <b>TraceParts</b>, <b>3D ContentCentral</b> — katalogi producentów, elementy normowe (śruby, łożyska, "
        "profile).<br>"
        "• Katalogi producentów: kotwy, okucia, zawiasy, profile (zwykle zakładka „CAD / DXF”).<br>"
        "• <b>GrabCAD</b> — pliki od użytkowników, licencja różna dla każdego pliku.<br><br>"
        "<b>Uwaga na licencje:</b> pliki pobrane z internetu można zwykle używać we własnych projektach, "
        "ale nie wolno ich dołączać do programu na sprzedaż. Dlatego wbudowane części są generowane "
        "parametrycznie — mają dokładnie wpisane wymiary i nie zależą od cudzych plików.<br><br>"
        "Folder biblioteki:<br><span style=\"font-family: monospace\">" +
        folder + "</span>";
    QMessageBox box(QMessageBox::Information, qstr(LIB_HELP_TITLE), text, QMessageBox::NoButton, this);
    box.setTextFormat(Qt::RichText);
    QPushButton* change = box.addButton(qstr(LIB_CHANGE_FOLDER), QMessageBox::ActionRole);
    box.addButton(QMessageBox::Close);
    if (boxes::exec(box) == change) emit folder_change_requested();
}

}  // namespace vm::panels
