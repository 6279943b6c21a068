// A radio button whose text wraps onto more lines when the button is
// narrower than the text, instead of being cut: its height follows its width.
// `text()` is the whole text; the indicator stands at the first line.
#pragma once

#include <QRadioButton>

namespace vm::widgets {

class WrapRadio : public QRadioButton {
public:
    explicit WrapRadio(const QString& text, QWidget* parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;
    // One line; at the least, the longest word.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* e) override;
    // The whole button, every line of its text, answers a click.
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

private:
    int text_left() const;
    QRect text_rect(int width) const;
};

}  // namespace vm::widgets
