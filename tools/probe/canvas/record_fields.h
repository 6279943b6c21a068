// Keys that later canvas families add to the driver's record of a step
// (the snap hit, a tool's stage, the option bar ...), each from its own
// file under tools/probe/canvas/ with VM_CANVAS_RECORD_FIELD. A field
// appears after the fixed keys, in registration order, and only in the
// steps where its function answers a value.
#pragma once

#include <functional>
#include <map>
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

// Value fields at the cursor as a record shows them: the open field's `key`
// (null when none), its `text` and `fresh` flag ("" and false when none is
// open), the `locks` (key to value).
Json value_fields(const std::optional<std::string>& key, const std::string& text, bool fresh,
                  const std::map<std::string, double>& locks);

}  // namespace vm::probe

#define VM_CANVAS_RECORD_FIELD(...)                                           \
    static const bool VM_PROBE_CONCAT(vm_canvas_record_field_, __COUNTER__) = \
        ::vm::probe::register_record_field(__VA_ARGS__)
