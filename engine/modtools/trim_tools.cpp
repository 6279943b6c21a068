#include "engine/modtools/trim_tools.h"

#include <cmath>

#include "core/geom/num.h"
#include "core/model/document.h"
#include "engine/modify/extend.h"
#include "engine/modify/trim.h"

namespace vm::modtools {

namespace {

constexpr std::string_view CLICK_ONLY_MSG = "Klikaj obiekty myszą.  Esc — koniec.";

double round4(double v) { return std::round(v * 1e4) / 1e4; }

}  // namespace

std::string TrimTool::prompt() const {
    return "UTNIJ: kliknij kawałek linii albo okręgu, który ma zniknąć — program utnie go w miejscach, gdzie "
           "przecina się z innymi liniami (czerwona przerywana = to zniknie; obiekt bez przecięć znika cały)  ·  "
           "przeciągnij linię — utnie wszystko, co przetnie";
}

tool::Answer TrimTool::press(const tool::Context& cx, Pt p, tool::Mods) {
    press_ = Press{cx.raw, p};
    fence_end_.reset();
    return {};
}

tool::Answer TrimTool::move(const tool::Context& cx, Pt) {
    if (!press_) return tool::Answer::ignored();
    const double px = (std::abs(cx.raw.x - press_->raw.x) + std::abs(cx.raw.y - press_->raw.y)) / cx.mm_per_px;
    if (px > FENCE_PX + 1e-9) fence_end_ = cx.raw;  // exactly 6 px stays a click, whatever the rounding
    return {};
}

tool::Answer TrimTool::release(const tool::Context& cx, Pt, tool::Mods) {
    if (!press_) return tool::Answer::ignored();
    const Press at = *press_;
    const std::optional<Pt> end = fence_end_;
    press_.reset();
    fence_end_.reset();
    if (!end) return mod_click(cx, at.raw, at.snapped);
    return fence(cx, at.raw, *end);
}

tool::Answer TrimTool::fence(const tool::Context& cx, Pt a, Pt b) {
    cache_.reset();
    tool::Answer ans;
    const SpatialIndex* index = cx.index;  // follows every step as it is applied
    ans.steps = tool::Answer::Steps{"Utnij płotem", [a, b, index](Document& d, const PushCommand& push) {
                                        int n = 0;
                                        for (const Pt p : modify::fence_points(d, a, b, index)) {
                                            const std::optional<int> id = modify::entity_at(d, p, 1e-6, index);
                                            if (!id) continue;
                                            Edit ed;
                                            try {
                                                ed = modify::trim(d, *id, p, index);
                                            } catch (const EditError&) {
                                                continue;  // a crossing that cannot be trimmed is skipped silently
                                            }
                                            push(std::make_unique<EditCmd>(d, std::move(ed), "Utnij"));
                                            ++n;
                                        }
                                        const std::string said =
                                            n ? "UTNIJ PŁOTEM: ucięto fragmentów: " + num::int_text(n)
                                              : "UTNIJ PŁOTEM: linia nie przecina żadnego obiektu";
                                        return said + std::string(NEXT);
                                    }};
    return ans;
}

tool::Answer TrimTool::picked(const tool::Context& cx, int hit, Pt raw) {
    return push(modify::trim(cx.doc, hit, raw, cx.index), "Utnij");
}

tool::Answer TrimTool::input(const tool::Context&, const std::string& t0, const std::string&) {
    if (t0.empty()) return ended();
    return say(std::string(CLICK_ONLY_MSG));
}

tool::Preview TrimTool::preview(const tool::Context& cx) const {
    tool::Preview pv;
    if (press_ && fence_end_) {
        pv.lines.push_back({press_->raw, *fence_end_, tool::Role::Check, 1.5, tool::Pen::Dash});
        try {
            for (const Pt p : modify::fence_points(cx.doc, press_->raw, *fence_end_, cx.index))
                pv.marks.push_back({p, 5.0, true, tool::Role::Check, 1.5});
        } catch (const std::exception&) {  // barrier: a preview never stops the frame
        }
        return pv;
    }
    const ConstEntityPtr e = cx.hover ? cx.doc.entities.get_ptr(*cx.hover) : nullptr;
    if (!e) return pv;
    const double x = round4(cx.raw.x), y = round4(cx.raw.y);
    if (!cache_ || cache_->id != e->id || cache_->x != x || cache_->y != y || cache_->gen != cx.doc_gen) {
        Result r{e->id, x, y, cx.doc_gen, std::nullopt, false};
        ++runs_;
        try {
            r.edit = modify::trim(cx.doc, e->id, cx.raw, cx.index);
        } catch (const EditError&) {
            r.refused = true;
        } catch (const std::exception&) {  // barrier: a preview never stops the frame
        }
        cache_ = std::move(r);
    }
    if (cache_->refused) {
        pv.ghosts.push_back({{e}, tool::Role::Hover, 2.5});
    } else if (cache_->edit) {
        pv.ghosts.push_back({{e}, tool::Role::Check, 3.0, {}, 0.0, tool::Pen::Dash});
        pv.ghosts.push_back({{cache_->edit->adds.begin(), cache_->edit->adds.end()}, tool::Role::Hover, 2.5});
    }
    return pv;
}

std::string ExtendTool::prompt() const {
    return "WYDŁUŻ: kliknij przy końcu linii / łuku — dojdzie do najbliższego obiektu";
}

tool::Answer ExtendTool::picked(const tool::Context& cx, int hit, Pt raw) {
    return push(modify::extend(cx.doc, hit, raw), "Wydłuż");
}

tool::Answer ExtendTool::input(const tool::Context&, const std::string& t0, const std::string&) {
    if (t0.empty()) return ended();
    return say(std::string(CLICK_ONLY_MSG));
}

}  // namespace vm::modtools
