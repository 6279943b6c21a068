#include "gui/theme.h"

#include <QString>

namespace vm::theme {

QString style_sheet() { return QString::fromUtf8(HALVERN_QSS.data(), qsizetype(HALVERN_QSS.size())); }

}  // namespace vm::theme
