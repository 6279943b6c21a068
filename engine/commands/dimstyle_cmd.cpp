#include "engine/commands/dimstyle_cmd.h"

#include <nlohmann/json.hpp>

namespace vm {

DimStyleCmd::DimStyleCmd(Document& doc, const dimstyle::Json& style, double dimscale, bool dimscale_auto)
    : Command("Styl wymiarowania"),
      doc_(doc),
      old_style_(*doc.dim_style),
      old_scale_(DimScale::of(doc)),
      new_style_(std::make_shared<const dimstyle::Json>(style)),
      new_scale_(dimscale),
      new_auto_(dimscale_auto) {}

void DimStyleCmd::set_scale() {
    doc_.dimscale_auto = new_auto_;
    if (new_auto_) {
        // Re-attaching every dimension also when the scale stays shows the new style.
        if (!doc_.auto_dimscale()) doc_.set_dimscale(doc_.dimscale, false);
    } else {
        doc_.set_dimscale(new_scale_, false);
    }
}

void DimStyleCmd::apply() {
    if (!style_) {
        // The first apply: what the dialog was opened on becomes what it gave.
        doc_.dim_style->update(*new_style_);
        set_scale();
        style_.emplace(old_style_, *doc_.dim_style);
        scale_.emplace(old_scale_, DimScale::of(doc_));
    } else {
        style_->set(*doc_.dim_style, true);
        // Where the undo gave the scale back and it still is so, the
        // dialog's choice is made again (an automatic scale picked anew).
        DimScale now = DimScale::of(doc_);
        if (scale_->set(now, true)) {
            set_scale();
            scale_->set_after(DimScale::of(doc_));
        } else {
            doc_.set_dimscale(doc_.dimscale, false);  // the style's fields shown
        }
    }
    doc_.style_changed();
    doc_.notify();
}

void DimStyleCmd::revert() {
    if (!style_) {
        // A first apply that stopped part way: all of it back.
        *doc_.dim_style = old_style_;
        doc_.dimscale_auto = old_scale_.automatic;
        doc_.set_dimscale(old_scale_.k, false);
    } else {
        style_->set(*doc_.dim_style, false);
        DimScale now = DimScale::of(doc_);
        if (scale_->set(now, false)) doc_.dimscale_auto = now.automatic;
        doc_.set_dimscale(now.k, false);
    }
    doc_.style_changed();
    doc_.notify();
}

}  // namespace vm
