#include "engine/modtools/offset_tool.h"

#include <algorithm>

#include "core/model/document.h"
#include "engine/modify/offset.h"
#include "engine/value_text.h"

namespace vm::modtools {

namespace {

std::string without_r(std::string t) {
    std::erase_if(t, [](char c) { return c == 'R' || c == 'r'; });
    return t;
}

}  // namespace

std::optional<double> r_number(const std::string& t0) { return value_text::parse_num(without_r(t0)); }

bool r_beyond_range(const std::string& t0) { return value_text::number_beyond_range(without_r(t0)); }

std::string OffsetTool::prompt() const {
    if (stage_ == Stage::Side) return "ODSUŃ: wskaż stronę (podgląd przy kursorze)";
    return "ODSUŃ o " + fmt3(opts_.offset) + " mm: kliknij obiekt  ·  liczba — inna odległość";
}

std::optional<tool::Answer> OffsetTool::any_click(const tool::Context& cx, Pt raw, Pt) {
    if (stage_ != Stage::Side) return std::nullopt;
    tool::Answer a = push(modify::offset(cx.doc, eid_, opts_.offset, raw), "Odsuń");
    stage_ = Stage::Pick;
    return then_ask(std::move(a));
}

tool::Answer OffsetTool::picked(const tool::Context&, int hit, Pt) {
    stage_ = Stage::Side;
    eid_ = hit;
    return ask();
}

tool::Answer OffsetTool::input(const tool::Context&, const std::string& t0, const std::string&) {
    if (t0.empty()) return ended();
    if (r_beyond_range(t0)) return say(std::string(BEYOND_RANGE));
    const std::optional<double> d = r_number(t0);
    if (!d || *d <= 0) return say(std::string(MM_NUMBER_MSG));
    opts_.offset = *d;
    return ask();
}

tool::Preview OffsetTool::preview(const tool::Context& cx) const {
    tool::Preview pv;
    if (stage_ != Stage::Side) return pv;
    const ConstEntityPtr e = cx.doc.entities.get_ptr(eid_);
    if (!e) return pv;
    pv.ghosts.push_back({{e}, tool::Role::Select, 2.0});
    if (!ghost_ || ghost_->id != eid_ || ghost_->at != cx.raw || ghost_->d != opts_.offset ||
        ghost_->gen != cx.doc_gen) {
        Ghost g{eid_, cx.raw, opts_.offset, cx.doc_gen, nullptr};
        try {
            g.ent = modify::offset_entity(*e, opts_.offset, cx.raw);
        } catch (const std::exception&) {  // barrier: an offset that fails has no ghost
        }
        ghost_ = std::move(g);
    }
    if (ghost_->ent) pv.ghosts.push_back({{ghost_->ent}, tool::Role::Ghost, 1.5});
    return pv;
}

}  // namespace vm::modtools
