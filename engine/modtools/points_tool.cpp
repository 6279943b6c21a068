#include "engine/modtools/points_tool.h"

#include <cmath>

#include "core/geom/num.h"
#include "core/model/document.h"
#include "engine/cadtools/divide.h"
#include "engine/cadtools/measure.h"

namespace vm::modtools {

namespace {

constexpr double DIVIDE_MAX = 10000;  // divide's own limit (DIVIDE_COUNT_MSG)

}  // namespace

PointsTool::PointsTool(PointsKind kind, ModOpts& o)
    : CadTool(kind == PointsKind::Divide ? "divide" : "measure", o), kind_(kind) {}

std::string PointsTool::prompt() const {
    if (kind_ == PointsKind::Divide) {
        const std::string how = opts_.div_split ? "tnij na kawałki" : "punkty";
        const std::string n = num::int_text(opts_.div_n);
        if (stage_ == Stage::Value)
            return "PODZIEL (" + how + "): liczba części (Enter = " + n + ")  ·  T — punkty / tnij";
        return "PODZIEL na " + n + " (" + how +
               "): kliknij obiekt  ·  liczba — inna liczba części  ·  T — punkty / tnij na kawałki";
    }
    const std::string d = fmt3(opts_.meas_step);
    if (stage_ == Stage::Value) return "ODMIERZ: odstęp punktów [mm] (Enter = " + d + ")";
    return "ODMIERZ co " + d + " mm: kliknij obiekt przy końcu, od którego liczyć  ·  liczba — inny odstęp";
}

tool::Answer PointsTool::begin(const tool::Context&, const std::vector<int>& pre) {
    if (pre.size() != 1) return ask();
    stage_ = Stage::Value;
    eid_ = pre.front();
    tool::Answer a = ask();
    a.select = std::vector<int>{eid_};  // selected again: it stays highlighted
    return a;
}

tool::Answer PointsTool::apply_value(const tool::Context& cx, std::optional<double> v) {
    Edit ed;
    try {
        if (kind_ == PointsKind::Divide) {
            const int n = v ? static_cast<int>(std::lround(*v)) : opts_.div_n;
            ed = cadtools::divide(cx.doc, eid_, n, opts_.div_split);
            opts_.div_n = n;
        } else {
            const double step = v ? *v : opts_.meas_step;
            ed = cadtools::measure(cx.doc, eid_, step);
            opts_.meas_step = step;
        }
    } catch (const EditError& e) {
        return say(e.what() + std::string(OTHER_VALUE));
    }
    tool::Answer a = push(std::move(ed), kind_ == PointsKind::Divide ? "Podziel" : "Odmierz");
    stage_ = Stage::Pick;
    eid_ = -1;
    a.select = std::vector<int>{};
    return then_ask(std::move(a));
}

std::optional<tool::Answer> PointsTool::any_click(const tool::Context& cx, Pt, Pt) {
    if (stage_ != Stage::Value) return std::nullopt;
    return apply_value(cx, std::nullopt);
}

tool::Answer PointsTool::picked(const tool::Context& cx, int hit, Pt raw) {
    if (kind_ == PointsKind::Divide)
        return push(cadtools::divide(cx.doc, hit, opts_.div_n, opts_.div_split), "Podziel");
    return push(cadtools::measure(cx.doc, hit, opts_.meas_step, raw), "Odmierz");
}

std::optional<tool::Answer> PointsTool::option(const std::string& up) {
    if (kind_ != PointsKind::Divide) return std::nullopt;
    if (up == "T" || up == "TNIJ") {
        opts_.div_split = !opts_.div_split;
        return ask();
    }
    if (up == "P" || up == "PUNKTY") {
        opts_.div_split = false;
        return ask();
    }
    return std::nullopt;
}

std::optional<tool::Answer> PointsTool::enter(const tool::Context& cx) {
    if (stage_ != Stage::Value) return std::nullopt;
    return apply_value(cx, std::nullopt);
}

tool::Answer PointsTool::number(const tool::Context& cx, double v) {
    if (kind_ == PointsKind::Divide) {
        if (std::abs(v - std::round(v)) > 1e-9 || v < 2) return say(std::string(WHOLE_PARTS_MSG));
        // Above the operation's own limit the count is refused as the
        // operation refuses it, before it becomes an integer.
        if (v > DIVIDE_MAX) {
            const std::string msg(cadtools::DIVIDE_COUNT_MSG);
            return say(stage_ == Stage::Value ? msg + std::string(OTHER_VALUE) : msg);
        }
        if (stage_ == Stage::Value) return apply_value(cx, v);
        opts_.div_n = static_cast<int>(std::lround(v));
        return ask();
    }
    if (stage_ == Stage::Value) return apply_value(cx, v);
    opts_.meas_step = v;
    return ask();
}

void PointsTool::add_options(tool::OptionState& s) const {
    s["mod_val"] = kind_ == PointsKind::Divide ? num::int_text(opts_.div_n) : fmt3(opts_.meas_step);
}

tool::Preview PointsTool::preview(const tool::Context& cx) const {
    tool::Preview pv;
    const std::optional<int> id = stage_ == Stage::Value ? std::optional(eid_) : cx.hover;
    const Entity* e = entity(cx, id);
    if (!e) return pv;
    const bool divide = kind_ == PointsKind::Divide;
    const double value = divide ? opts_.div_n : opts_.meas_step;
    const std::optional<Pt> near = divide || stage_ == Stage::Value ? std::nullopt : std::optional(cx.raw);
    if (!cache_ || cache_->id != e->id || cache_->gen != cx.doc_gen || cache_->value != value || cache_->near != near) {
        Points p{e->id, cx.doc_gen, value, near, {}};
        try {
            p.pts = divide ? cadtools::divide_points(e, opts_.div_n) : cadtools::measure_points(e, value, near);
        } catch (const std::exception&) {  // barrier: a value the operation refuses draws nothing
        }
        cache_ = std::move(p);
    }
    const std::size_t n = std::min(cache_->pts.size(), PREVIEW_POINTS);
    pv.circles.reserve(n);
    for (std::size_t i = 0; i < n; ++i) pv.circles.push_back({cache_->pts[i], 0.0, tool::Role::Snap, 1.5, 3.0});
    return pv;
}

}  // namespace vm::modtools
