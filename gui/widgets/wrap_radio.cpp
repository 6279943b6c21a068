/*
 * Lays out and paints a radio button with wrapped text. Layouts ask `heightForWidth`, which
 * measures the text in the width left beside the indicator; `paintEvent` then draws it in the same
 * place. Both must use the same flags, left edge and padding, or lines would be cut off.
 */
#include "gui/widgets/wrap_radio.h"

#include <QStyleOptionButton>
#include <QStylePainter>

#include <algorithm>

namespace vm::widgets {

namespace {
constexpr int TEXT_FLAGS = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
constexpr int LINE_PAD = 2;  // above and below the text, as the style gives a one-line button
}  // namespace

WrapRadio::WrapRadio(const QString& text, QWidget* parent) : QRadioButton(text, parent) {
    // Its height is whatever its lines take (a radio button's is fixed).
    QSizePolicy p(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Without this flag layouts would not ask for `heightForWidth`.
    p.setHeightForWidth(true);
    setSizePolicy(p);
}

int WrapRadio::text_left() const {
    QStyleOptionButton opt;
    initStyleOption(&opt);
    return style()->subElementRect(QStyle::SE_RadioButtonContents, &opt, this).left();
}

QRect WrapRadio::text_rect(int width) const {
    const int left = text_left();
    // The height of 1 << 20 is in effect unlimited, so only the width shapes the wrapping.
    return fontMetrics().boundingRect(QRect(0, 0, std::max(1, width - left), 1 << 20), TEXT_FLAGS, text());
}

int WrapRadio::heightForWidth(int w) const {
    // Three lines measuring 48 pixels give 52; a single line keeps at least the style's usual
    // height.
    return std::max(QRadioButton::sizeHint().height(), text_rect(w).height() + 2 * LINE_PAD);
}

QSize WrapRadio::sizeHint() const { return QRadioButton::sizeHint(); }

QSize WrapRadio::minimumSizeHint() const {
    // Wrapping breaks between words, so the widest word sets the narrowest useful width.
    int word = 0;
    for (const QString& w : text().split(' ', Qt::SkipEmptyParts))
        word = std::max(word, fontMetrics().horizontalAdvance(w));
    return {text_left() + word, QRadioButton::sizeHint().height()};
}

void WrapRadio::paintEvent(QPaintEvent*) {
    QStylePainter p(this);
    QStyleOptionButton opt;
    initStyleOption(&opt);
    // The style draws just the indicator; its own text would not wrap.
    opt.text.clear();
    // The indicator beside the first line.
    opt.rect.setHeight(QRadioButton::sizeHint().height());
    p.drawControl(QStyle::CE_RadioButton, opt);
    QRect r = rect().adjusted(text_left(), LINE_PAD, 0, -LINE_PAD);
    style()->drawItemText(&p, r, TEXT_FLAGS, palette(), isEnabled(), text(), foregroundRole());
}

}  // namespace vm::widgets
