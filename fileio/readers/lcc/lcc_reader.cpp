#include "fileio/readers/lcc/lcc_reader.h"

#include <cmath>
#include <numbers>
#include <optional>

#include "core/geom/num.h"
#include "core/services/read_progress.h"
#include "fileio/readers/path_builder.h"
#include "fileio/readers/text_lines.h"

namespace vm::lcc {

using readers::PathBuilder;

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;
constexpr std::size_t kMaxMoves = readers::Budget::MAX_MEMORY / 2 / sizeof(Move);

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The line's tokens; a letter given twice keeps its later value.
struct Tokens {
    std::optional<long long> g;
    std::optional<long long> m;
    std::optional<double> x, y, i, j;
};

// Whole numbers of G, N and M, clamped before the conversion.
long long whole_of(std::string_view digits, bool neg) {
    const auto v = readers::decimal_value(digits);
    const long long w = readers::whole_part(v.value_or(0.0), -1'000'000'000'000LL, 1'000'000'000'000LL);
    return neg ? -w : w;
}

// The line's tokens; none when one of its numbers is no decimal number,
// with that token in `bad`.
std::optional<Tokens> tokens_of(std::string_view s, std::string& bad) {
    Tokens t;
    for (std::size_t k = 0; k < s.size(); ++k) {
        const char l = s[k];
        if (l != 'G' && l != 'M' && l != 'X' && l != 'Y' && l != 'I' && l != 'J') continue;
        std::size_t a = k + 1;
        const bool neg = a < s.size() && s[a] == '-' && l != 'M';
        if (neg) ++a;
        std::size_t b = a;
        if (l == 'G' || l == 'M') {
            while (b < s.size() && is_digit(s[b])) ++b;
            if (b == a) continue;
            (l == 'G' ? t.g : t.m) = whole_of(s.substr(a, b - a), neg);
        } else {
            while (b < s.size() && (is_digit(s[b]) || s[b] == '.')) ++b;
            if (b == a) continue;
            const std::string_view tok = s.substr(k, b - k);
            const auto v = readers::decimal_value(s.substr(a, b - a));
            if (!v) {
                bad = std::string(tok);
                return std::nullopt;
            }
            const double val = neg ? -*v : *v;
            switch (l) {
                case 'X': t.x = val; break;
                case 'Y': t.y = val; break;
                case 'I': t.i = val; break;
                default: t.j = val; break;
            }
        }
        k = b - 1;
    }
    return t;
}

// "N" and digits of 1000 or more at the start of the line.
bool starts_program(std::string_view line) {
    if (line.empty() || line[0] != 'N') return false;
    std::size_t b = 1;
    while (b < line.size() && is_digit(line[b])) ++b;
    return b > 1 && whole_of(line.substr(1, b - 1), false) >= PROGRAM_START;
}

}  // namespace

std::string bad_number_text(const BadNumbers& bad) {
    return "nieprawidłowa liczba „" + bad.first_token + "” w wierszu " + num::int_text(bad.first_line);
}

double cx_from_cy(double x, double y, double nx, double ny, double cy) {
    const double den = 2 * (nx - x);
    if (std::fabs(den) < 1e-9) return (x + nx) / 2;
    return ((ny - cy) * (ny - cy) - (y - cy) * (y - cy) + nx * nx - x * x) / den;
}

double cy_from_cx(double x, double y, double nx, double ny, double cx) {
    const double den = 2 * (ny - y);
    if (std::fabs(den) < 1e-9) return (y + ny) / 2;
    return ((nx - cx) * (nx - cx) - (x - cx) * (x - cx) + ny * ny - y * y) / den;
}

Pt bisector_center(double x, double y, double nx, double ny) { return {(x + nx) / 2, (y + ny) / 2}; }

std::vector<Move> parse_lcc_text(std::string_view text, BadNumbers* bad) {
    std::vector<Move> out;
    double x = 0.0, y = 0.0;
    int mode = 0;
    bool beam = false;
    Pt last_centre;
    bool has_centre = false;  // the centre of the last arc
    bool begun = false;
    std::size_t line_no = 0;
    readers::for_each_line(text, [&](std::string_view raw) {
        ++line_no;
        const std::string_view line = readers::trimmed(raw);
        if (line.empty() || line.front() == '%' || line.front() == '&') return true;
        if (!begun) begun = starts_program(line);
        if (!begun) return true;
        // The moves are held until the program is read: a file of millions
        // of short moves is refused before they outgrow the memory a reader
        // may take (with the list's doubling, half of it).
        if (out.size() >= kMaxMoves) readers::too_large();
        // A line with a broken number is left out whole (its motion, its
        // beam codes): a guessed coordinate would draw a wrong cut, while
        // the rest of the program is still right.
        std::string bad_token;
        const std::optional<Tokens> read = tokens_of(line, bad_token);
        if (!read) {
            if (bad) {
                if (bad->lines == 0) {
                    bad->first_token = std::move(bad_token);
                    bad->first_line = static_cast<long long>(line_no);
                }
                ++bad->lines;
            }
            return true;
        }
        const Tokens& t = *read;
        if (t.g && *t.g >= 0 && *t.g <= 3) mode = static_cast<int>(*t.g);
        if (t.g && *t.g == 98) return false;
        const double tx = t.x.value_or(x);
        const double ty = t.y.value_or(y);
        bool cut = beam;
        if (t.m && (*t.m == 4 || *t.m == 14)) beam = cut = true;
        if (mode <= 1) {
            if (t.x || t.y) {
                out.push_back(Move{.x0 = x, .y0 = y, .x1 = tx, .y1 = ty, .cut = cut && mode == 1});
                x = tx;
                y = ty;
                has_centre = false;
            }
        } else if (t.x || t.y || t.i || t.j) {
            Pt c;
            if (t.i && t.j)
                c = {*t.i, *t.j};
            else if (t.i)
                c = {*t.i, cy_from_cx(x, y, tx, ty, *t.i)};
            else if (t.j)
                c = {cx_from_cy(x, y, tx, ty, *t.j), *t.j};
            else
                c = has_centre ? last_centre : bisector_center(x, y, tx, ty);
            if (std::hypot(x - c.x, y - c.y) > 1e-6) {
                const bool cw = mode == 2;
                double s = 0.0;
                if (std::fabs(tx - x) <= 1e-6 && std::fabs(ty - y) <= 1e-6) {
                    s = cw ? -kTwoPi : kTwoPi;
                } else {
                    s = std::atan2(ty - c.y, tx - c.x) - std::atan2(y - c.y, x - c.x);
                    if (cw && s >= -1e-9) s -= kTwoPi;
                    if (!cw && s <= 1e-9) s += kTwoPi;
                }
                out.push_back(Move{.arc = true, .x0 = x, .y0 = y, .x1 = tx, .y1 = ty, .cx = c.x, .cy = c.y, .sweep = s,
                                   .cut = cut});
                last_centre = c;
                has_centre = true;
            }
            x = tx;
            y = ty;
        }
        if (t.m && (*t.m == 5 || *t.m == 15)) beam = false;
        return true;
    });
    return out;
}

namespace {

Imported import_lcc_text(std::string_view bytes, const std::string& path) {
    Imported r{readers::new_document(path), {}};
    r.report.fmt = FORMAT;
    BadNumbers bad;
    const std::vector<Move> moves = parse_lcc_text(bytes, &bad);
    if (moves.empty()) {
        if (bad.lines > 0) throw readers::ReaderError(bad_number_text(bad));
        throw readers::ReaderError(std::string(NO_MOVES));
    }
    Document& doc = *r.doc;
    const std::string cut_layer(CUT_LAYER);
    PathBuilder cut(doc, r.report, cut_layer);
    // Where the previous cutting move ended; none after travel and at the start.
    Pt last_end;
    bool has_end = false;
    long long travel = 0;
    // The moves are drawn after the last line is read: one cutting run of
    // a million moves is one path, so the drawing hears a stop too.
    unsigned drawn = 0;
    for (const Move& m : moves) {
        if (r.report.budget.spent()) break;
        if ((++drawn & 4095u) == 0) read_progress::check();
        if (!m.cut) {
            cut.flush();
            has_end = false;
            ++travel;
            continue;
        }
        if (cut.pts.empty() || !has_end || std::hypot(m.x0 - last_end.x, m.y0 - last_end.y) > 1e-4)
            cut.move_to(m.x0, m.y0);
        if (m.arc) cut.arc_to(m.x1, m.y1, m.cx, m.cy, m.sweep);
        else cut.line_to(m.x1, m.y1);
        last_end = Pt{m.x1, m.y1};
        has_end = true;
    }
    cut.flush();
    if (travel) r.report.skipped.set(TRAVEL, travel);
    if (bad.lines > 0) {
        r.report.skipped.set(BAD_LINE, bad.lines);
        r.report.warnings.push_back(bad_number_text(bad) + " — wiersz pominięto");
    }
    doc.ensure_layer(cut_layer, 7);
    readers::finish_document(doc);
    readers::note_budget(r.report);
    if (doc.entities.empty()) r.report.warnings.emplace_back(NOTHING_CUT);
    return r;
}

}  // namespace

Imported import_lcc_bytes(std::string_view bytes, const std::string& path) {
    // More lines than moves the reader may hold: refused before any is read.
    readers::check_lines(bytes, kMaxMoves);
    return import_lcc_text(bytes, path);
}

Imported import_lcc(const std::string& path) {
    // Too many lines refuse the file before it is read whole; then the file
    // and one line at a time, the moves bounded while they are read.
    readers::check_file_lines(path, kMaxMoves);
    return import_lcc_text(readers::read_file_bytes(path, 1), path);
}

}  // namespace vm::lcc
