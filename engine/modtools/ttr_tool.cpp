#include "engine/modtools/ttr_tool.h"

#include "core/model/document.h"
#include "engine/cadtools/circle_ttr.h"

namespace vm::modtools {

std::string TtrTool::prompt() const {
    const std::string r = "OKRĄG STYCZNY R" + fmt3(opts_.ttr_r);
    if (stage_ == Stage::Second) return r + ": kliknij drugi obiekt";
    return r +
           ": kliknij pierwszy obiekt (linia, łuk, okrąg) blisko miejsca styku  ·  liczba — promień, D20 — średnica";
}

tool::Answer TtrTool::picked(const tool::Context& cx, int hit, Pt raw) {
    if (stage_ == Stage::Pick) return first_pick(hit, raw);
    const Pick f = second_pick();
    return then_ask(push(cadtools::circle_ttr(cx.doc, f.id, f.p, hit, raw, opts_.ttr_r), "Okrąg styczny"));
}

tool::Answer TtrTool::number(const tool::Context&, double v) {
    opts_.ttr_r = v;
    return ask();
}

tool::Preview TtrTool::preview(const tool::Context& cx) const {
    tool::Preview pv;
    show_first(pv, cx);
    return pv;
}

}  // namespace vm::modtools
