// What the canvas shows and asks of the dimension tool: its preview (the
// picked points, the rubber line to the second point, the picked circle and
// edges, the dimension it would make at the cursor) and its cursor rule
// (snapping only while points are picked, polar tracking from the first
// point, the hover of what a click would take).
#include "engine/dim/dim_tool.h"

namespace vm::dimtool {

namespace {

bool lines_and_polylines(const Entity& e) { return e.kind() == Kind::Line || e.kind() == Kind::Polyline; }

bool curves(const Entity& e) { return e.kind() == Kind::Circle || e.kind() == Kind::Arc || e.kind() == Kind::Polyline; }

}  // namespace

tool::Preview DimTool::preview(const tool::Context& cx) const {
    tool::Preview pv;
    for (const Pt p : pts_) pv.marks.push_back(tool::Mark{p, 5.0, true, tool::Role::Snap, 2.0});
    const ToolKind k = effective_kind();
    if ((k == ToolKind::Linear || k == ToolKind::Aligned) && pts_.size() == 1)
        pv.rubbers.push_back(tool::Rubber{pts_[0], cx.hit ? cx.hit->p : cx.raw, ""});
    if (circle_) pv.circles.push_back(tool::Circle{circle_->center, circle_->radius, tool::Role::Ghost, 2.0});
    if (!lines_.empty()) {
        tool::Ghosts g;
        g.width_px = 2.5;
        for (const Edge& e : lines_) {
            auto l = std::make_shared<Line>();
            l->p1 = e.a;
            l->p2 = e.b;
            g.ents.push_back(std::move(l));
        }
        pv.ghosts.push_back(std::move(g));
    }
    if (wants_location()) {
        const Pt at = location_cursor(cx);
        std::shared_ptr<Dimension> d = chain_ ? chain_build(*chain_, at, mem_.kind, doc_) : build(at, "Tekst");
        if (d) {
            tool::Ghosts g;
            g.width_px = 1.2;
            g.ents.push_back(std::move(d));
            pv.ghosts.push_back(std::move(g));
        }
    }
    return pv;
}

tool::CursorRule DimTool::cursor_rule(const tool::Context&) const {
    tool::CursorRule r;
    const ToolKind k = effective_kind();
    r.snap = ((k == ToolKind::Linear || k == ToolKind::Aligned) && pts_.size() < 2) ||
             (k == ToolKind::Leader && pts_.empty()) || (is_chain(k) && chain_);
    r.polar_without_snap = k == ToolKind::Leader && pts_.size() == 1;
    if (!wants_location() && k != ToolKind::Leader) {
        if (k == ToolKind::Diameter || k == ToolKind::Radius)
            r.hover = curves;
        else if (chain_pick_)
            r.hover = linear_or_aligned;
        else
            r.hover = lines_and_polylines;
        r.hover_without_hit = true;
    }
    return r;
}

std::optional<Pt> DimTool::base_point() const {
    const ToolKind k = effective_kind();
    if ((k == ToolKind::Linear || k == ToolKind::Aligned || k == ToolKind::Leader) && pts_.size() == 1) return pts_[0];
    return std::nullopt;
}

}  // namespace vm::dimtool
