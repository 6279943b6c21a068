// The undo command of a change of the underlays (engine/command.h).
#pragma once

#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/model/document.h"
#include "engine/command.h"

namespace vm {

// The states of all underlays of the document, in order; callers take them
// before and after changing underlays and hand both to UnderlaysCmd.
std::vector<nlohmann::ordered_json> underlay_states(const Document& doc);

// Replaces the document's underlays by new ones built from the states
// (states that are no underlay are passed over). Text: "Podkład".
class UnderlaysCmd : public Command {
public:
    UnderlaysCmd(Document& doc, std::vector<nlohmann::ordered_json> before, std::vector<nlohmann::ordered_json> after,
                 std::string_view text = "Podkład");
    ~UnderlaysCmd() override;
    void apply() override { set(after_); }
    void revert() override { set(before_); }

private:
    void set(const std::vector<nlohmann::ordered_json>& states);
    Document& doc_;
    std::vector<nlohmann::ordered_json> before_;
    std::vector<nlohmann::ordered_json> after_;
};

}  // namespace vm
