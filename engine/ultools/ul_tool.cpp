/*
 * Moves or rescales underlay images from picked or typed points, leaving the document alone until
 * the returned edit runs. Clicks and typed points both go through picked(), whose stage is simply
 * the number of stored points; the first point also fixes the target image. Once the last input
 * arrives, apply_cal() or apply_move() works out a changed copy of the underlay list and returns
 * it as an edit with `done` set. A refused value yields only a message and keeps points and
 * target, so the user can try again.
 */
#include "engine/ultools/ul_tool.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "core/geom/geom.h"
#include "core/geom/num.h"
#include "core/model/dimstyle.h"
#include "core/model/document.h"
#include "engine/commands/underlays_cmd.h"
#include "engine/value_text.h"

namespace vm::ultools {

namespace {

// In mm; a second calibration point must be farther away than this, which also keeps the divisor
// in apply_cal() above zero.
constexpr double SAME_PT = 1e-9;
constexpr std::string_view UL_END = "  ·  Esc — koniec";

tool::Answer said(std::string_view text, bool done = false) {
    tool::Answer a;
    a.prompt = std::string(text);
    a.done = done;
    return a;
}

// The largest size or coordinate of an image, in mm: far beyond any sheet,
// and small enough that the view's fit, the painting's transform and a
// distance between corners (which squares them) stay finite.
constexpr double MAX_EXTENT = 1e100;

bool in_range(double v) { return std::abs(v) <= MAX_EXTENT; }  // false for inf and NaN

// Whether an image stays within the range: its size, its position and
// every corner (a view fitted to an endless box, or a file that stores
// inf, would be ruined).
bool finite(const Underlay& u) {
    if (!in_range(u.x) || !in_range(u.y) || !in_range(u.width) || !in_range(u.height())) return false;
    // Position and size can pass while a corner does not: with x and width both 1e100, an
    // unrotated image ends at 2e100.
    for (const Pt& p : u.corners())
        if (!in_range(p.x) || !in_range(p.y)) return false;
    return true;
}

// The new list with every target changed by `f`; none when a result leaves
// the finite range.
template <class F>
std::optional<std::vector<Underlay>> changed(const Document& doc, const std::vector<std::size_t>& targets, F&& f) {
    std::vector<Underlay> out = doc.underlays;
    for (std::size_t i : targets) {
        // target_ is remembered from the first point, so an index past the end of the present list
        // is skipped rather than read.
        if (i >= out.size()) continue;
        f(out[i]);
        // One image out of range discards the whole copy, so a half-changed set never reaches the
        // edit.
        if (!finite(out[i])) return std::nullopt;
    }
    return out;
}

// The new states are fixed when the answer is made, while the old ones are read from the document
// when the edit is called. The list is captured by value because the factory outlives the handler
// that built it.
std::function<std::unique_ptr<Command>(Document&)> replace_by(std::vector<Underlay> after, std::string text) {
    return [after = std::move(after), text = std::move(text)](Document& d) -> std::unique_ptr<Command> {
        std::vector<nlohmann::ordered_json> states;
        states.reserve(after.size());
        for (const Underlay& u : after) states.push_back(u.state());
        return std::make_unique<UnderlaysCmd>(d, underlay_states(d), std::move(states), text);
    };
}

}  // namespace

std::optional<std::size_t> underlay_at(const Document& doc, Pt p) {
    std::optional<std::size_t> only;
    int visible = 0;
    // Runs from the end so that the later image wins where two overlap; `i-- > 0` tests before
    // decrementing, so the body never sees a wrapped unsigned index.
    for (std::size_t i = doc.underlays.size(); i-- > 0;) {
        const Underlay& u = doc.underlays[i];
        if (!u.visible) continue;
        if (u.contains(p.x, p.y)) return i;
        ++visible;
        only = i;
    }
    // Reached only when no visible image contains p, so `visible` has counted them all. With image
    // 0 hidden and 1 and 2 visible the count is 2 and the result is none, which makes ul_targets()
    // take both.
    return visible == 1 ? only : std::nullopt;
}

std::vector<std::size_t> ul_targets(const Document& doc, std::optional<std::size_t> target) {
    if (target) return {*target};
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < doc.underlays.size(); ++i)
        if (doc.underlays[i].visible) out.push_back(i);
    return out;
}

std::string UnderlayTool::prompt() const {
    std::string_view s;
    if (mode_ == UlMode::Cal) {
        s = pts_.empty() ? "KALIBRUJ PODKŁAD: wskaż początek znanego wymiaru na obrazie (np. krawędź, otwór)"
            : pts_.size() == 1 ? "KALIBRUJ PODKŁAD: wskaż koniec tego wymiaru"
                               : "KALIBRUJ PODKŁAD: wpisz prawdziwą długość w mm i Enter";
    } else {
        s = pts_.empty() ? "PRZESUŃ PODKŁAD: wskaż punkt bazowy na obrazie"
                         : "PRZESUŃ PODKŁAD: wskaż nowe położenie (albo wpisz x,y)";
    }
    return std::string(s) + std::string(UL_END);
}

tool::Answer UnderlayTool::start(const tool::Context& cx) {
    bool any = false;
    for (const Underlay& u : cx.doc.underlays) any = any || u.visible;
    if (!any) return said(NO_UNDERLAY_MSG, true);
    tool::Answer a = said(prompt());
    a.select = std::vector<int>{};
    return a;
}

tool::Answer UnderlayTool::picked(const tool::Context& cx, Pt p) {
    if (mode_ == UlMode::Cal) {
        if (pts_.size() >= 2) return {};  // taken, nothing changes
        // Returns before storing p, so the first point stays and the next click is again tried as
        // the end.
        if (pts_.size() == 1 && geom::dist(pts_[0], p) <= SAME_PT) return said(SAME_POINT_MSG);
        if (pts_.empty()) target_ = underlay_at(cx.doc, p);
        pts_.push_back(p);
        if (pts_.size() == 2)
            return said("KALIBRUJ PODKŁAD: zmierzono " + num::shown(geom::dist(pts_[0], pts_[1]), 3, false) +
                        " mm — wpisz prawdziwą długość w mm i Enter  ·  Esc — anuluj");
        return said(prompt());
    }
    if (pts_.empty()) {
        target_ = underlay_at(cx.doc, p);
        pts_.push_back(p);
        return said(prompt());
    }
    return apply_move(cx, pts_[0], p);
}

tool::Answer UnderlayTool::click(const tool::Context& cx, Pt p, tool::Mods) { return picked(cx, p); }

tool::Answer UnderlayTool::text(const tool::Context& cx, std::string_view t) {
    if (t.empty()) return said("Zakończono.", true);
    if (mode_ == UlMode::Cal && pts_.size() == 2) {
        // Tested before parsing: parse_num() would accept 1e12 as a length, and would refuse 1e999
        // with the less fitting length message.
        if (value_text::number_beyond_range(t)) return said(std::string(BEYOND_RANGE));
        const std::optional<double> v = value_text::parse_num(t);
        if (!v || !(*v > 0)) return said(LENGTH_MSG);
        return apply_cal(cx, *v);
    }
    const std::optional<Pt> p = value_text::parse_xy(t);
    if (!p) return said(POINT_MSG);
    return picked(cx, *p);
}

tool::Answer UnderlayTool::apply_cal(const tool::Context& cx, double length) {
    const Pt c = pts_[0];
    // With points (10, 10) and (110, 10) and length 250, k is 250 / 100 = 2.5; scaling about the
    // first point takes a corner at 0 to 10 - 10 * 2.5 = -15.
    const double k = length / geom::dist(pts_[0], pts_[1]);
    if (!std::isfinite(k)) return said(LENGTH_MSG);
    auto after = changed(cx.doc, ul_targets(cx.doc, target_), [&](Underlay& u) { u.scale_about(c.x, c.y, k); });
    if (!after) return said(LENGTH_MSG);
    tool::Answer a = said("Podkład przeskalowany ×" + dimstyle::fmt_value(k, 4) + " — odcinek ma teraz " +
                              dimstyle::fmt_value(length, 2) + " mm. Rysuj po nim (L, PL, O…).",
                          true);
    a.edit = replace_by(std::move(*after), "Kalibruj podkład");
    fit_ = true;
    return a;
}

tool::Answer UnderlayTool::apply_move(const tool::Context& cx, Pt a, Pt b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    auto after = changed(cx.doc, ul_targets(cx.doc, target_), [&](Underlay& u) {
        u.x += dx;
        u.y += dy;
    });
    // changed() checks nothing when no target is left, so the offset is tested on its own as well.
    if (!after || !std::isfinite(dx) || !std::isfinite(dy)) return said(POINT_MSG);
    tool::Answer r =
        said("Przesunięto podkład o (" + num::shown(dx, 2, false) + "; " + num::shown(dy, 2, false) + ").", true);
    r.edit = replace_by(std::move(*after), "Przesuń podkład");
    return r;
}

tool::Preview UnderlayTool::preview(const tool::Context& cx) const {
    tool::Preview pv;
    if (pts_.empty()) return pv;
    const Pt a = pts_[0];
    // A move never stores its second point, so its line follows the cursor until the tool ends.
    const Pt b = pts_.size() >= 2 ? pts_[1] : cx.cursor;
    const std::string label = mode_ == UlMode::Cal
                                  ? "L=" + num::shown(geom::dist(a, b), 2, false)
                                  : "Δ " + num::shown(b.x - a.x, 2, false) + "; " + num::shown(b.y - a.y, 2, false);
    pv.rubbers.push_back({a, b, label});
    return pv;
}

}  // namespace vm::ultools
