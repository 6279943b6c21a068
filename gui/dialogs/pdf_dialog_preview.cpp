// The print/PDF dialog's large preview: the current sheet painted by the
// sheet painter of the PDF and the printout, zoomed about the pointer and
// panned by dragging.
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "fileio/qt/sheet_page.h"
#include "gui/dialogs/pdf_dialog.h"

namespace vm::dialogs {

namespace {

// Shows one sheet scaled to the widget and lets the user zoom and move it. set_job stores the
// sheet; page_rect turns its size, zoom_ and pan_ into a widget rectangle, which both painting and
// wheel zoom build on. The mouse handlers change the view and leave the stored job alone.
const QColor BACKGROUND("#6E6A64");
const QColor EMPTY_INK("#F5F2ED");

}  // namespace

SheetPreview::SheetPreview(QWidget* parent) : QWidget(parent) {
    setObjectName("preview");
    setMinimumSize(420, 320);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void SheetPreview::set_job(Document* doc, const std::optional<sheets::PageJob>& job, const sheets::SheetSettings& st,
                           bool keep_view) {
    // doc_ and job_ end up both set or both empty: a job without a document is dropped on the next
    // line.
    doc_ = job ? doc : nullptr;
    job_ = doc_ ? job : std::nullopt;
    settings_ = st;
    if (!keep_view) {
        zoom_ = 1.0;
        pan_ = {};
    }
    update();
}

void SheetPreview::fit() {
    zoom_ = 1.0;
    pan_ = {};
    update();
}

QRectF SheetPreview::page_rect() const {
    if (!job_) return {};
    const double sw = job_->plan.width, sh = job_->plan.height;
    if (sw <= 0 || sh <= 0) return {};
    // Largest scale that leaves MARGIN free all round: a 642 x 468 widget and a 297 x 210 sheet
    // give min(594 / 297, 420 / 210) = 2, so at zoom 1 the page is 594 x 420 at (24, 24).
    const double base = std::min((width() - 2.0 * MARGIN) / sw, (height() - 2.0 * MARGIN) / sh);
    const double w = sw * base * zoom_, h = sh * base * zoom_;
    const QPointF c = QPointF(width() / 2.0, height() / 2.0) + pan_;
    return {c.x() - w / 2, c.y() - h / 2, w, h};
}

void SheetPreview::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), BACKGROUND);
    const QRectF page = page_rect();
    if (!job_ || !doc_ || page.isEmpty()) {
        p.setPen(EMPTY_INK);
        p.drawText(rect(), Qt::AlignCenter, QString::fromUtf8(EMPTY_TEXT.data(), qsizetype(EMPTY_TEXT.size())));
        return;
    }
    p.fillRect(page.translated(4, 4), QColor(0, 0, 0, 70));
    p.fillRect(page, Qt::white);
    p.save();
    p.setClipRect(page);
    p.translate(page.topLeft());
    // paint_page draws in units of PX_MM per millimetre, so k maps the sheet's width in those
    // units to the page's pixels.
    const double k = page.width() / (job_->plan.width * sheets::PX_MM);
    p.scale(k, k);
    sheets::paint_page(p, *doc_, *job_, settings_, &renderer_);
    p.restore();
    if (job_->overflow) {
        p.setPen(QPen(QColor(QString::fromUtf8(C_ERR.data(), qsizetype(C_ERR.size()))), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRect(page.adjusted(1, 1, -1, -1));  // just inside the page
    }
}

void SheetPreview::wheelEvent(QWheelEvent* event) {
    const double notches = event->angleDelta().y() / 120.0;
    if (!job_ || notches == 0.0) return;
    const QRectF before = page_rect();
    const QPointF at = event->position();
    // The paper point under the pointer, as a fraction of the page.
    const QPointF u((at.x() - before.x()) / before.width(), (at.y() - before.y()) / before.height());
    zoom_ = std::clamp(zoom_ * std::pow(WHEEL_STEP, notches), MIN_ZOOM, MAX_ZOOM);
    // Same pan, new zoom. With the pointer on the left edge, x = 24, of a 594 wide page in a 642
    // wide widget, one notch widens the page to 712.8 and puts that edge at -35.4; pan_ gains 59.4
    // to bring it back.
    const QRectF after = page_rect();
    const QPointF corner(at.x() - u.x() * after.width(), at.y() - u.y() * after.height());
    pan_ += corner - after.topLeft();
    update();
    event->accept();
}

void SheetPreview::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton || event->button() == Qt::MiddleButton) {
        drag_ = event->position();
        setCursor(Qt::ClosedHandCursor);
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void SheetPreview::mouseMoveEvent(QMouseEvent* event) {
    if (!drag_) return QWidget::mouseMoveEvent(event);
    pan_ += event->position() - *drag_;
    drag_ = event->position();
    update();
}

void SheetPreview::mouseReleaseEvent(QMouseEvent* event) {
    if (!drag_) return QWidget::mouseReleaseEvent(event);
    drag_.reset();
    unsetCursor();
}

// The base handler is not called, as it would forward to mousePressEvent and start a drag.
void SheetPreview::mouseDoubleClickEvent(QMouseEvent*) { fit(); }

}  // namespace vm::dialogs
