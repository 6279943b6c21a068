#include "gui/widgets/linetype_picker.h"

#include <QPainter>
#include <QPixmap>

#include "core/model/linetypes.h"
#include "render/renderer.h"

namespace vm::widgets {

namespace {

// The by-layer entry's key: differs from every linetype key and from MIXED.
const QString BYLAYER_KEY = QStringLiteral(
    "\x01"
    "bylayer");

QString qs(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

}  // namespace

QIcon lt_icon(const std::optional<std::string>& name, int w, int h) {
    QPixmap pm(w, h);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QColor col(name ? "#3A3630" : "#8A8680");
    p.setPen(make_pen(col, 1.6, name ? name : std::optional<std::string>("Continuous"), 1.6));
    p.drawLine(QPointF(2, h / 2.0), QPointF(w - 2, h / 2.0));
    p.end();
    return QIcon(pm);
}

LinetypeCombo::LinetypeCombo(QWidget* parent, bool allow_mixed, bool allow_bylayer) : PictureCombo(parent) {
    setToolTip("Typ linii: ciągła, ukryta (przerywana), osiowa. DuWarstwy = typ linii warstwy.");
    setMinimumWidth(150);
    const QSignalBlocker block(this);
    if (allow_mixed) addItem("*różne*", qs(MIXED));
    if (allow_bylayer) addItem(lt_icon(std::nullopt), "DuWarstwy", BYLAYER_KEY);
    for (std::string_view key : linetypes::ORDER)
        addItem(lt_icon(std::string(key)), qs(linetypes::find(key)->label), qs(key));
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (itemData(index).toString() == qs(MIXED)) return;
        emit lt_chosen(value());
    });
}

void LinetypeCombo::set_lt(const std::optional<std::string>& name) {
    QString key;
    if (name && *name == MIXED)
        key = qs(MIXED);
    else if (auto c = linetypes::canonical(name))
        key = qs(*c);
    else
        key = BYLAYER_KEY;
    {
        const QSignalBlocker block(this);
        const int at = findData(key);
        setCurrentIndex(at >= 0 ? at : 0);
    }
    choice_shown();
}

std::optional<std::string> LinetypeCombo::value() const {
    const QString key = currentData().toString();
    if (key == BYLAYER_KEY) return std::nullopt;
    return key.toStdString();
}

}  // namespace vm::widgets
