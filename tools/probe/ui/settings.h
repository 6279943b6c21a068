// The program's settings store as the drivers read and write it (`setting
// KEY`, `--set KEY=JSON`): values as JSON numbers, true/false, texts and lists.
#pragma once

#include <memory>

#include <QSettings>
#include <QVariant>

#include "tools/probe/probe.h"

namespace vm::probe::ui {

// The store the main window opens (organisation and application names).
std::unique_ptr<QSettings> program_settings();

Json variant_json(const QVariant& v);
QVariant json_variant(const Json& j);

}  // namespace vm::probe::ui
