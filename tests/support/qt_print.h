// GoogleTest prints Qt texts as text: a failed comparison of QString or
// QStringList values shows "„Detale”" instead of their bytes.
#pragma once

#include <QString>

#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
