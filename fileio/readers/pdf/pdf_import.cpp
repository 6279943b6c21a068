#include "fileio/readers/pdf/pdf_import.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "core/geom/num.h"
#include "core/model/entities.h"
#include "core/services/read_progress.h"
#include "fileio/readers/path_builder.h"
#include "fileio/readers/pdf/pdf_content.h"
#include "fileio/readers/pdf/pdf_curves.h"
#include "fileio/readers/pdf/pdf_file.h"
#include "fileio/readers/pdf/pdf_rebuild.h"
#include "fileio/readers/text_lines.h"

namespace vm::pdf {

using readers::PathBuilder;

namespace {

using Rgb = std::array<double, 3>;
constexpr Matrix kIdentity{1, 0, 0, 1, 0, 0};
// Steps of painting (segments, flattened points, points of rebuilt chains)
// between two seams of the read.
constexpr std::size_t kSeamWork = 4096;

Pt apply(const Matrix& m, double x, double y) { return {m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5]}; }

// The graphics state that q and Q save and restore.
struct State {
    Matrix ctm = kIdentity;
    Rgb stroke{0, 0, 0};
    Rgb fill{0, 0, 0};
    double lw = 1.0;

    double lw_mm() const {
        const double k = std::sqrt(std::fabs(ctm[0] * ctm[3] - ctm[1] * ctm[2]));
        return std::nearbyint(lw * k * 1000.0) / 1000.0;
    }
};

// What the colour operators of a space deliver: components read as grey,
// RGB or CMYK by their count; tints of a spot colour (full tint is dark);
// or colours that are not resolved here (indexed, pattern), taken as black
// so that they are neither dropped as white background nor drawn white.
struct Space {
    enum Kind { Plain, Tint, Opaque } kind = Plain;
    int n = -1;  // components; -1 unset
};

struct GPath {
    Pt start;
    std::vector<Segment> segs;
    bool closed = false;
    // The rounding step (mm) its coordinates were written with: the finest
    // of its operators' (a unit of their last written digit through the
    // ctm's scale); 0 when not known.
    double step = 0.0;
};

using Operands = std::span<const Operand>;

std::vector<double> numbers_of(Operands ops) {
    std::vector<double> v;
    for (const Operand& o : ops)
        if (o.kind == Operand::Kind::Number) v.push_back(o.num);
    return v;
}

Rgb rgb_from(Operands ops, const Space& sp) {
    std::vector<double> v = numbers_of(ops);
    if (sp.n > 0 && static_cast<int>(v.size()) > sp.n) v.resize(static_cast<std::size_t>(sp.n));
    if (sp.kind == Space::Opaque) return {0, 0, 0};
    if (sp.kind == Space::Tint) {
        if (v.empty()) return {0, 0, 0};
        const double g = 1.0 - *std::max_element(v.begin(), v.end());
        return {g, g, g};
    }
    if (v.size() == 1) return {v[0], v[0], v[0]};
    if (v.size() == 3) return {v[0], v[1], v[2]};
    if (v.size() == 4) {
        const double k = 1 - v[3];
        return {(1 - v[0]) * k, (1 - v[1]) * k, (1 - v[2]) * k};
    }
    return {0, 0, 0};
}

Space space_of(Operands ops, const Object& resources) {
    if (ops.empty() || ops[0].kind != Operand::Kind::Name) return {};
    const std::string& n = ops[0].text;
    if (n == "/DeviceGray" || n == "/CalGray" || n == "/G") return {Space::Plain, 1};
    if (n == "/DeviceRGB" || n == "/CalRGB" || n == "/RGB" || n == "/Lab") return {Space::Plain, 3};
    if (n == "/DeviceCMYK" || n == "/CMYK") return {Space::Plain, 4};
    if (n == "/Pattern") return {Space::Opaque, -1};
    const Object cs = resources.get("ColorSpace").get(std::string_view(n).substr(1));
    const std::vector<Object> arr = cs.items();
    if (arr.empty()) return {};
    const auto family = arr[0].name();
    if (!family) return {};
    if (*family == "/ICCBased") {
        const auto n_comp = arr.size() > 1 ? arr[1].get("N").number() : std::nullopt;
        return {Space::Plain, n_comp && *n_comp >= 1 && *n_comp <= 4 ? static_cast<int>(*n_comp) : 3};
    }
    if (*family == "/Separation") return {Space::Tint, 1};
    if (*family == "/DeviceN") {
        const std::size_t names = arr.size() > 1 ? arr[1].items().size() : 0;
        return {Space::Tint, static_cast<int>(std::clamp<std::size_t>(names, 1, 32))};
    }
    if (*family == "/Indexed" || *family == "/Pattern") return {Space::Opaque, -1};
    return {};
}

std::string kind_of_skip(std::string_view op) {
    if (op == "Tj" || op == "TJ" || op == "'" || op == "\"") return "tekst";
    if (op == "BI") return "obraz";
    if (op == "sh") return "cieniowanie";
    return {};
}

class Reader {
public:
    Reader(Document& doc, PdfReport& rep) : doc_(doc), rep_(rep) {}

    void begin_page() { discard(); }

    // Whether reading has stopped: a budget of the file is spent.
    bool halted() const { return stopped_ || rep_.budget.spent(); }

    void run(const Content& content, const Object& resources, State state, int depth) {
        if (depth > MAX_FORM_DEPTH || halted()) return;
        // Every run of a stream counts its bytes, so that pages sharing one
        // large stream (or a form drawn on every page) cannot run it a
        // thousand times.
        if (!rep_.budget.take_bytes(content.bytes.size())) return;
        std::vector<State> saved;
        Space stroke_space, fill_space;
        std::string error = for_each_operation(content.bytes, [&](std::string_view op, Operands args) {
            if (halted()) return false;
            if (++operations_ > MAX_OPERATIONS) {
                stop();
                return false;
            }
            if ((operations_ & 4095) == 0) progress(op, content, depth);
            do_op(op, args, resources, state, saved, stroke_space, fill_space, depth);
            return !halted();
        });
        // A stream decoded only as far as the budget went: what it held up
        // to there is read, the rest of the file is not.
        if (content.cut) rep_.budget.spend(readers::Budget::Limit::Bytes);
        if (error.empty()) error = content.error_kind;
        if (!error.empty() && !content.cut) rep_.warnings.push_back("fragment strony nieczytelny (" + error + ")");
    }

    // The share of the work done: the pages behind, the top stream's bytes
    // behind on this one, or a budget's share spent, whichever is
    // furthest (a thousand pages of one stream end at a budget).
    void progress(std::string_view op, const Content& content, int depth) {
        double f = static_cast<double>(operations_) / MAX_OPERATIONS;
        f = std::max(f, 1.0 - static_cast<double>(rep_.budget.bytes_left()) / readers::Budget::MAX_BYTES);
        if (depth == 0 && pages_ > 0 && !content.bytes.empty() && op.data() >= content.bytes.data()) {
            const double in_page = static_cast<double>(op.data() - content.bytes.data()) / content.bytes.size();
            f = std::max(f, (page_ + std::min(in_page, 1.0)) / pages_);
        }
        read_progress::fraction(f);
    }

    // The page being read and the count of pages, for the progress.
    void at_page(std::size_t page, std::size_t pages) {
        page_ = static_cast<double>(page);
        pages_ = static_cast<double>(pages);
        read_progress::fraction(page_ / std::max(pages_, 1.0));
    }

    void flush_loose() {
        std::vector<PoolEntry> pool = std::move(pool_);
        pool_.clear();
        pool_index_.clear();
        last_pool_ = static_cast<std::size_t>(-1);
        for (PoolEntry& entry : pool) {
            PathBuilder b(doc_, rep_, entry.layer);
            for (const rebuild::Chain& ch : rebuild::join_chains(entry.paths)) {
                worked(ch.pts.size());
                const auto [prims, closed] = rebuild::split_chain(ch.pts, ch.closed);
                if (prims.empty()) continue;
                const int arcs = static_cast<int>(std::count_if(prims.begin(), prims.end(), [](auto& p) { return p.arc; }));
                if (arcs > 0) {
                    if (const auto c = rebuild::full_circle(ch.pts, prims, closed)) {
                        if (add_circle(b, c->cx, c->cy, c->r) && ch.pts.size() > 8) ++rep_.rebuilt;
                        continue;
                    }
                    if (static_cast<int>(ch.pts.size()) > 2 * arcs + 2) rep_.rebuilt += arcs;
                }
                b.move_to(prims[0].a.x, prims[0].a.y);
                for (const rebuild::Prim& p : prims) {
                    if (p.arc)
                        b.arc_to(p.b.x, p.b.y, p.cx, p.cy, p.sweep);
                    else
                        b.line_to(p.b.x, p.b.y);
                }
                b.flush();
            }
        }
    }

private:
    struct PoolEntry {
        std::string layer;
        double lw = 0;
        rebuild::Paths paths;
    };

    Document& doc_;
    PdfReport& rep_;
    // The paths of the current group are the first group_size_ of group_;
    // the rest keep their memory for the next ones (a printer writes every
    // stroke as a group of its own).
    std::vector<GPath> group_;
    std::size_t group_size_ = 0;
    std::optional<std::size_t> open_;
    std::optional<Pt> current_;
    std::vector<PoolEntry> pool_;
    std::map<std::pair<std::string, double>, std::size_t> pool_index_;
    std::size_t last_pool_ = static_cast<std::size_t>(-1);
    // Forms read once per file, and the forms being drawn now.
    std::unordered_map<std::uint64_t, Content> forms_;
    std::vector<std::uint64_t> drawing_;
    std::size_t operations_ = 0;
    double page_ = 0, pages_ = 0;
    std::size_t curve_points_ = 0;
    // Segments and flattened points painted since the last seam of the
    // read: one path may hold a million curves under a single operator.
    std::size_t work_ = 0;
    bool stopped_ = false;
    bool warned_self_ = false;

    void stop() {
        if (!stopped_) rep_.warnings.push_back(std::string(BUDGET_NOTE));
        stopped_ = true;
    }

    void worked(std::size_t n) {
        work_ += n;
        if (work_ < kSeamWork) return;
        work_ = 0;
        read_progress::check();
    }

    std::span<GPath> group() { return {group_.data(), group_size_}; }

    void discard() {
        group_size_ = 0;
        open_.reset();
        current_.reset();
    }

    GPath& open_at(Pt p) {
        if (group_size_ == group_.size()) group_.emplace_back();
        GPath& g = group_[group_size_];
        g.start = p;
        g.segs.clear();
        g.closed = false;
        g.step = 0.0;
        open_ = group_size_++;
        current_ = p;
        return g;
    }

    void line(Pt p) {
        if (!open_) {
            if (!current_) {
                open_at(p);
                return;
            }
            open_at(*current_);
        }
        group_[*open_].segs.push_back(Segment{false, {}, {}, p});
        current_ = p;
    }

    // Takes the rounding step of an operator's last k operands (the
    // coordinates it drew with) into the path it drew.
    void note_step(Operands args, std::size_t k, const State& st) {
        if (group_size_ == 0) return;
        int decimals = 0;
        for (std::size_t i = args.size() - k; i < args.size(); ++i) decimals = std::max(decimals, args[i].decimals);
        const double scale = std::sqrt(std::fabs(st.ctm[0] * st.ctm[3] - st.ctm[1] * st.ctm[2]));
        const double step = readers::tenths()[static_cast<std::size_t>(std::clamp(decimals, 0, 15))] * scale;
        GPath& g = group_[group_size_ - 1];
        if (std::isfinite(step) && step > 0 && (g.step == 0 || step < g.step)) g.step = step;
    }

    void curve(Pt c1, Pt c2, Pt end) {
        if (!open_) open_at(current_ ? *current_ : c1);
        group_[*open_].segs.push_back(Segment{true, c1, c2, end});
        current_ = end;
    }

    void close_path() {
        if (!open_) return;
        GPath& g = group_[*open_];
        g.closed = true;
        current_ = g.start;
        open_.reset();
    }

    static bool finite(Pt p) { return std::isfinite(p.x) && std::isfinite(p.y); }

    // About how many pieces flattening makes of a curve (Wang's bound on
    // the segments a cubic needs for the tolerance), known before any work.
    static double flat_estimate(Pt p0, const Segment& s) {
        const double d1 = std::hypot(p0.x - 2 * s.c1.x + s.c2.x, p0.y - 2 * s.c1.y + s.c2.y);
        const double d2 = std::hypot(s.c1.x - 2 * s.c2.x + s.end.x, s.c1.y - 2 * s.c2.y + s.end.y);
        const double n = std::sqrt(0.75 * std::max(d1, d2) / BEZIER_TOL_MM);
        return std::isfinite(n) ? n : 1e300;
    }

    bool add_circle(PathBuilder& b, double cx, double cy, double r) {
        if (!std::isfinite(cx) || !std::isfinite(cy) || !(r > 0) || !std::isfinite(r)) return false;
        b.flush();
        auto c = make<vm::Circle>(Pt{cx, cy}, r);
        c->layer = b.layer;
        b.add(c, "okrąg");
        return true;
    }

    void paint(const State& st, bool stroke, bool close) {
        if (close && open_) group_[*open_].closed = true;
        if (!stroke && st.fill[0] > 0.995 && st.fill[1] > 0.995 && st.fill[2] > 0.995) {
            const std::span<GPath> paths = group();
            if (std::any_of(paths.begin(), paths.end(), [](const GPath& g) { return !g.segs.empty(); }))
                rep_.skipped.add("białe tło");
            return discard();
        }
        const std::string layer = layer_for(stroke ? st.stroke : st.fill);
        PathBuilder b(doc_, rep_, layer);
        for (const GPath& g : group()) {
            if (g.segs.empty()) continue;
            const bool straight = std::none_of(g.segs.begin(), g.segs.end(), [](const Segment& s) { return s.curve; });
            if (stroke && straight) {
                if (!finite(g.start) ||
                    !std::all_of(g.segs.begin(), g.segs.end(), [](const Segment& s) { return finite(s.end); }))
                    continue;
                // Strokes come in runs of one pen: the pool of the last one
                // is looked at first.
                const double lw = st.lw_mm();
                if (!(last_pool_ < pool_.size() && pool_[last_pool_].layer == layer && pool_[last_pool_].lw == lw)) {
                    const auto k = std::pair{layer, lw};
                    auto [it, fresh] = pool_index_.try_emplace(k, pool_.size());
                    if (fresh) pool_.push_back(PoolEntry{layer, k.second, {}});
                    last_pool_ = it->second;
                }
                rebuild::Paths& paths = pool_[last_pool_].paths;
                paths.begin(g.closed);
                paths.add(g.start);
                for (const Segment& s : g.segs) paths.add(s.end);
                continue;
            }
            if (const auto c = full_circle(g.start, g.segs)) {
                add_circle(b, c->cx, c->cy, c->r);
                continue;
            }
            if (const auto e = full_ellipse(g.start, g.segs)) {
                const double major = std::hypot(e->major.x, e->major.y);
                if (std::fabs(e->ratio - 1.0) <= 1e-6) {
                    add_circle(b, e->cx, e->cy, major);
                } else if (round_enough(major, major * e->ratio, g.step)) {
                    add_circle(b, e->cx, e->cy, major * (1 + e->ratio) / 2);
                } else if (std::isfinite(e->cx) && std::isfinite(e->cy) && finite(e->major) &&
                           std::isfinite(e->ratio)) {
                    b.flush();
                    auto el = make<vm::Ellipse>(Pt{e->cx, e->cy}, e->major, e->ratio);
                    el->layer = layer;
                    b.add(el, "elipsa");
                }
                continue;
            }
            b.move_to(g.start.x, g.start.y);
            Pt p = g.start;
            for (const Segment& s : g.segs) {
                worked(1);
                if (!s.curve || is_straight(p, s.c1, s.c2, s.end)) {
                    b.line_to(s.end.x, s.end.y);
                } else if (const auto a = bezier_as_arc(p, s.c1, s.c2, s.end)) {
                    b.arc_to(s.end.x, s.end.y, a->cx, a->cy, a->sweep);
                } else if (!halted() && curve_points_ + flat_estimate(p, s) > MAX_CURVE_POINTS) {
                    stop();  // this curve alone would overrun the budget (kilometres long)
                } else if (!halted()) {
                    const std::vector<Pt> pts = flatten_bezier(p, s.c1, s.c2, s.end);
                    worked(pts.size());
                    curve_points_ += pts.size();
                    for (const Pt& q : pts) b.line_to(q.x, q.y);
                    ++rep_.curves;
                    if (curve_points_ > MAX_CURVE_POINTS) stop();
                }
                p = s.end;
            }
            if (g.closed) b.close();
        }
        b.flush();
        discard();
    }

    void draw_object(const std::string& name, const Object& resources, const State& st, int depth) {
        if (resources.absent() || name.size() < 2) return;
        const Object x = resources.get("XObject").get(std::string_view(name).substr(1));
        if (x.absent()) return;
        const auto subtype = x.get("Subtype").name();
        if (subtype == "/Image") {
            rep_.skipped.add("obraz");
            return;
        }
        if (subtype != "/Form" || !x.is_stream() || depth + 1 > MAX_FORM_DEPTH) return;
        const std::uint64_t id = x.id();
        if (id != 0 && std::find(drawing_.begin(), drawing_.end(), id) != drawing_.end()) {
            if (!warned_self_) rep_.warnings.push_back(std::string(SELF_FORM_NOTE));
            warned_self_ = true;
            return;
        }
        State inner = st;
        if (const auto m = x.get("Matrix").matrix()) inner.ctm = mul(*m, st.ctm);
        const Object own = x.get("Resources");
        const Content* content = nullptr;
        Content direct;
        if (id != 0) {
            auto it = forms_.find(id);
            if (it == forms_.end()) it = forms_.emplace(id, x.content(rep_.budget.bytes_left())).first;
            content = &it->second;
        } else {
            direct = x.content(rep_.budget.bytes_left());
            content = &direct;
        }
        drawing_.push_back(id);
        run(*content, own.absent() ? resources : own, inner, depth + 1);
        drawing_.pop_back();
    }

    void do_op(std::string_view op, Operands args, const Object& resources, State& st, std::vector<State>& saved,
               Space& stroke_space, Space& fill_space, int depth) {
        auto has = [&](std::size_t k) {
            if (args.size() < k) return false;
            for (std::size_t i = args.size() - k; i < args.size(); ++i)
                if (args[i].kind != Operand::Kind::Number) return false;
            return true;
        };
        // The last k operands (the operator's own), mapped through the ctm.
        auto pt = [&](std::size_t k, std::size_t i) {
            const std::size_t base = args.size() - k;
            return apply(st.ctm, args[base + i].num, args[base + i + 1].num);
        };
        auto num = [&](std::size_t k, std::size_t i) { return args[args.size() - k + i].num; };
        if (op.empty()) return;
        switch (op[0]) {
        case 'q':
            if (op == "q") saved.push_back(st);
            return;
        case 'Q':
            if (op == "Q" && !saved.empty()) {
                st = saved.back();
                saved.pop_back();
            }
            return;
        case 'w':
            if (op == "w" && has(1)) st.lw = num(1, 0);
            return;
        case 'c':
            if (op == "cm" && has(6)) {
                st.ctm = mul(Matrix{num(6, 0), num(6, 1), num(6, 2), num(6, 3), num(6, 4), num(6, 5)}, st.ctm);
            } else if (op == "c" && has(6)) {
                curve(pt(6, 0), pt(6, 2), pt(6, 4));
                note_step(args, 6, st);
            } else if (op == "cs") {
                fill_space = space_of(args, resources);
            }
            return;
        case 'm':
            if (op == "m" && has(2)) {
                open_at(pt(2, 0));
                note_step(args, 2, st);
            }
            return;
        case 'l':
            if (op == "l" && has(2)) {
                line(pt(2, 0));
                note_step(args, 2, st);
            }
            return;
        case 'v':
            if (op == "v" && has(4)) {
                const Pt c2 = pt(4, 0), end = pt(4, 2);
                curve(current_ ? *current_ : c2, c2, end);
                note_step(args, 4, st);
            }
            return;
        case 'y':
            if (op == "y" && has(4)) {
                const Pt end = pt(4, 2);
                curve(pt(4, 0), end, end);
                note_step(args, 4, st);
            }
            return;
        case 'h':
            if (op == "h") close_path();
            return;
        case 'r':
            if (op == "re" && has(4)) {
                const double x = num(4, 0), y = num(4, 1), w = num(4, 2), h = num(4, 3);
                open_at(apply(st.ctm, x, y));
                line(apply(st.ctm, x + w, y));
                line(apply(st.ctm, x + w, y + h));
                line(apply(st.ctm, x, y + h));
                note_step(args, 4, st);
                close_path();
            } else if (op == "rg") {
                st.fill = rgb_from(args, Space{});
            }
            return;
        case 'S':
            if (op == "S") paint(st, true, false);
            else if (op == "SC" || op == "SCN") st.stroke = rgb_from(args, stroke_space);
            return;
        case 's':
            if (op == "s") paint(st, true, true);
            else if (op == "sc" || op == "scn") st.fill = rgb_from(args, fill_space);
            else if (op == "sh") rep_.skipped.add("cieniowanie");
            return;
        case 'B':
            if (op == "B" || op == "B*") paint(st, true, false);
            else if (op == "BI") rep_.skipped.add("obraz");
            return;
        case 'b':
            if (op == "b" || op == "b*") paint(st, true, true);
            return;
        case 'f':
        case 'F':
            if (op == "f" || op == "F" || op == "f*") {
                paint(st, false, true);
                ++rep_.filled;
            }
            return;
        case 'n':
            if (op == "n") discard();
            return;
        case 'R':
            if (op == "RG") st.stroke = rgb_from(args, Space{});
            return;
        case 'G':
            if (op == "G") st.stroke = rgb_from(args, Space{});
            return;
        case 'K':
            if (op == "K") st.stroke = rgb_from(args, Space{});
            return;
        case 'g':
            if (op == "g") st.fill = rgb_from(args, Space{});
            return;
        case 'k':
            if (op == "k") st.fill = rgb_from(args, Space{});
            return;
        case 'C':
            if (op == "CS") stroke_space = space_of(args, resources);
            return;
        case 'D':
            if (op == "Do" && !args.empty() && args.back().kind == Operand::Kind::Name)
                draw_object(args.back().text, resources, st, depth);
            return;
        default:
            if (const std::string skip = kind_of_skip(op); !skip.empty()) rep_.skipped.add(skip);
            return;
        }
    }
};

}  // namespace

Matrix mul(const Matrix& m1, const Matrix& m2) {
    const auto [a1, b1, c1, d1, e1, f1] = m1;
    const auto [a2, b2, c2, d2, e2, f2] = m2;
    return {a1 * a2 + b1 * c2, a1 * b2 + b1 * d2, c1 * a2 + d1 * c2,
            c1 * b2 + d1 * d2, e1 * a2 + f1 * c2 + e2, e1 * b2 + f1 * d2 + f2};
}

std::pair<Matrix, double> page_matrix(const std::array<double, 4>& media, double user_unit, long long rotate,
                                      double x_off) {
    const double x0 = media[0], y0 = media[1], w = media[2] - media[0], h = media[3] - media[1];
    const double u = user_unit == 0 || !std::isfinite(user_unit) ? 1.0 : user_unit;
    const long long rot = ((rotate % 360) + 360) % 360;
    Matrix turn = kIdentity;
    if (rot == 90) turn = {0, -1, 1, 0, 0, w};
    else if (rot == 180) turn = {-1, 0, 0, -1, w, h};
    else if (rot == 270) turn = {0, 1, -1, 0, h, 0};
    const double s = PT_MM * u;
    const Matrix m = mul(mul(Matrix{1, 0, 0, 1, -x0, -y0}, turn), Matrix{s, 0, 0, s, x_off, 0});
    return {m, (rot == 90 || rot == 270 ? h : w) * s};
}

std::string layer_for(const Rgb& rgb) {
    int v[3];
    for (int i = 0; i < 3; ++i) {
        const double x = std::nearbyint(rgb[static_cast<std::size_t>(i)] * 255.0);
        v[i] = std::isnan(x) ? 0 : static_cast<int>(std::clamp(x, 0.0, 255.0));
    }
    if (v[0] == 0 && v[1] == 0 && v[2] == 0) return "0";
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string s(readers::COLOR_LAYER_PREFIX);
    for (int c : v) {
        s += hex[c >> 4];
        s += hex[c & 15];
    }
    return s;
}

std::optional<std::string> with_trailer(std::string_view bytes) {
    auto is_space = [](char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0'; };
    auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
    // The last catalog: a later one belongs to an update of the file.
    for (std::size_t at = bytes.rfind("/Catalog"); at != std::string_view::npos && at > 0;
         at = bytes.rfind("/Catalog", at - 1)) {
        std::size_t k = at;
        while (k > 0 && is_space(bytes[k - 1])) --k;
        if (k < 5 || bytes.substr(k - 5, 5) != "/Type") continue;
        // The object it is in: "N G obj" before it, not an "endobj".
        for (std::size_t o = bytes.rfind("obj", k); o != std::string_view::npos && o > 0;
             o = bytes.rfind("obj", o - 1)) {
            if (o >= 3 && bytes.substr(o - 3, 3) == "end") continue;
            std::size_t j = o;
            auto digits_back = [&](std::size_t& p) {
                const std::size_t end = p;
                while (p > 0 && is_digit(bytes[p - 1])) --p;
                return p < end;
            };
            auto spaces_back = [&](std::size_t& p) {
                const std::size_t end = p;
                while (p > 0 && is_space(bytes[p - 1])) --p;
                return p < end;
            };
            std::size_t gen_end = 0, num_end = 0, gen_at = 0;
            if (!spaces_back(j)) break;
            gen_end = j;
            if (!digits_back(j)) break;
            gen_at = j;
            if (!spaces_back(j)) break;
            num_end = j;
            if (!digits_back(j)) break;
            const std::string_view num = bytes.substr(j, num_end - j);
            const std::string_view gen = bytes.substr(gen_at, gen_end - gen_at);
            if (num.size() > 10 || gen.size() > 5) break;
            return std::string(bytes) + "\ntrailer\n<< /Root " + std::string(num) + " " + std::string(gen) + " R >>\n";
        }
    }
    return std::nullopt;
}

Imported import_pdf(const std::string& path) { return import_pdf_bytes(readers::read_file_bytes(path), path); }

Imported import_pdf_bytes(std::string_view bytes, const std::string& path) {
    if (bytes.substr(0, 1024).find("%PDF") == std::string_view::npos) {
        std::string lower = path;
        for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        throw PdfError(std::string(lower.ends_with(".ai") ? OLD_AI : NOT_PDF));
    }
    std::vector<Page> pages;
    File file;
    bool rebuilt = false;
    try {
        try {
            // The bytes outlive the file and its pages: all of them end here.
            file = File::open_borrowed(bytes, path);
            pages = file.pages();
        } catch (const OpenError&) {
            // A file cut off after its objects (a partial download) has no
            // trailer to find them by: its catalog gives the library one.
            const std::optional<std::string> whole = with_trailer(bytes);
            if (!whole) throw;
            file = File::open_bytes(*whole, path);
            pages = file.pages();
            rebuilt = true;
        }
    } catch (const PasswordError&) {
        throw PdfError(std::string(PASSWORD));
    } catch (const OpenError& e) {
        throw PdfError(std::string(UNREADABLE_PREFIX) + e.what() + ").");
    }
    if (pages.empty()) throw PdfError(std::string(NO_PAGES));

    Imported out{readers::new_document(path), PdfReport{}};
    if (rebuilt) out.report.warnings.emplace_back(REBUILT_NOTE);
    Reader reader(*out.doc, out.report);
    double x_off = 0;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const Page& page = pages[i];
        if (reader.halted()) break;
        reader.at_page(i, pages.size());
        const auto [m, width] = page_matrix(page.media, page.user_unit, page.rotate, x_off);
        if (page.has_content) {
            reader.begin_page();
            State st;
            st.ctm = m;
            reader.run(page.content(out.report.budget.bytes_left()), page.resources, st, 0);
            reader.flush_loose();
        }
        x_off += width + PAGE_GAP_MM;
    }
    readers::finish_document(*out.doc);
    readers::note_budget(out.report);
    PdfReport& rep = out.report;
    if (out.doc->entities.empty())
        throw PdfError(std::string(rep.skipped.get("obraz") > 0 ? ONLY_IMAGE : NO_VECTORS));
    if (pages.size() > 1)
        rep.warnings.push_back("plik ma " + num::int_text(static_cast<long long>(pages.size())) +
                               " stron — ułożone obok siebie od lewej");
    if (rep.rebuilt > 0)
        rep.warnings.push_back(num::int_text(rep.rebuilt) +
                               " łuków i okręgów odbudowanych z odcinków (PDF z drukarki — dokładność ok. ±0,05 mm)");
    if (rep.curves > 0)
        rep.warnings.push_back(num::int_text(rep.curves) + " krzywych zamienionych na łamaną (0,01 mm)");
    if (rep.skipped.get("tekst") > 0) rep.warnings.push_back(std::string(TEXT_NOTE));
    rep.warnings.push_back(std::string(SCALE_NOTE));
    return out;
}

}  // namespace vm::pdf
