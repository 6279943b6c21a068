// Print planning without the toolkit: on which of the printer's papers each
// planned sheet goes, whether it must be reduced, where it lies on the paper
// so that its frame stays inside the printable area, and what the title block
// then says about the reduced scale and the sheet-to-paper format.
//
// Printing keeps true scale (one sheet millimetre is one paper millimetre)
// unless the printer has no paper large enough; only then is a sheet reduced,
// and only with the user's consent (`needs_fit`).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "fileio/sheet_layout.h"

namespace vm::sheets {

// Two paper sizes are the same when both sides (short with short, long with
// long) differ by at most this many millimetres.
inline constexpr double PAPER_TOL = 1.0;

// A paper size in millimetres, in either orientation.
struct PaperSize {
    double width = 0.0;
    double height = 0.0;
    friend bool operator==(const PaperSize&, const PaperSize&) = default;
};

// The printer's unprintable margins in millimetres, in the page's orientation.
struct Margins {
    double left = 0.0;
    double top = 0.0;
    double right = 0.0;
    double bottom = 0.0;
};

// A planned sheet assigned to a paper.
struct PrintSheet {
    PageJob job;
    double paper_w = 0.0;    // paper size laid like the sheet
    double paper_h = 0.0;
    double factor = 1.0;     // reduction applied to fit the paper
    bool needs_fit = false;  // the printer lacks the sheet's format; the sheet is reduced
    std::string note;        // placement note, filled while the sheet is printed

    bool landscape() const { return paper_w > paper_h; }
    std::string sheet_label() const { return job.plan.fmt; }
    std::string paper_label() const;
};

// Where a sheet lies on its paper: offsets of the sheet's corner and the
// factor it is painted with, paper millimetres.
struct Placement {
    double x = 0.0;
    double y = 0.0;
    double factor = 1.0;
};

// Text of a paper size: the A format it matches within PAPER_TOL, else both
// sides as whole millimetres, short first ("216×279").
std::string fmt_label(PaperSize size);

// Two decimals with trailing zeros and point removed, decimal comma
// (7.071 -> "7,07", 7.0 -> "7").
std::string decimal_text(double v);

// Text of a reduced scale: "≈1,41:1" for 1.41, "≈1:7,07" for 1 / 7.07.
std::string reduced_scale_label(double s);

// Whether a paper list holds a size matching w x h in either orientation.
bool supports(const std::vector<PaperSize>& papers, double w, double h);
// The list's largest paper by area (the first of equal areas), or `fallback`
// when the list is empty.
PaperSize largest_paper(const std::vector<PaperSize>& papers, PaperSize fallback);

// One PrintSheet per job in order. No list (or an empty one) means the
// printer takes any size (printing to a file). A sheet the printer lacks goes
// on its largest paper, reduced when it does not fit there.
std::vector<PrintSheet> plan_print(const std::vector<PageJob>& jobs,
                                   const std::optional<std::vector<PaperSize>>& supported,
                                   PaperSize default_paper = {210.0, 297.0});

// Places a sheet on its paper with the printer's margins and sets its note:
// centred, then moved so that the frame clears the margins, or reduced and
// centred in the printable box when the frame cannot fit at all.
Placement place_on_paper(PrintSheet& ps, const Margins& margins = {});

// Title-block overrides for a sheet printed with `factor`: none at true
// scale; otherwise the reduced scale ("_skala") and "A3→A4" ("_format").
std::map<std::string, std::string> print_fields(const PrintSheet& ps, double factor);

}  // namespace vm::sheets
