// A combo box whose entries carry pictures (colour swatches, linetypes) and
// that can give up its text: in the picture-only look it shows the current
// entry's picture alone and asks only for the picture's width, so a crowded
// bar keeps the control whole instead of cutting its text. Its list still
// shows every entry with its text.
#pragma once

#include <QComboBox>

namespace vm::widgets {

class PictureCombo : public QComboBox {
public:
    using QComboBox::QComboBox;

    void set_picture_only(bool on);
    bool picture_only() const { return picture_only_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    bool picture_only_ = false;
    int own_min_width_ = 0;  // the minimum width of the full look
};

}  // namespace vm::widgets
