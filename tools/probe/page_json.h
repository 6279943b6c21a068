// One output sheet (`sheets::PdfPage`) in the JSON form that `vmprobe
// convert ... --pages` reads: `title`, `key`, `ids` (null = every visible
// entity), `scale` (null = automatic), `fields`, `bom` as [pos, name, qty],
// `balloons` as [pos, [x, y]], `fmt` and `orientation` (their codes, null
// when the common setting holds), `enabled`.
#pragma once

#include "core/model/sheets.h"
#include "tools/probe/probe.h"

namespace vm::probe {

Json page_json(const sheets::PdfPage& pg);

}  // namespace vm::probe
