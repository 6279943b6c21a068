// The layers page in the window driver: the place `layers` (its rows with
// their text, tick, bold and tooltip; `ui item layers ROW right` opens the
// layer menu, which `menu` then reaches) and, after its controls, the colour
// of each row's swatch square as `swatches` (#RRGGBB, in row order).
#include <QIcon>
#include <QImage>
#include <QListWidget>
#include <QPixmap>

#include "tools/probe/ui/targets.h"
#include "tools/probe/window/session.h"

namespace vm::probe::window {

namespace {

Json swatches(ui::Session& s) {
    const QListWidget& list = window_of(s).layers_list();
    Json out = Json::array();
    for (int i = 0; i < list.count(); ++i) {
        const QImage img = list.item(i)->icon().pixmap(14, 14).toImage();
        out.push_back(img.isNull() ? std::string() : img.pixelColor(7, 7).name().toUpper().toStdString());
    }
    return Json{{"swatches", out}};
}

VM_UI_PLACE(ui::Place{
    "layers", ui::WINDOW, [](ui::Session& s) -> QWidget* { return &window_of(s).layers_list(); }, {}, swatches});

}  // namespace

}  // namespace vm::probe::window
