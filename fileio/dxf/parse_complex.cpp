// Typed data of the nested entity types: HATCH / MPOLYGON boundary paths and
// patterns, MULTILEADER context and leader lines.
//
// Counts written in the file guide nothing here: a damaged count must not
// make the parser allocate or loop beyond the tags that are really there.
#include <vector>

#include "fileio/dxf/parse.h"

namespace vm::dxf::detail {
namespace {

// Puts a working list into the arena, so that the span in the model does not depend on the vector,
// which the parsers clear and reuse.
template <class T>
std::span<const T> keep(Arena& a, const std::vector<T>& v) {
    return a.copy(std::span<const T>(v));
}

// Reads the tags of one hatch, one tag at a time.
class HatchParser {
public:
    // The methods share one cursor, k_, and each leaves it on the first tag it did not take. They
    // must run in file order, since the same group code means different things in different
    // sections.
    HatchParser(Entity& e, Tags tags, Ctx& c) : e_(e), t_(tags), c_(c) {}

    // Reads the head, then the paths, then the tail. d_ has to exist before any of these, and the
    // finished paths are attached at the end, when their number is known. Without a 91 the head
    // takes every tag, and the other two stages find nothing to read.
    void run() {
        d_ = c_.arena.make<HatchData>();
        const bool mpolygon = e_.kind == EntityType::MPolygon;
        // For an MPOLYGON the place of code 70 decides its meaning: before the pattern name it is
        // the version, after it the solid flag. The sequence 70, 2, 71 therefore sets the version,
        // the name and, through 71, the solid flag.
        bool seen_name = false;
        // Head: up to the path count (91).
        while (k_ < t_.size() && t_[k_].code != 91) {
            const Tag& t = t_[k_++];
            switch (t.code) {
            // The x and y of the elevation point are passed over; its z, code 30, is the
            // elevation.
            case 10: break;
            case 20: break;
            case 30: d_->elevation = t.num.f; break;
            case 210: d_->extrusion.x = t.num.f; break;
            case 220: d_->extrusion.y = t.num.f; break;
            case 230: d_->extrusion.z = t.num.f; break;
            case 2: d_->pattern_name = t.str(); seen_name = true; break;
            case 70:
                if (mpolygon && !seen_name) d_->mpolygon_version = static_cast<int>(t.num.i);
                else d_->solid = t.num.i != 0;
                break;
            case 71:
                // Code 71 is the solid flag in an MPOLYGON but the associative flag in a HATCH.
                if (mpolygon) d_->solid = t.num.i != 0;
                else d_->associative = t.num.i != 0;
                break;
            case 100: break;
            default: late_common(e_, t);
            }
        }
        // The count is stepped over unread; paths are taken for as long as a 92 stands at the
        // cursor.
        if (k_ < t_.size()) ++k_;  // 91
        while (k_ < t_.size() && t_[k_].code == 92) path();
        tail();
        d_->paths = keep(c_.arena, paths_);
        e_.data = d_;
    }

private:
    Entity& e_;
    Tags t_;
    Ctx& c_;
    // Index of the next unread tag; it only moves forward.
    std::size_t k_ = 0;
    HatchData* d_ = nullptr;
    std::vector<HatchPath> paths_;
    // Working lists kept as members so their memory is reused from path to path. Each must be
    // cleared before its next use, or values of an earlier path or edge would leak into the new
    // one.
    std::vector<HatchVertex> verts_;
    std::vector<HatchEdge> edges_;
    std::vector<std::uint64_t> sources_;
    std::vector<double> knots_, weights_;
    std::vector<Vec2> ctrl_, fit_;

    // At the end of the tags this gives -1, which matches none of the codes tested here. The
    // reading loops thus stop by their final break and need no bounds check of their own before
    // reading t_[k_].
    int code() const { return k_ < t_.size() ? t_[k_].code : -1; }
    // Looks ahead without moving the cursor; spline() needs it to tell the two uses of code 97
    // apart.
    int code_at(std::size_t i) const { return i < t_.size() ? t_[i].code : -1; }

    // Expects the cursor on a 92, whose value holds the flags that choose between a polyline and a
    // chain of edges. An unknown tag ends the path; unless it is another 92, it ends the list of
    // paths as well, and tail() reads on from there.
    void path() {
        HatchPath p;
        p.flags = static_cast<int>(t_[k_++].num.i);
        if (p.is_polyline()) {
            verts_.clear();
            for (;;) {
                // Flags and vertices may come in any order. Here 72 is the bulge flag; in an edge
                // path the same code starts an edge.
                const int c = code();
                if (c == 72) p.has_bulge = t_[k_++].num.i != 0;
                else if (c == 73) p.closed = t_[k_++].num.i != 0;
                else if (c == 93) ++k_;
                else if (c == 10) {
                    HatchVertex v;
                    v.x = t_[k_++].num.f;
                    // The y and the bulge are taken only directly behind their x, so a missing one
                    // leaves the vertex default and cannot shift later values. Tags 10, 20, 42,
                    // 10, 20 give two vertices, the first with a bulge.
                    if (code() == 20) v.y = t_[k_++].num.f;
                    if (code() == 42) v.bulge = t_[k_++].num.f;
                    verts_.push_back(v);
                } else break;
            }
            p.vertices = keep(c_.arena, verts_);
        } else {
            edges_.clear();
            // The edge count is skipped; each 72 that follows starts one edge.
            if (code() == 93) ++k_;
            while (code() == 72) edge();
            p.edges = keep(c_.arena, edges_);
        }
        sources_.clear();
        // Handles of the source objects: the 97 count is ignored and the run of 330 tags is taken
        // as long as it lasts.
        if (code() == 97) {
            ++k_;
            while (code() == 330) sources_.push_back(static_cast<std::uint64_t>(t_[k_++].num.i));
        }
        p.sources = keep(c_.arena, sources_);
        paths_.push_back(p);
    }

    // Expects the cursor on a 72 and reads the edge behind it, up to the first code that its kind
    // does not use.
    void edge() {
        HatchEdge g;
        const auto kind = t_[k_++].num.i;
        // Checked before the cast, so the enum receives only the values 1 to 4 that the switch
        // handles.
        if (kind < 1 || kind > 4) {
            // Unknown edge kind: skip its values up to the next edge or path.
            while (k_ < t_.size() && code() != 72 && code() != 92 && code() != 97 && code() != 75 && code() != 76) ++k_;
            // The chain goes on without this edge. If its neighbours do not meet,
            // hatch_path_points starts a new sub-path at the gap.
            c_.audit.repair("HATCH: nieznany rodzaj krawędzi (pominięta)");
            return;
        }
        g.kind = static_cast<EdgeKind>(kind);
        switch (g.kind) {
        case EdgeKind::Line:
            // The coordinates may come in any order, a repeated code overwrites the earlier value,
            // and the first other code ends the edge.
            for (;;) {
                const int c = code();
                if (c == 10) g.start.x = t_[k_++].num.f;
                else if (c == 20) g.start.y = t_[k_++].num.f;
                else if (c == 11) g.end.x = t_[k_++].num.f;
                else if (c == 21) g.end.y = t_[k_++].num.f;
                else break;
            }
            break;
        case EdgeKind::Arc:
        case EdgeKind::Ellipse:
            // One loop serves both kinds since they share their codes. For an ellipse 11/21 is the
            // end of the major axis relative to the centre and 40 the axis ratio; for an arc 40 is
            // the radius. Angles are stored as written, and the turn for clockwise edges is made
            // in hatchpath.cpp.
            for (;;) {
                const int c = code();
                if (c == 10) g.center.x = t_[k_++].num.f;
                else if (c == 20) g.center.y = t_[k_++].num.f;
                else if (c == 11) g.end.x = t_[k_++].num.f;
                else if (c == 21) g.end.y = t_[k_++].num.f;
                else if (c == 40) g.radius = t_[k_++].num.f;
                else if (c == 50) g.start_angle = t_[k_++].num.f;
                else if (c == 51) g.end_angle = t_[k_++].num.f;
                else if (c == 73) g.ccw = t_[k_++].num.i != 0;
                else break;
            }
            break;
        case EdgeKind::Spline: spline(g); break;
        }
        edges_.push_back(g);
    }

    // Fills the spline part of g in two steps: degree, flags, knots, weights and control points
    // first, then the optional fit data. The counts 95 and 96 are skipped, because the lists grow
    // with the tags found. Codes 73 and 40, the direction and radius of an arc, mean the rational
    // flag and a knot here.
    void spline(HatchEdge& g) {
        knots_.clear();
        weights_.clear();
        ctrl_.clear();
        fit_.clear();
        for (;;) {
            const int c = code();
            if (c == 94) g.degree = static_cast<int>(t_[k_++].num.i);
            else if (c == 73) g.rational = t_[k_++].num.i != 0;
            else if (c == 74) g.periodic = t_[k_++].num.i != 0;
            else if (c == 95 || c == 96) ++k_;
            else if (c == 40) knots_.push_back(t_[k_++].num.f);
            else if (c == 42) weights_.push_back(t_[k_++].num.f);
            else if (c == 10) {
                // The y starts at 0 and stays so when no 20 follows directly.
                Vec2 p{t_[k_++].num.f, 0.0};
                if (code() == 20) p.y = t_[k_++].num.f;
                ctrl_.push_back(p);
            } else break;
        }
        // Fit data (R2010 on) starts with its own count 97, which the path's
        // count of source objects shares: it is fit data when fit points,
        // tangents, the path's own 97 or the next edge (a count of 0, as
        // most writers put after every spline edge) follow.
        if (code() == 97) {
            // With 97, 97, 330 the first 97 is the spline's empty fit count and is consumed, and
            // the second is left for path(). With 97, 330 nothing is consumed, since the count
            // already belongs to the path's sources. With 97, 92 the tag is left as well, and
            // path() reads it as a source count with no handles behind it.
            const int next = code_at(k_ + 1);
            if (next == 11 || next == 12 || next == 13 || next == 97 || next == 72) {
                ++k_;
                for (;;) {
                    const int c = code();
                    if (c == 11) {
                        Vec2 p{t_[k_++].num.f, 0.0};
                        if (code() == 21) p.y = t_[k_++].num.f;
                        fit_.push_back(p);
                    } else if (c == 12) {
                        // Either tangent sets the flag; if the other is absent, it keeps its
                        // default and is still used by spline_edge.
                        g.has_tangents = true;
                        g.start_tangent.x = t_[k_++].num.f;
                    } else if (c == 22) g.start_tangent.y = t_[k_++].num.f;
                    else if (c == 13) {
                        g.has_tangents = true;
                        g.end_tangent.x = t_[k_++].num.f;
                    } else if (c == 23) g.end_tangent.y = t_[k_++].num.f;
                    else break;
                }
            }
        }
        // Copied out once per edge, before the next spline clears the lists. Lists without values
        // become empty spans, and empty control points are what makes spline_edge turn to the fit
        // points.
        g.knots = keep(c_.arena, knots_);
        g.weights = keep(c_.arena, weights_);
        g.control_points = keep(c_.arena, ctrl_);
        g.fit_points = keep(c_.arena, fit_);
    }

    // Reads everything behind the paths: style, pattern lines, seed points and gradient. This loop
    // runs to the end of the tags, so whatever path() could not place also arrives here.
    void tail() {
        std::vector<PatternLine> lines;
        std::vector<double> dashes;
        std::vector<Vec2> seeds;
        // Codes 10 and 20 count as seed points only after the seed count 98; before it they are
        // dropped, so stray coordinates do not become seeds.
        bool in_seeds = false;
        while (k_ < t_.size()) {
            const Tag& t = t_[k_];
            switch (t.code) {
            case 75: d_->style = static_cast<int>(t.num.i); break;
            case 76: d_->pattern_type = static_cast<int>(t.num.i); break;
            case 52: d_->pattern_angle = t.num.f; break;
            case 41: d_->pattern_scale = t.num.f; break;
            case 77: d_->pattern_double = t.num.i != 0; break;
            case 78: break;
            case 53: {
                // One pattern line: 53 angle, 43/44 base, 45/46 offset, 79 count, 49 dashes.
                PatternLine l;
                l.angle = t.num.f;
                // Steps over the 53 so that the inner loop starts at the line's own values.
                ++k_;
                dashes.clear();
                for (;;) {
                    const int c = code();
                    if (c == 43) l.base.x = t_[k_++].num.f;
                    else if (c == 44) l.base.y = t_[k_++].num.f;
                    else if (c == 45) l.offset.x = t_[k_++].num.f;
                    else if (c == 46) l.offset.y = t_[k_++].num.f;
                    else if (c == 79) ++k_;
                    else if (c == 49) dashes.push_back(t_[k_++].num.f);
                    else break;
                }
                l.dashes = keep(c_.arena, dashes);
                lines.push_back(l);
                // The inner loop already stands on the next unread tag, possibly another 53.
                // Leaving the switch by break would reach the ++k_ below and lose that tag.
                continue;
            }
            case 98: in_seeds = true; break;
            case 10:
                if (in_seeds) seeds.push_back({t.num.f, 0.0});
                break;
            case 20:
                // A y with no seed before it is ignored, as back() needs a non-empty list.
                if (in_seeds && !seeds.empty()) seeds.back().y = t.num.f;
                break;
            case 450: d_->gradient = t.num.i != 0; break;
            case 470: d_->gradient_name = t.str(); break;
            case 63: d_->fill_color = static_cast<int>(t.num.i); break;
            // A name found here replaces the one from the head.
            case 2: d_->pattern_name = t.str(); break;
            // Codes passed over on purpose: listing them keeps them from late_common, which
            // receives the rest.
            case 47: case 11: case 21: case 99: case 451: case 452: case 453: case 460: case 461: case 462:
            case 463: case 421: case 97: case 330:
                break;
            default: late_common(e_, t);
            }
            ++k_;
        }
        d_->pattern = keep(c_.arena, lines);
        d_->seeds = keep(c_.arena, seeds);
    }
};

}  // namespace

void parse_hatch(Entity& e, Tags tags, Ctx& c) { HatchParser(e, tags, c).run(); }

// Walks the tags once as a state machine with four levels: Outside, Context, Leader, Line. Codes
// 300, 302 and 304 go one level down; 301, 303 and 305 go back up. The level decides what a code
// means: 290 is the landing flag outside, has_text in the context and has_last_point in a leader.
void parse_mleader(Entity& e, Tags tags, Ctx& c) {
    auto* d = c.arena.make<MultiLeaderData>();
    enum class In { Outside, Context, Leader, Line } in = In::Outside;
    std::vector<MLeaderLeader> leaders;
    std::vector<MLeaderLine> lines;
    std::vector<Vec3> verts;
    MLeaderLeader leader;
    MLeaderLine line;
    // Stores one coordinate of a point whose codes are base, base + 10 and base + 20: for base
    // 110, code 120 sets y and 130 sets z. Any code other than the first two is taken as z, so
    // callers must pass codes of that triple alone.
    auto set3 = [](Vec3& p, const Tag& t, int base) {
        if (t.code == base) p.x = t.num.f;
        else if (t.code == base + 10) p.y = t.num.f;
        else p.z = t.num.f;
    };
    for (const Tag& t : tags) {
        const int code = t.code;
        switch (in) {
        case In::Outside:
            switch (code) {
            case 300: in = In::Context; break;
            case 340: d->style = static_cast<std::uint64_t>(t.num.i); break;
            case 90: d->override_flags = static_cast<int>(t.num.i); break;
            case 170: d->leader_type = static_cast<int>(t.num.i); break;
            case 91: d->line_color = static_cast<int>(t.num.i); break;
            case 341: d->line_type = static_cast<std::uint64_t>(t.num.i); break;
            case 171: d->line_weight = static_cast<int>(t.num.i); break;
            case 290: d->landing = t.num.i != 0; break;
            case 291: d->dogleg = t.num.i != 0; break;
            case 41: d->dogleg_length = t.num.f; break;
            case 342: d->arrowhead = static_cast<std::uint64_t>(t.num.i); break;
            case 42: d->arrow_size = t.num.f; break;
            case 172: d->content_type = static_cast<int>(t.num.i); break;
            case 343: d->text_style = static_cast<std::uint64_t>(t.num.i); break;
            case 173: d->text_left_attachment = static_cast<int>(t.num.i); break;
            case 95: d->text_right_attachment = static_cast<int>(t.num.i); break;
            case 92: d->text_color = static_cast<int>(t.num.i); break;
            case 292: d->text_frame = t.num.i != 0; break;
            case 344: d->block = static_cast<std::uint64_t>(t.num.i); break;
            case 93: d->block_color = static_cast<int>(t.num.i); break;
            case 10: case 20: case 30: set3(d->block_scale, t, 10); break;
            case 43: d->block_rotation = t.num.f; break;
            case 45: d->scale = t.num.f; break;
            // Only this level hands unknown codes to late_common; the nested levels drop theirs,
            // so a value inside the context cannot change a common entity property.
            default: late_common(e, t);
            }
            break;
        case In::Context:
            switch (code) {
            // A later 300 enters the context again; leaders read so far are kept and new ones are
            // added.
            case 301: in = In::Outside; break;
            case 302:
                in = In::Leader;
                // Both are reset here, because the previous leader's values and lines are still in
                // these variables.
                leader = MLeaderLeader{};
                lines.clear();
                break;
            case 40: d->context_scale = t.num.f; break;
            case 10: case 20: case 30: set3(d->base_point, t, 10); break;
            case 41: d->text_height = t.num.f; break;
            case 140: d->context_arrow_size = t.num.f; break;
            case 145: d->landing_gap = t.num.f; break;
            case 290: d->has_text = t.num.i != 0; break;
            // In the context 304 is the text; one level down, in a leader, the same code opens a
            // leader line.
            case 304: d->text = t.str(); break;
            case 11: case 21: case 31: set3(d->text_normal, t, 11); break;
            case 340: d->context_text_style = static_cast<std::uint64_t>(t.num.i); break;
            case 12: case 22: case 32: set3(d->text_location, t, 12); break;
            case 13: case 23: case 33: set3(d->text_direction, t, 13); break;
            case 42: d->text_rotation = t.num.f; break;
            case 43: d->text_width = t.num.f; break;
            case 45: d->line_spacing = t.num.f; break;
            case 171: d->text_attachment = static_cast<int>(t.num.i); break;
            case 296: d->has_block = t.num.i != 0; break;
            case 341: d->context_block = static_cast<std::uint64_t>(t.num.i); break;
            case 14: case 24: case 34: set3(d->block_normal, t, 14); break;
            case 15: case 25: case 35: set3(d->block_position, t, 15); break;
            case 16: case 26: case 36: set3(d->context_block_scale, t, 16); break;
            case 46: d->context_block_rotation = t.num.f; break;
            case 110: case 120: case 130: set3(d->plane_origin, t, 110); break;
            case 111: case 121: case 131: set3(d->plane_x, t, 111); break;
            case 112: case 122: case 132: set3(d->plane_y, t, 112); break;
            default: break;
            }
            break;
        case In::Leader:
            switch (code) {
            case 303:
                // The lines go to the arena when the leader closes, before the next 302 clears the
                // list.
                leader.lines = keep(c.arena, lines);
                leaders.push_back(leader);
                in = In::Context;
                break;
            case 304:
                in = In::Line;
                // Starts an empty line; the vertices gather in verts and are attached when 305
                // closes it.
                line = MLeaderLine{};
                verts.clear();
                break;
            case 290: leader.has_last_point = t.num.i != 0; break;
            case 291: leader.has_dogleg = t.num.i != 0; break;
            case 10: case 20: case 30: set3(leader.last_point, t, 10); break;
            case 11: case 21: case 31: set3(leader.dogleg_vector, t, 11); break;
            case 90: leader.index = static_cast<int>(t.num.i); break;
            case 40: leader.dogleg_length = t.num.f; break;
            case 271: leader.attachment_direction = static_cast<int>(t.num.i); break;
            default: break;
            }
            break;
        case In::Line:
            switch (code) {
            case 305:
                line.vertices = keep(c.arena, verts);
                lines.push_back(line);
                in = In::Leader;
                break;
            // Each 10 starts a new vertex with y and z at 0; a following 20 or 30 fills in the
            // last one and is dropped when there is none.
            case 10: verts.push_back({t.num.f, 0.0, 0.0}); break;
            case 20: if (!verts.empty()) verts.back().y = t.num.f; break;
            case 30: if (!verts.empty()) verts.back().z = t.num.f; break;
            case 91: line.index = static_cast<int>(t.num.i); break;
            case 92: line.color = static_cast<int>(t.num.i); break;
            default: break;
            }
            break;
        }
    }
    // A context block that was not closed: keep what was read.
    if (in == In::Line) {
        // The order matters: the line must be in the list before its leader is closed. If the tags
        // stop after 302, 304, 10, 20, the line with its one vertex is added here, the state
        // becomes Leader, and the next block stores the leader with that line.
        line.vertices = keep(c.arena, verts);
        lines.push_back(line);
        in = In::Leader;
    }
    if (in == In::Leader) {
        leader.lines = keep(c.arena, lines);
        leaders.push_back(leader);
    }
    d->leaders = keep(c.arena, leaders);
    e.data = d;
}

}  // namespace vm::dxf::detail
