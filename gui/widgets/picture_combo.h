// A combo box whose entries carry pictures (colour swatches, linetypes) and
// that can give up its text: in the picture-only look it shows the current
// entry's picture alone and asks only for the picture's width, so a crowded
// bar keeps the control whole instead of cutting its text. Its list still
// shows every entry with its text.
//
// An owner short of room may also have the full look ask only for the width
// of the entry shown (`set_fit_choice`), never less than the minimum width,
// instead of the width of the longest entry; the combo then asks again
// (`fit_changed`) whenever another entry is shown.
#pragma once

#include <QComboBox>

namespace vm::widgets {

class PictureCombo : public QComboBox {
    Q_OBJECT
public:
    explicit PictureCombo(QWidget* parent = nullptr);

    void set_picture_only(bool on);
    bool picture_only() const { return picture_only_; }

    void set_fit_choice(bool on);
    bool fit_choice() const { return fit_choice_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // With `set_fit_choice`: another entry is shown, so the full look asks
    // for another width (also while the picture alone is shown).
    void fit_changed();

protected:
    void paintEvent(QPaintEvent* e) override;
    // After an entry was shown with the signals blocked (call it once they
    // are free again): the size asked for may have changed.
    void choice_shown();

private:
    // The look's size for content of `text_w` pixels beside the picture.
    QSize size_for(int text_w) const;

    bool picture_only_ = false;
    bool fit_choice_ = false;
    int own_min_width_ = 0;  // the minimum width of the full look
};

}  // namespace vm::widgets
