#include "engine/commands/dimstyle_cmd.h"

#include <nlohmann/json.hpp>

namespace vm {

DimStyleCmd::DimStyleCmd(Document& doc, const dimstyle::Json& style, double dimscale, bool dimscale_auto)
    : Command("Styl wymiarowania"),
      doc_(doc),
      old_style_(std::make_shared<const dimstyle::Json>(doc.dim_style->to_dict())),
      old_scale_(doc.dimscale),
      old_auto_(doc.dimscale_auto),
      new_style_(std::make_shared<const dimstyle::Json>(style)),
      new_scale_(dimscale),
      new_auto_(dimscale_auto) {}

void DimStyleCmd::apply() {
    doc_.dim_style->update(*new_style_);
    doc_.dimscale_auto = new_auto_;
    if (new_auto_) {
        // Re-attaching every dimension also when the scale stays shows the new style.
        if (!doc_.auto_dimscale()) doc_.set_dimscale(doc_.dimscale, false);
    } else {
        doc_.set_dimscale(new_scale_, false);
    }
    doc_.style_changed();
    doc_.notify();
}

void DimStyleCmd::revert() {
    doc_.dim_style->update(*old_style_);
    doc_.dimscale_auto = old_auto_;
    doc_.set_dimscale(old_scale_, false);
    doc_.style_changed();
    doc_.notify();
}

}  // namespace vm
