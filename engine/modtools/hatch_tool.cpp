#include "engine/modtools/hatch_tool.h"

#include <algorithm>
#include <cmath>

#include "core/geom/num.h"
#include "core/model/dimstyle.h"
#include "core/model/document.h"
#include "core/model/finite_entity.h"
#include "core/model/hatch.h"
#include "engine/hatching/hatching.h"
#include "engine/value_text.h"

namespace vm::modtools {

namespace {

// PEŁNE and WYPEŁNIJ with Ł read as L; S0 is no zero scale.
constexpr std::array<std::string_view, 5> SOLID_WORDS{"PELNE", "PEŁNE", "WYPELNIJ", "WYPEŁNIJ", "S0"};
constexpr std::array<std::string_view, 3> AUTO_WORDS{"SA", "SAUTO", "AUTO"};

bool one_of(std::string_view up, const auto& words) { return std::find(words.begin(), words.end(), up) != words.end(); }

static_assert(MAX_DRAWING_MM == 1e9, "the range messages spell the drawing's range");

// The number after a one-letter prefix ("S2", "K-30"), or none. A number
// past the largest double reads as infinity: still a number, so that it is
// refused as one and not taken for a pattern's name.
std::optional<double> after(const std::string& up, char letter) {
    if (up.size() < 2 || up.front() != letter) return std::nullopt;
    std::string n = up.substr(1);
    std::replace(n.begin(), n.end(), ',', '.');
    const auto v = num::parse_double(n);
    if (!v || std::isnan(*v)) return std::nullopt;
    return v;
}

}  // namespace

modify::Attrs HatchTool::attrs(const tool::Context& cx) {
    modify::Attrs a;
    a.layer = cx.layer.empty() || cx.layer == "0" ? std::string(hatching::HATCH_LAYER) : cx.layer;
    if (cx.color != colors::Color(7)) a.color = cx.color;
    return a;
}

std::string HatchTool::prompt() const {
    std::string what = hatch::pattern_label(opts_.hatch_pat);
    if (!hatch::is_solid_name(opts_.hatch_pat))
        what += ", skala " + (opts_.hatch_scale ? dimstyle::fmt_value(*opts_.hatch_scale, 4) : std::string("auto")) +
                ", kąt " + dimstyle::fmt_value(opts_.hatch_angle, 2) + "°";
    return "KRESKOWANIE (" + what +
           "): LPM w środku obszaru — otwory i wyspy zostają puste  ·  wzór: SOLID, ANSI31, NET…  ·  S2 — skala (SA — "
           "auto), K45 — kąt  ·  albo zaznacz kontury przed KR";
}

tool::Answer HatchTool::hatch_push(const tool::Context&, Edit ed) const {
    const bool solid = !ed.adds.empty() && static_cast<const Hatch&>(*ed.adds.front()).is_solid();
    const std::string layer = ed.adds.empty() ? std::string() : ed.adds.front()->layer;
    std::function<void(Document&)> prepare;
    if (layer == hatching::HATCH_LAYER)
        prepare = [](Document& d) { d.ensure_layer(std::string(hatching::HATCH_LAYER), 8); };
    return push(std::move(ed), solid ? "Wypełnienie" : "Kreskowanie", std::nullopt, std::move(prepare));
}

tool::Answer HatchTool::begin(const tool::Context& cx, const std::vector<int>& pre) {
    if (pre.empty()) return ask();
    Edit ed;
    try {
        ed = hatching::hatch_from_ids(cx.doc, pre, opts_.hatch_pat, opts_.hatch_scale, opts_.hatch_angle, attrs(cx));
    } catch (const EditError& e) {
        return then_ask(say(e.what() + std::string(HATCH_ERROR)));
    }
    tool::Answer a = hatch_push(cx, std::move(ed));
    a.done = true;
    return a;
}

std::optional<tool::Answer> HatchTool::any_click(const tool::Context& cx, Pt raw, Pt) {
    return hatch_push(
        cx, hatching::hatch_at_point(cx.doc, raw, opts_.hatch_pat, opts_.hatch_scale, opts_.hatch_angle, attrs(cx)));
}

tool::Answer HatchTool::picked(const tool::Context&, int, Pt) { return {}; }  // every click is taken before a pick

tool::Answer HatchTool::input(const tool::Context&, const std::string& t0, const std::string& up) {
    if (t0.empty()) return ended();
    if (one_of(up, SOLID_WORDS)) {
        opts_.hatch_pat = std::string(hatch::SOLID);
        return ask();
    }
    const bool offered = std::any_of(hatch::PATTERNS.begin(), hatch::PATTERNS.end(),
                                     [&](const hatch::PatternChoice& p) { return p.name == up; });
    if (offered || hatch::library().contains(up)) {
        opts_.hatch_pat = up;
        return ask();
    }
    if (one_of(up, AUTO_WORDS)) {
        opts_.hatch_scale.reset();
        return ask();
    }
    if (const auto s = after(up, 'S')) {
        if (*s <= 0) return say(std::string(SCALE_MSG));
        if (!(*s <= MAX_DRAWING_MM)) return say(std::string(SCALE_RANGE_MSG));
        opts_.hatch_scale = *s;
        return ask();
    }
    if (const auto k = after(up, 'K')) {
        if (!(std::fabs(*k) <= MAX_DRAWING_MM)) return say(std::string(ANGLE_RANGE_MSG));
        opts_.hatch_angle = num::fmod_floor(*k, 360.0);
        return ask();
    }
    if (const auto v = value_text::parse_num(t0); v && *v > 0) {
        opts_.hatch_scale = *v;
        return ask();
    }
    if (auto a = alias(t0)) return std::move(*a);
    std::string codes;
    for (const hatch::PatternChoice& p : hatch::PATTERNS) codes += (codes.empty() ? "" : ", ") + std::string(p.name);
    return say("Nie znam wzoru „" + t0 + "”. Wzory: " + codes + "  ·  S2 — skala, K45 — kąt.");
}

void HatchTool::add_options(tool::OptionState& s) const {
    s["hatch_pat"] = opts_.hatch_pat;
    s["hatch_scale"] = opts_.hatch_scale ? tool::OptionValue(*opts_.hatch_scale) : tool::OptionValue();
    s["hatch_angle"] = opts_.hatch_angle;
}

}  // namespace vm::modtools
