// The undo command of the dimension style dialog (engine/command.h).
#pragma once

#include <memory>
#include <optional>

#include "core/model/dimstyle.h"
#include "core/model/document.h"
#include "engine/command.h"
#include "engine/commands/detail.h"
#include "engine/commands/drawing_settings.h"

namespace vm {

// Changes the dimension style in place (every dimension shares it), the
// automatic-scale flag and the dimension scale. With the flag on, the scale
// is picked from the drawing's extent on every apply. Undo and redo set
// back only what is still as the step left it (the style field by field,
// the scale with its flag as one): a precision or a scale the user picked
// in the status bar since stays, so an undo and a redo bring the drawing
// back to where it was. Text: "Styl wymiarowania".
class DimStyleCmd : public Command {
public:
    DimStyleCmd(Document& doc, const dimstyle::Json& style, double dimscale, bool dimscale_auto);
    void apply() override;
    void revert() override;

private:
    // The scale the dialog asked for: its own, or picked from the drawing's
    // extent with the automatic flag on.
    void set_scale();

    Document& doc_;
    dimstyle::DimStyle old_style_;
    DimScale old_scale_;
    std::shared_ptr<const dimstyle::Json> new_style_;
    double new_scale_;
    bool new_auto_;
    // What the first apply changed, set back and forth by the rule of
    // cmd_detail::StepSetting; none until that apply is done.
    std::optional<cmd_detail::StepSetting<dimstyle::DimStyle>> style_;
    std::optional<cmd_detail::StepSetting<DimScale>> scale_;
};

}  // namespace vm
