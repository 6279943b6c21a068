/*
 * Fits a window, with a fixed allowance for its frame, into the available area of its screen. An
 * area set for testing wins over the real screens in `available`, and so also in `keep_on_screen`,
 * which takes its area from there.
 */
#include "gui/widgets/screen_area.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace vm::screen_area {

namespace {
std::optional<QRect>& replaced() {
    static std::optional<QRect> a;
    return a;
}
}  // namespace

std::optional<QRect> available(const QWidget* w) {
    if (replaced()) return replaced();
    const QScreen* s = w ? w->window()->screen() : nullptr;
    if (!s) s = QGuiApplication::primaryScreen();
    if (!s) return std::nullopt;
    return s->availableGeometry();
}

// An 800 × 800 area leaves 784 × 760.
QSize room(const QRect& area) { return {std::max(1, area.width() - FRAME_W), std::max(1, area.height() - FRAME_H)}; }

QSize fitted(QSize want, const QRect& area) { return want.boundedTo(room(area)); }

bool keep_on_screen(QWidget* w) {
    const auto area = available(w);
    if (!area) return false;
    const QSize want = fitted(w->size(), *area);
    const bool shrunk = want != w->size();
    if (shrunk) w->resize(want);
    // A window placed already (a restored geometry) comes back into the area.
    if (w->testAttribute(Qt::WA_Moved)) {
        // Read again after the resize, as the widget's minimum size may have held it larger than
        // `want`.
        QRect g(w->pos(), w->size() + QSize(FRAME_W, FRAME_H));
        if (!area->contains(g)) {
            g.moveRight(std::min(g.right(), area->right()));
            g.moveBottom(std::min(g.bottom(), area->bottom()));
            // Left and top come last, so a window larger than the area keeps its title bar
            // reachable and overhangs right and below.
            g.moveLeft(std::max(g.left(), area->left()));
            g.moveTop(std::max(g.top(), area->top()));
            w->move(g.topLeft());
        }
    }
    return shrunk;
}

namespace testing {
void set_area(std::optional<QRect> area) { replaced() = area; }
}  // namespace testing

}  // namespace vm::screen_area
