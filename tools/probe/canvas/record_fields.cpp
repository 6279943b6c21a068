#include "tools/probe/canvas/record_fields.h"

namespace vm::probe {

namespace {
std::vector<RecordField>& fields() {
    static std::vector<RecordField> f;
    return f;
}
}  // namespace

bool register_record_field(RecordField f) {
    fields().push_back(std::move(f));
    return true;
}

const std::vector<RecordField>& record_fields() { return fields(); }

}  // namespace vm::probe
