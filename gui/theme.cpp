#include "gui/theme.h"

#include <QPushButton>
#include <QString>
#include <QStyle>

#include "gui/widgets/tool_group_button.h"

namespace vm::theme {

namespace {

QString qs(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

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

}  // namespace vm::theme
