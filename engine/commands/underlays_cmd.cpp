#include "engine/commands/underlays_cmd.h"

#include <nlohmann/json.hpp>

namespace vm {

std::vector<nlohmann::ordered_json> underlay_states(const Document& doc) {
    std::vector<nlohmann::ordered_json> out;
    out.reserve(doc.underlays.size());
    for (const Underlay& u : doc.underlays) out.push_back(u.state());
    return out;
}

UnderlaysCmd::UnderlaysCmd(Document& doc, std::vector<nlohmann::ordered_json> before,
                           std::vector<nlohmann::ordered_json> after, std::string_view text)
    : Command(std::string(text)), doc_(doc), before_(std::move(before)), after_(std::move(after)) {}

UnderlaysCmd::~UnderlaysCmd() = default;

void UnderlaysCmd::set(const std::vector<nlohmann::ordered_json>& states) {
    std::vector<Underlay> list;
    list.reserve(states.size());
    for (const auto& st : states)
        if (auto u = Underlay::from_state(st)) list.push_back(std::move(*u));
    doc_.underlays = std::move(list);
    doc_.underlays_changed();
    doc_.notify();
}

}  // namespace vm
