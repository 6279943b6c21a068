// The slide-out side panel while it is not pinned: the panel lives in an
// overlay frame inside the drawing row (`host`) and comes out beside the
// icon strip over the drawing, which does not move. It hides again HIDE_MS
// after the pointer has left it, unless something still needs it: the
// pointer over overlay or strip, an open drop-down list, menu or modal
// dialog, a focused text field of the overlay, or the owner's `busy`.
//
//   AutoHide ah(row, overlay, strip, [&] { return canvas.tool == "insert"; });
//   ah.show(true);   // sticky: stays until the pointer has been in and out
//   ah.show();       // a strip hover: hides 600 ms after the pointer leaves
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace vm::panels {

class PanelStrip;

class AutoHide : public QObject {
    Q_OBJECT
public:
    // The overlay's width until the owner says otherwise, pixels.
    static constexpr int DEFAULT_WIDTH = 330;
    // The overlay is never narrowed below this.
    static constexpr int MIN_WIDTH = 200;
    // Room kept free of the overlay beside the strip in a narrow host.
    static constexpr int HOST_MARGIN = 40;

    // `overlay` and `strip` are watched for the pointer; the hide timer is
    // the overlay's. `busy` (none: never) keeps the overlay while true.
    AutoHide(QWidget* host, QWidget* overlay, PanelStrip* strip, std::function<bool()> busy = {},
             QObject* parent = nullptr);

    // "right" (default) or "left": the drawing edge where the strip stands.
    QString side = "right";
    // The overlay's preferred width.
    int width = DEFAULT_WIDTH;

    // Puts the overlay beside the strip, over the host's full height, at
    // most `width` wide and narrowed to leave room in a small host.
    void place();
    // Places, shows and raises the overlay; sticky keeps it until the
    // pointer has been inside overlay or strip. A plain call keeps an
    // earlier sticky state.
    void show(bool sticky = false);
    // Hides the overlay at once; the strip's marks are the caller's.
    void hide();
    bool is_shown() const;
    bool sticky() const { return sticky_; }

    // The pointer entered overlay or strip: no hiding, no more stickiness.
    void enter();
    // The pointer left overlay or strip: the hide timer runs unless sticky.
    void leave();

    // Whether the shown overlay must stay (the rules in their order).
    bool must_stay() const;
    // The hide attempt the timer runs: nothing while sticky; again in
    // HIDE_MS while the overlay must stay; else hidden, strip unmarked.
    void try_hide();
    QTimer* timer() const { return timer_.data(); }

private:
    QPointer<QWidget> host_;
    QPointer<QWidget> overlay_;
    QPointer<PanelStrip> strip_;
    std::function<bool()> busy_;
    QPointer<QTimer> timer_;  // the overlay's: it may go first
    bool sticky_ = false;
};

}  // namespace vm::panels
