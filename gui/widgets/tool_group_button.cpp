/*
 * Shows a group of actions as one button whose default action is the face. The constructor builds
 * the list and picks the first face; later a choice in the list or a change of an action's enabled
 * state may replace it through `setDefaultAction`, which also renews the tooltip. A press in the
 * corner or with the right button goes to the list, other presses to the base class. Painting
 * leaves the frame to the style and draws the icon and triangle itself.
 */
#include "gui/widgets/tool_group_button.h"

#include <QAction>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionToolButton>
#include <QStylePainter>

#include "gui/widgets/icons.h"

namespace vm::widgets {

// The style's own menu indicator is hidden because `paintEvent` draws the triangle.
const std::string_view GROUP_QSS =
    "QToolButton#grp { padding: 3px; border-radius: 5px; border: 1px solid transparent; }\n"
    "QToolButton#grp:hover { background: #FDEAE0; border: 1px solid #F0C4AC; }\n"
    "QToolButton#grp:checked { background: #C8410A; border: 1px solid #A83208; }\n"
    "QToolButton#grp:disabled { background: transparent; }\n"
    "QToolButton#grp::menu-indicator { image: none; width: 0px; }\n";

ToolGroupButton::ToolGroupButton(const QString& title, const QList<QAction*>& actions, QWidget* parent)
    : QToolButton(parent), title_(title) {
    setObjectName("grp");
    setAutoRaise(true);
    setIconSize(QSize(24, 24));
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    for (QAction* a : actions)
        if (a) actions_.append(a);
    // With fewer than two actions `list_` stays null, which the press, paint and tooltip code read
    // as a button without a list.
    if (actions_.size() >= 2) {
        list_ = new QMenu(this);
        // The title heads the list as a disabled entry, so it cannot be chosen.
        list_->addAction(title_)->setEnabled(false);
        list_->addSeparator();
        // Walks `actions`, not `actions_`: the nulls that mark separators were dropped from the
        // member.
        for (QAction* a : actions) {
            if (a)
                list_->addAction(a);
            else
                list_->addSeparator();
        }
        list_->setToolTipsVisible(true);
        setMenu(list_);
        // A short click runs the face; holding the button opens the list.
        setPopupMode(QToolButton::DelayedPopup);
        connect(list_, &QMenu::triggered, this, &ToolGroupButton::chosen);
    }
    // The first enabled action becomes the face; when all are disabled, the first one does.
    QAction* face = actions_.isEmpty() ? nullptr : actions_.first();
    for (QAction* a : actions_)
        if (a->isEnabled()) {
            face = a;
            break;
        }
    if (face) setDefaultAction(face);
    enabled_check();
    for (QAction* a : actions_) connect(a, &QAction::changed, this, &ToolGroupButton::enabled_check);
}

// Hides the base method, which is not virtual: a call through a QToolButton pointer skips the
// tooltip. The base call copies the action's own tooltip into the button, so the rebuild must
// follow it.
void ToolGroupButton::setDefaultAction(QAction* action) {
    QToolButton::setDefaultAction(action);
    rebuild_tooltip();
}

// The chosen tool runs through its own trigger; the button only keeps it as
// the face, so it shows the tool used last.
void ToolGroupButton::chosen(QAction* action) {
    if (actions_.contains(action) && action->isEnabled()) setDefaultAction(action);
}

// Moves the face to the first enabled action when the current one is disabled; with none enabled
// the face stays.
void ToolGroupButton::enabled_check() {
    QAction* face = defaultAction();
    if (face && !face->isEnabled()) {
        for (QAction* a : actions_)
            if (a->isEnabled()) {
                setDefaultAction(a);
                return;
            }
    }
    // Needed even when the face stays: Qt refreshes the button from its changed default action,
    // tooltip included.
    rebuild_tooltip();
}

void ToolGroupButton::rebuild_tooltip() {
    QAction* face = defaultAction();
    if (!face) return;
    QString tip = face->text();
    // Text after a tab is the shortcut: "Linia\tL" becomes "Linia   [L]".
    if (const qsizetype tab = tip.indexOf('\t'); tab >= 0) tip = tip.left(tab) + "   [" + tip.mid(tab + 1) + "]";
    if (list_) tip += "\n" + title_ + ": kliknij trójkącik lub PPM — więcej narzędzi";
    if (!face->isEnabled()) {
        const QString own = face->toolTip();
        QString plain = face->text();
        // QAction::toolTip() falls back to the text without its "&" marks, so both forms are
        // compared and a mere repeat of the name is not added.
        plain.remove('&');
        if (!own.isEmpty() && own != face->text() && own != plain) tip += "\n" + own;
    }
    setToolTip(tip);
}

void ToolGroupButton::show_list() {
    if (!list_) return;
    list_->popup(mapToGlobal(QPoint(width(), 0)));
}

void ToolGroupButton::mousePressEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    // On a 32 × 32 button the corner is where x and y both exceed 21.
    const bool corner = p.x() > width() - CORNER && p.y() > height() - CORNER;
    if (list_ && (event->button() == Qt::RightButton || corner)) {
        // The base handler is not called, so this press neither runs the face nor starts the hold
        // delay.
        setDown(false);
        show_list();
        event->accept();
        return;
    }
    QToolButton::mousePressEvent(event);
}

void ToolGroupButton::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionToolButton opt;
    initStyleOption(&opt);
    // Icon, text and menu features are cleared so that the style draws just the frame and
    // background.
    opt.icon = QIcon();
    opt.text.clear();
    opt.features &= ~(QStyleOptionToolButton::HasMenu | QStyleOptionToolButton::MenuButtonPopup);
    painter.drawComplexControl(QStyle::CC_ToolButton, opt);

    QIcon ic = defaultAction() ? defaultAction()->icon() : icon();
    // An icon without a known name keeps its normal look on the checked background.
    if (isChecked())
        if (auto name = icons::name_of(ic)) ic = icons::icon_on(*name);
    const int w = width(), h = height();
    ic.paint(&painter, QRect((w - 24) / 2, (h - 24) / 2, 24, 24), Qt::AlignCenter,
             isEnabled() ? QIcon::Normal : QIcon::Disabled);

    if (!list_) return;
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(isChecked() ? "#FFFFFF" : isEnabled() ? "#8A8680" : "#C9C3BA"));
    // Legs of 6 pixels, set 2 pixels in from the edges, inside the square that opens the list.
    const QPointF tri[3] = {QPointF(w - 2, h - 8), QPointF(w - 2, h - 2), QPointF(w - 8, h - 2)};
    painter.drawPolygon(tri, 3);
}

}  // namespace vm::widgets
