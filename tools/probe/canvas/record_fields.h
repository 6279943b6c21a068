// Keys that later canvas families add to the driver's record of a step
// (the snap hit, a tool's stage, the option bar ...), each from its own
// file under tools/probe/canvas/ with VM_CANVAS_RECORD_FIELD. A field
// appears after the fixed keys, in registration order, and only in the
// steps where its function answers a value.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tools/probe/probe.h"

namespace vm::canvas {
class Canvas;
}

namespace vm::probe {

struct RecordField {
    std::string key;
    std::function<std::optional<Json>(const canvas::Canvas&)> value;
};

bool register_record_field(RecordField f);
const std::vector<RecordField>& record_fields();

}  // namespace vm::probe

#define VM_CANVAS_RECORD_FIELD(...)                                                    \
    static const bool VM_PROBE_CONCAT(vm_canvas_record_field_, __LINE__) = \
        ::vm::probe::register_record_field(__VA_ARGS__)
