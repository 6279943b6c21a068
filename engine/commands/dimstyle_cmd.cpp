#include "engine/commands/dimstyle_cmd.h"

#include <nlohmann/json.hpp>

namespace vm {

using cmd_detail::DimScale;

DimStyleCmd::DimStyleCmd(Document& doc, const dimstyle::Json& style, double dimscale, bool dimscale_auto)
    : Command("Styl wymiarowania"),
      doc_(doc),
      old_style_(*doc.dim_style),
      old_scale_(DimScale::of(doc)),
      new_style_(std::make_shared<const dimstyle::Json>(style)),
      new_scale_(dimscale),
      new_auto_(dimscale_auto) {}

void DimStyleCmd::apply() {
    if (first_)
        doc_.dim_style->update(*new_style_);
    else
        cmd_detail::set_style_where(*doc_.dim_style, after_style_, old_style_, given_style_);
    // The scale where the undo gave it back and it still is so (on the
    // first apply, what the dialog was opened on).
    if (first_ || (given_scale_ && DimScale::of(doc_) == old_scale_)) {
        doc_.dimscale_auto = new_auto_;
        if (new_auto_) {
            // Re-attaching every dimension also when the scale stays shows the new style.
            if (!doc_.auto_dimscale()) doc_.set_dimscale(doc_.dimscale, false);
        } else {
            doc_.set_dimscale(new_scale_, false);
        }
        after_scale_ = DimScale::of(doc_);
    } else {
        doc_.set_dimscale(doc_.dimscale, false);  // the style's fields shown
    }
    if (first_) after_style_ = *doc_.dim_style;
    first_ = false;
    doc_.style_changed();
    doc_.notify();
}

void DimStyleCmd::revert() {
    if (first_) {
        // A first apply that stopped part way: all of it back.
        *doc_.dim_style = old_style_;
        doc_.dimscale_auto = old_scale_.automatic;
        doc_.set_dimscale(old_scale_.k, false);
    } else {
        given_style_ = cmd_detail::set_style_where(*doc_.dim_style, old_style_, after_style_);
        given_scale_ = DimScale::of(doc_) == after_scale_;
        if (given_scale_) {
            doc_.dimscale_auto = old_scale_.automatic;
            doc_.set_dimscale(old_scale_.k, false);
        } else {
            doc_.set_dimscale(doc_.dimscale, false);
        }
    }
    doc_.style_changed();
    doc_.notify();
}

}  // namespace vm
