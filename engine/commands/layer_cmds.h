// Undo commands on the layer table (engine/command.h). The layer must exist
// when the command is made; a layer that has gone since is skipped, and so
// is one that never was (nothing changes, nothing is reported).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/model/document.h"
#include "engine/command.h"

namespace vm {

// Text: "Kolor warstwy A".
class LayerColorCmd : public Command {
public:
    LayerColorCmd(Document& doc, const std::string& layer, std::int64_t color);
    void apply() override { set(after_); }
    void revert() override { set(before_.value_or(after_)); }

private:
    void set(std::int64_t color);
    Document& doc_;
    std::string layer_;
    std::optional<std::int64_t> before_;
    std::int64_t after_;
};

// Text: "Typ linii warstwy A".
class LayerLinetypeCmd : public Command {
public:
    LayerLinetypeCmd(Document& doc, const std::string& layer, std::string linetype);
    void apply() override { set(after_); }
    void revert() override { set(before_.value_or(after_)); }

private:
    void set(const std::string& linetype);
    Document& doc_;
    std::string layer_;
    std::optional<std::string> before_;
    std::string after_;
};

}  // namespace vm
