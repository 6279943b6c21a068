#include "gui/theme.h"

#include <QIcon>
#include <QPushButton>
#include <QSize>
#include <QString>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

#include "gui/widgets/tool_group_button.h"

namespace vm::theme {

namespace {

QString qs(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// The toolkit's name of a tool bar's overflow button; the sheet styles it
// under the same name.
constexpr std::string_view OVERFLOW_BUTTON = "qt_toolbar_ext_button";
constexpr std::string_view OVERFLOW_DOWN = ":/theme/more_down.svg";
constexpr std::string_view OVERFLOW_RIGHT = ":/theme/more_right.svg";
constexpr QSize OVERFLOW_ARROW(12, 8);  // pointing down; turned for a bar across

// The sheet picks a widget's rules by object name once, when it first styles
// or measures the widget, not when the name changes: a renamed button is
// styled again (its remembered rules dropped).
void rename(QPushButton* b, std::string_view name) {
    if (b->objectName() == qs(name)) return;
    b->setObjectName(qs(name));
    b->style()->unpolish(b);
    b->style()->polish(b);
    b->update();
}

}  // namespace

QString style_sheet() { return qs(HALVERN_QSS); }

QString window_style_sheet() { return qs(HALVERN_QSS) + qs(widgets::GROUP_QSS); }

void make_primary(QPushButton* b) { rename(b, PRIMARY_BUTTON); }

void make_link(QPushButton* b) {
    rename(b, LINK_BUTTON);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
}

void mark_overflow(QToolBar* bar) {
    auto* more = bar->findChild<QToolButton*>(qs(OVERFLOW_BUTTON), Qt::FindDirectChildrenOnly);
    if (!more) return;
    const auto point = [more](Qt::Orientation o) {
        const bool down = o == Qt::Vertical;
        more->setIcon(QIcon(qs(down ? OVERFLOW_DOWN : OVERFLOW_RIGHT)));
        more->setIconSize(down ? OVERFLOW_ARROW : OVERFLOW_ARROW.transposed());
    };
    point(bar->orientation());
    // The toolkit puts its own picture back when the bar turns; this runs
    // after it, being connected later.
    QObject::connect(bar, &QToolBar::orientationChanged, more, point);
}

}  // namespace vm::theme
