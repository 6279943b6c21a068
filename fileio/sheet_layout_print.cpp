/*
 * Assigns each planned sheet to a paper and works out where it lies there. plan_print chooses the
 * paper and a first reduction; place_on_paper takes the resulting PrintSheet, may reduce further
 * for the margins, and leaves its note in it. The factor to print with is the one in the returned
 * Placement, and print_fields takes a factor as an argument rather than reading the sheet's own.
 * Paper sizes are compared with their sides sorted, so orientation does not affect a match.
 */
#include "fileio/sheet_layout_print.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/geom/num.h"

namespace vm::sheets {

namespace {

std::pair<double, double> sorted_sides(double w, double h) { return {std::min(w, h), std::max(w, h)}; }

bool same_size(double w1, double h1, double w2, double h2) {
    const auto [a1, b1] = sorted_sides(w1, h1);
    const auto [a2, b2] = sorted_sides(w2, h2);
    return std::fabs(a1 - a2) <= PAPER_TOL && std::fabs(b1 - b2) <= PAPER_TOL;
}

std::string percent(double factor) { return num::fixed(factor * 100.0, 0); }

// One axis of the placement: the offset of the sheet's corner with the sheet
// first centred, then moved so that the frame (lo..hi on the sheet) clears
// the printable range; whether the frame then lies inside it.
struct AxisFit {
    double offset = 0.0;
    bool fine = false;
};

// One shift only, low edge first. With paper and sheet 210, f 1 and range 8..202, a frame at
// 20..205 moves by -3 to 17..202 and is fine; a frame at 5..205 moves by +3 to 8..208, still
// overruns, and is reported as not fine.
AxisFit fit_axis(double paper, double sheet, double lo, double hi, double plo, double phi, double f) {
    double o = (paper - sheet * f) / 2.0;
    const double a = o + lo * f;
    const double b = o + hi * f;
    if (a < plo - 1e-6) o += plo - a;
    else if (b > phi + 1e-6) o -= b - phi;
    const double a2 = o + lo * f;
    const double b2 = o + hi * f;
    // Looser than the 1e-6 above, so rounding in the shift cannot fail a frame just moved flush to
    // an edge.
    return AxisFit{o, a2 >= plo - 0.001 && b2 <= phi + 0.001};
}

}  // namespace

std::string PrintSheet::paper_label() const { return fmt_label({paper_w, paper_h}); }

std::string fmt_label(PaperSize size) {
    const auto [a, b] = sorted_sides(size.width, size.height);
    for (const Paper& p : PAPER)
        if (same_size(a, b, p.width, p.height)) return std::string(p.name);
    return num::fixed(a, 0) + "×" + num::fixed(b, 0);
}

std::string decimal_text(double v) {
    std::string s = num::fixed_trim(v, 2);
    std::replace(s.begin(), s.end(), '.', ',');
    return s;
}

std::string reduced_scale_label(double s) {
    if (s >= 1.0) return "≈" + decimal_text(s) + ":1";
    return "≈1:" + decimal_text(1.0 / s);
}

bool supports(const std::vector<PaperSize>& papers, double w, double h) {
    return std::any_of(papers.begin(), papers.end(),
                       [&](const PaperSize& p) { return same_size(p.width, p.height, w, h); });
}

PaperSize largest_paper(const std::vector<PaperSize>& papers, PaperSize fallback) {
    if (papers.empty()) return fallback;
    const PaperSize* best = &papers.front();
    for (const PaperSize& p : papers)
        if (p.width * p.height > best->width * best->height) best = &p;
    return *best;
}

std::vector<PrintSheet> plan_print(const std::vector<PageJob>& jobs,
                                   const std::optional<std::vector<PaperSize>>& supported,
                                   PaperSize default_paper) {
    std::vector<PrintSheet> out;
    out.reserve(jobs.size());
    for (const PageJob& job : jobs) {
        PrintSheet ps;
        ps.job = job;
        const double sw = job.plan.width;
        const double sh = job.plan.height;
        // The sheet's own size is taken, not the matching list entry, so the paper already has the
        // sheet's orientation and factor stays 1.
        if (!supported || supported->empty() || supports(*supported, sw, sh)) {
            ps.paper_w = sw;
            ps.paper_h = sh;
            out.push_back(std::move(ps));
            continue;
        }
        const PaperSize big = largest_paper(*supported, default_paper);
        const auto [short_side, long_side] = sorted_sides(big.width, big.height);
        // Lays the paper the way the sheet lies; a square sheet gets it upright.
        ps.paper_w = sw > sh ? long_side : short_side;
        ps.paper_h = sw > sh ? short_side : long_side;
        // The tighter side decides: 420 x 297 on 297 x 210 gives min(0.70714, 0.70707) = 0.70707.
        const double f = std::min(ps.paper_w / sw, ps.paper_h / sh);
        // A sheet smaller than the paper gives f above 1 and keeps factor 1, so nothing is
        // enlarged; the margin below 1 absorbs rounding.
        if (f < 0.999999999) {
            ps.factor = f;
            ps.needs_fit = true;
        }
        out.push_back(std::move(ps));
    }
    return out;
}

// Margins must be in the orientation of paper_w and paper_h. A further reduction is only returned,
// while ps.factor keeps the planned value.
Placement place_on_paper(PrintSheet& ps, const Margins& margins) {
    const double sw = ps.job.plan.width;
    const double sh = ps.job.plan.height;
    const double pw = ps.paper_w;
    const double ph = ps.paper_h;
    const Rect frame = frame_rect(sw, sh);
    const double fx0 = frame.x;
    const double fy0 = frame.y;
    const double fx1 = frame.x + frame.w;
    const double fy1 = frame.y + frame.h;
    const double px0 = margins.left;
    const double py0 = margins.top;
    const double px1 = pw - margins.right;
    const double py1 = ph - margins.bottom;

    double f = ps.factor;
    const AxisFit ax = fit_axis(pw, sw, fx0, fx1, px0, px1, f);
    const AxisFit ay = fit_axis(ph, sh, fy0, fy1, py0, py1, f);
    double ox = ax.offset;
    double oy = ay.offset;

    std::vector<std::string> notes;
    if (ps.needs_fit)
        notes.push_back(ps.sheet_label() + " zmniejszony do " + ps.paper_label() + " (" + percent(ps.factor) + "%)");
    // One failing axis recomputes both, since they share a single factor.
    if (!ax.fine || !ay.fine) {
        const double fw = std::max(fx1 - fx0, 1e-6);
        const double fh = std::max(fy1 - fy0, 1e-6);
        // Frame 5..205 in range 8..202 gives 194 / 200 = 0.97; including f in the minimum prevents
        // undoing the planned reduction.
        f = std::min(f, std::min((px1 - px0) / fw, (py1 - py0) / fh));
        // Puts the frame's middle on the range's middle: 105 - 105 * 0.97 = 3.15, so the frame
        // prints at 8..202.
        ox = (px0 + px1) / 2.0 - (fx0 + fx1) / 2.0 * f;
        oy = (py0 + py1) / 2.0 - (fy0 + fy1) / 2.0 * f;
        notes.push_back("ramka nie mieściła się w obszarze drukowania — zmniejszono do " + percent(f) + "%");
    } else {
        const double dx = std::fabs(ox - (pw - sw * f) / 2.0);
        const double dy = std::fabs(oy - (ph - sh * f) / 2.0);
        // Smaller shifts would print as 0.0 mm.
        if (dx > 0.05 || dy > 0.05)
            notes.push_back("przesunięto o " + num::fixed(std::max(dx, dy), 1) + " mm (margines drukarki), skala bez zmian");
    }

    // Cleared first, so placing the same sheet again replaces its note.
    ps.note.clear();
    for (std::size_t i = 0; i < notes.size(); ++i) {
        if (i) ps.note += "; ";
        ps.note += notes[i];
    }
    return Placement{ox, oy, f};
}

std::map<std::string, std::string> print_fields(const PrintSheet& ps, double factor) {
    if (factor >= 0.999999) return {};
    return {{"_skala", reduced_scale_label(ps.job.plan.scale * factor)},
            {"_format", ps.sheet_label() + "→" + ps.paper_label()}};
}

}  // namespace vm::sheets
