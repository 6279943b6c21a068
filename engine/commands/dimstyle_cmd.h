// The undo command of the dimension style dialog (engine/command.h).
#pragma once

#include <memory>

#include "core/model/dimstyle.h"
#include "core/model/document.h"
#include "engine/command.h"

namespace vm {

// Changes the dimension style in place (every dimension shares it), the
// automatic-scale flag and the dimension scale. With the flag on, the scale
// is picked from the drawing's extent on every apply. Text: "Styl
// wymiarowania".
class DimStyleCmd : public Command {
public:
    DimStyleCmd(Document& doc, const dimstyle::Json& style, double dimscale, bool dimscale_auto);
    void apply() override;
    void revert() override;

private:
    Document& doc_;
    std::shared_ptr<const dimstyle::Json> old_style_;
    double old_scale_;
    bool old_auto_;
    std::shared_ptr<const dimstyle::Json> new_style_;
    double new_scale_;
    bool new_auto_;
};

}  // namespace vm
