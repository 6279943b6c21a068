// The state machine of one running drawing command (point, line, polyline,
// rectangle and square, polygon, five circle and arc constructions, ellipse,
// straight and curved slot, washer, star). It collects the picked points of
// the figure being drawn, says what to ask at every stage, what the figure
// would look like with the cursor as the next point, and which entities a
// figure becomes; typed text, numbers and the values locked in the dynamic
// fields move it on like clicks.
//
// Why toolkit-free: the stages, options, prompts and constructions are the
// program's rules; the canvas only forwards snapped points, typed text and
// keys and applies each DrawResult (see draw_host.h), so every rule runs
// under the tests and `vmprobe drawtool` without a window.
//
// Contract:
// - Every operation answers a DrawResult and never throws for any input;
//   refusals are messages and change nothing but, where said, the locks.
// - `opts` is the canvas's shared DrawOptions: options typed here change it
//   for later tools too.
// - A figure clears `pts` (stage 0) and the tool stays for the next one;
//   only `finish` and the close options end it (`done`).
// - `preview` never fails: a construction that cannot be made shows nothing.
//
// Example:
//   DrawOptions o; DrawTool t(DrawKind::Slot, o);
//   t.click({0, 0}); t.text("30x10", {50, 0})
//     -> adds the closed polyline (0,-5,0) (20,-5,1) (20,5,0) (0,5,1),
//        msg "Fasolka, szer. 10.  FASOLKA: środek pierwszego łuku ..."
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "engine/draw/records.h"

namespace vm::draw {

// Unit vector from base towards cur; (1, 0) when they are closer than 1e-12.
Pt _dir(Pt cur, Pt base);
// The point at distance d from the line a-b across from the middle of a-b,
// on the cursor's side (left of a->b when _cross(a, b, cur) >= 0).
Pt _side_point(Pt cur, Pt a, Pt b, double d);
// An entity whose geometry stays within the number range.
bool finite_entity(const EntityPtr& e);

class DrawTool {
public:
    using StateValue = std::variant<bool, int, double, std::string>;

    DrawTool(DrawKind kind, DrawOptions& opts, std::string layer = "0");

    DrawKind kind;
    DrawOptions& opts;
    std::string layer;
    std::vector<Pt> pts;
    std::vector<double> bulges;
    bool arc_mode = false;
    int n_added = 0;
    std::map<std::string, double> locks;
    std::optional<Pt> last;
    double _sweep = 0.0;
    mutable double _eff = 0.0;
    // Set by the host: whether the tool's own previous addition is still the
    // newest undo step. When it is not (another step was pushed or undone in
    // between), U refuses and the tool keeps its state, so the host never
    // undoes the user's other work.
    std::function<bool()> own_step_is_newest;

    std::string name() const;
    EntityPtr _ent(EntityPtr e) const;
    std::optional<Pt> base() const;
    std::vector<Pt> own_snaps() const;
    Pt _tangent() const;
    std::map<std::string, StateValue> state() const;
    std::string prompt() const;
    std::string label(Pt cur) const;
    std::vector<EntityPtr> preview(Pt cur) const;
    std::vector<EntityPtr> _build(Pt p, bool preview) const;
    std::size_t _needed() const;

    // Input (clicks, typed text, numbers, options).
    DrawResult click(Pt p);
    DrawResult finish();
    DrawResult back();
    DrawResult text(std::string_view t, Pt cur);
    bool is_option(std::string_view t) const;
    DrawResult _number(double v, Pt cur);

    // Dynamic fields.
    bool has_dyn() const;
    std::vector<std::string> dyn_keys() const;
    void lock(const std::string& key, double value) { locks[key] = value; }
    Pt constrain(Pt cur) const;
    std::vector<DynField> dyn_fields(Pt cur) const;
    DrawResult dyn_commit(Pt cur);
    bool _polar_stage() const;
    bool _rect_dyn() const;

    // Building blocks of the figures.
    std::pair<double, double> _rect_wh(Pt p) const;
    double _h3p(Pt p) const;
    std::vector<Pt> _rect_corners_at(Pt p) const;
    EntityPtr _rect_poly(const std::vector<Pt>& corners) const;
    std::pair<Pt, Pt> _slot_ab() const;
    double _slot_w(Pt p) const;
    double _slotarc_w(Pt p) const;
    double _slotarc_sweep(Pt p) const;
    double _minor(Pt p) const;

    struct PolarSpec {
        std::string key;
        std::string label;
        double factor = 1.0;
        bool angle = false;
    };
    std::optional<PolarSpec> _polar_spec() const;

private:
    std::vector<EntityPtr> _build_raw(Pt p, bool preview) const;
    std::size_t stage() const { return pts.size(); }
    bool is(DrawKind k) const { return kind == k; }
    std::string with_prompt(std::string msg) const { return msg + "  " + prompt(); }
    DrawResult say(std::string msg) const;
    DrawResult _close_polyline(bool from_option);
    DrawResult _slot_dims(double L, double w, Pt cur);
    DrawResult figure_added(std::vector<EntityPtr> ents, std::string msg);
    DrawResult text_options(const std::string& u, const std::string& nb, std::string_view t, Pt cur, bool& taken);
};

}  // namespace vm::draw
