// A one-line label that gives up width before anything else: a text longer
// than the label is drawn cut with "…", and the tooltip then shows the
// whole text. `text()` stays the whole text, so everything that reads the
// label reads what was said, not what fits.
//
//   auto* l = new widgets::ElideLabel;
//   l->set_text(message, message.size() > 80 ? message : QString());  // that tooltip while it fits
#pragma once

#include <QLabel>

namespace vm::widgets {

class ElideLabel : public QLabel {
public:
    explicit ElideLabel(QWidget* parent = nullptr, Qt::TextElideMode mode = Qt::ElideRight);

    // The text, and the tooltip shown while the text fits (none when empty).
    void set_text(const QString& text, const QString& tip = {});
    // Whether the text is drawn cut at the present width.
    bool elided() const;

    // At most this wide a wish (the whole text's width when smaller), so a
    // neighbour with a stretch takes the spare room first.
    void set_hint_limit(int px);
    QSize sizeHint() const override;
    // A few letters and the "…": the label shrinks before its neighbours.
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void refresh_tip();
    QString shown_text() const;

    QString tip_;
    Qt::TextElideMode mode_;
    int hint_limit_ = QWIDGETSIZE_MAX;
};

}  // namespace vm::widgets
