// The toolkit-free layers' text (UTF-8 in std::string and string_view) as
// the toolkit's QString: read as UTF-8 whole, embedded nulls included,
// never through the C locale.
//
//   label->setText(qstr(num::int_text(n)) + " obiektów");
#pragma once

#include <QString>

#include <string_view>

namespace vm {

inline QString qstr(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace vm
