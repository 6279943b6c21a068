// The settings of a drawing that steps change besides its entities and
// layers, as values an undo step keeps and compares
// (engine/commands/settings_scope.h, engine/commands/dimstyle_cmd.h).
#pragma once

#include <memory>
#include <vector>

#include "core/model/dimstyle.h"
#include "core/model/document.h"
#include "core/model/underlay.h"

namespace vm {

// The dimension scale and whether the program picks it: one setting, so
// that a scale picked by hand is never left marked automatic.
struct DimScale {
    double k = 1.0;
    bool automatic = true;
    static DimScale of(const Document& doc) { return {doc.dimscale, doc.dimscale_auto}; }
    friend bool operator==(const DimScale&, const DimScale&) = default;
};

// What a step may change of a drawing besides its entities and layers.
struct DrawingSettings {
    DimScale scale;
    dimstyle::DimStyle style;
    std::vector<std::shared_ptr<analysis::PartGroup>> parts;
    std::vector<Underlay> underlays;

    static DrawingSettings of(const Document& doc);
};

}  // namespace vm
