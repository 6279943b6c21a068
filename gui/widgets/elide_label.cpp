/*
 * Cuts the text to the present width whenever it is needed and stores no shortened copy. Painting,
 * the elided check and the tooltip go through one calculation, so they agree.
 */
#include "gui/widgets/elide_label.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyle>

#include <algorithm>

namespace vm::widgets {

namespace {
constexpr int MIN_LETTERS = 3;  // what stays before the "…" at the smallest
}

ElideLabel::ElideLabel(QWidget* parent, Qt::TextElideMode mode) : QLabel(parent), mode_(mode) {
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
}

void ElideLabel::set_text(const QString& text, const QString& tip) {
    tip_ = tip;
    setText(text);
    refresh_tip();
}

QString ElideLabel::shown_text() const {
    // An unset indent is -1 and counts as 0: a width of 100 with a margin of 2 leaves 96 pixels
    // for the text.
    const int room = std::max(0, contentsRect().width() - 2 * margin() - std::max(0, indent()));
    return fontMetrics().elidedText(text(), mode_, room);
}

bool ElideLabel::elided() const { return !text().isEmpty() && shown_text() != text(); }

void ElideLabel::set_hint_limit(int px) {
    hint_limit_ = px;
    // Without this the parent layout would keep using the old wish.
    updateGeometry();
}

QSize ElideLabel::sizeHint() const {
    const QSize s = QLabel::sizeHint();
    return {std::min(s.width(), hint_limit_), s.height()};
}

QSize ElideLabel::minimumSizeHint() const {
    const QFontMetrics fm(font());
    const QMargins m = contentsMargins();
    const int w = fm.horizontalAdvance(text().left(MIN_LETTERS) + QChar(0x2026)) + 2 * margin() + m.left() + m.right();
    // A short text such as "OK" is narrower than itself plus the "…", so the wish caps the
    // minimum.
    return {std::min(w, sizeHint().width()), QLabel::minimumSizeHint().height()};
}

void ElideLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect r = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    style()->drawItemText(&p, r, static_cast<int>(alignment()) | Qt::TextSingleLine, palette(), isEnabled(),
                          shown_text(), foregroundRole());
}

void ElideLabel::resizeEvent(QResizeEvent* e) {
    QLabel::resizeEvent(e);
    // A new width can start or end the cutting, so the tooltip is chosen anew.
    refresh_tip();
}

void ElideLabel::refresh_tip() { setToolTip(elided() ? text() : tip_); }

}  // namespace vm::widgets
