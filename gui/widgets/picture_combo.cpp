#include "gui/widgets/picture_combo.h"

#include <QStyleOptionComboBox>
#include <QStylePainter>

namespace vm::widgets {

namespace {
constexpr int PICTURE_GAP = 4;  // beside the picture, as the style leaves it
}

void PictureCombo::set_picture_only(bool on) {
    if (on == picture_only_) return;
    picture_only_ = on;
    if (on) {
        own_min_width_ = minimumWidth();
        setMinimumWidth(0);
    } else {
        setMinimumWidth(own_min_width_);
    }
    updateGeometry();
    update();
}

QSize PictureCombo::sizeHint() const {
    if (!picture_only_) return QComboBox::sizeHint();
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    const QSize content(iconSize().width() + PICTURE_GAP, fontMetrics().height());
    return style()->sizeFromContents(QStyle::CT_ComboBox, &opt, content, this);
}

QSize PictureCombo::minimumSizeHint() const { return picture_only_ ? sizeHint() : QComboBox::minimumSizeHint(); }

void PictureCombo::paintEvent(QPaintEvent* e) {
    if (!picture_only_) return QComboBox::paintEvent(e);
    QStylePainter p(this);
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    opt.currentText.clear();
    p.drawComplexControl(QStyle::CC_ComboBox, opt);
    p.drawControl(QStyle::CE_ComboBoxLabel, opt);
}

}  // namespace vm::widgets
