#include "tools/probe/canvas/record_fields.h"

namespace vm::probe {

namespace {
std::vector<RecordField>& field_table() {
    static std::vector<RecordField> f;
    return f;
}
}  // namespace

bool register_record_field(RecordField f) {
    field_table().push_back(std::move(f));
    return true;
}

const std::vector<RecordField>& record_fields() { return field_table(); }

Json value_fields(const std::optional<std::string>& key, const std::string& text, bool fresh,
                  const std::map<std::string, double>& locks) {
    Json j = Json::object();
    j["key"] = key ? Json(*key) : Json(nullptr);
    j["text"] = key ? text : "";
    j["fresh"] = key && fresh;
    Json l = Json::object();
    for (const auto& [k, v] : locks) l[k] = v;
    j["locks"] = l;
    return j;
}

}  // namespace vm::probe
