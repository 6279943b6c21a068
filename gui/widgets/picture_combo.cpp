#include "gui/widgets/picture_combo.h"

#include <QStyleOptionComboBox>
#include <QStylePainter>

#include <algorithm>

namespace vm::widgets {

namespace {
constexpr int PICTURE_GAP = 4;  // beside the picture, as the style leaves it
}

PictureCombo::PictureCombo(QWidget* parent) : QComboBox(parent) {
    connect(this, &QComboBox::currentIndexChanged, this, [this] { choice_shown(); });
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

void PictureCombo::set_fit_choice(bool on) {
    if (on == fit_choice_) return;
    fit_choice_ = on;
    updateGeometry();
}

void PictureCombo::choice_shown() {
    if (!fit_choice_) return;
    if (!picture_only_) updateGeometry();
    emit fit_changed();
}

QSize PictureCombo::size_for(int text_w) const {
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    const QSize content(iconSize().width() + PICTURE_GAP + text_w, fontMetrics().height());
    return style()->sizeFromContents(QStyle::CT_ComboBox, &opt, content, this);
}

QSize PictureCombo::sizeHint() const {
    if (picture_only_) return size_for(0);
    if (!fit_choice_) return QComboBox::sizeHint();
    // The entry shown, measured as the toolkit measures the longest one.
    const QSize s = size_for(fontMetrics().boundingRect(currentText()).width());
    return {std::max(s.width(), minimumWidth()), QComboBox::sizeHint().height()};
}

QSize PictureCombo::minimumSizeHint() const {
    return picture_only_ || fit_choice_ ? sizeHint() : QComboBox::minimumSizeHint();
}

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
