#include "fileio/readers/gcode/gcode_reader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

#include "core/geom/num.h"
#include "core/model/entities.h"
#include "core/services/read_progress.h"
#include "fileio/readers/path_builder.h"
#include "fileio/readers/text_lines.h"

namespace vm::gcode {

using readers::PathBuilder;
using readers::SimpleReport;

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;
constexpr std::size_t kMaxMoves = readers::Budget::MAX_MEMORY / 2 / sizeof(Move);

bool is_digit(char c) { return c >= '0' && c <= '9'; }
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
template <std::size_t N>
bool in(const int (&codes)[N], long long m) {
    return std::find(std::begin(codes), std::end(codes), m) != std::end(codes);
}

// The line upper-cased, its comments blanked: "(...)" up to the first ")"
// (an unclosed "(" is no comment), then everything from ";". Written into
// `s` (whose memory serves the next line again) when it differs from the
// line.
std::string_view clean_line(std::string_view raw, std::string& s) {
    // Most lines hold no comment and no lower-case letter: they are their
    // own cleaned form.
    if (std::none_of(raw.begin(), raw.end(), [](char c) { return c == '(' || c == ';' || (c >= 'a' && c <= 'z'); }))
        return raw;
    s.clear();
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '(') {
            if (const std::size_t close = raw.find(')', i); close != std::string_view::npos) {
                s += ' ';
                i = close;
                continue;
            }
            // Without a closing one no later "(" has one either.
            for (; i < raw.size(); ++i) s += upper(raw[i]);
            break;
        }
        s += upper(raw[i]);
    }
    if (const std::size_t semi = s.find(';'); semi != std::string::npos) s.resize(semi);
    return s;
}

struct Word {
    char letter = 0;
    double value = 0.0;
    int decimals = 0;  // digits after the point
};

// Words: a letter, optional blanks, an optional sign and a decimal number,
// into `out` (cleared first).
void words_of(std::string_view s, std::vector<Word>& out) {
    out.clear();
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char l = s[i];
        if (l < 'A' || l > 'Z') continue;
        std::size_t j = i + 1;
        while (j < s.size() && (s[j] == ' ' || s[j] == '\t')) ++j;
        const std::size_t start = j;
        bool negative = false;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) negative = s[j++] == '-';
        // The digits added up on the way: up to 15 of them give the value
        // exactly as decimal_value does, without reading them again.
        std::uint64_t whole = 0, frac_whole = 0;
        std::size_t digits = 0, decimals = 0;
        for (; j < s.size() && is_digit(s[j]); ++j, ++digits)
            whole = whole * 10 + static_cast<std::uint64_t>(s[j] - '0');
        if (j < s.size() && s[j] == '.') {
            std::size_t k = j + 1;
            std::size_t frac = 0;
            frac_whole = whole;
            for (; k < s.size() && is_digit(s[k]); ++k, ++frac)
                frac_whole = frac_whole * 10 + static_cast<std::uint64_t>(s[k] - '0');
            if (digits || frac) j = k, digits += frac, decimals = frac, whole = frac_whole;
        }
        if (!digits) continue;
        if (digits <= 15) {
            const double v = readers::short_decimal_value(whole, static_cast<int>(decimals));
            out.push_back({l, negative ? -v : v, static_cast<int>(decimals)});
        } else if (const auto v = readers::decimal_value(s.substr(start, j - start))) {
            out.push_back({l, *v, static_cast<int>(std::min<std::size_t>(decimals, 15))});
        }
        i = j - 1;
    }
}

// Halves to even, clamped before the conversion.
long long code_of(double v) {
    const double t = std::nearbyint(std::clamp(v * 10.0, -1e15, 1e15));
    return std::isnan(t) ? -1 : static_cast<long long>(t);
}

double sweep_between(double a0, double a1, bool cw, bool full) {
    if (full) return cw ? -kTwoPi : kTwoPi;
    double s = a1 - a0;
    if (cw && s >= -1e-9) s -= kTwoPi;
    if (!cw && s <= 1e-9) s += kTwoPi;
    return s;
}

}  // namespace

std::optional<Pt> r_center(double x0, double y0, double x1, double y1, double r, bool cw) {
    const double dx = x1 - x0;
    const double dy = y1 - y0;
    const double c = std::hypot(dx, dy);
    if (!(c >= 1e-9)) return std::nullopt;
    double ra = std::fabs(r);
    if (c > 2 * ra) ra = c / 2;
    const double h = std::sqrt(std::max(ra * ra - c * c / 4, 0.0));
    double side = cw ? -1.0 : 1.0;
    if (r < 0) side = -side;
    return Pt{(x0 + x1) / 2 + side * h * (-dy / c), (y0 + y1) / 2 + side * h * (dx / c)};
}

Parsed parse_gcode_text(std::string_view text) {
    Parsed out;
    double x = 0.0, y = 0.0;
    bool absolute = true;
    bool ij_absolute = false;
    double unit = 1.0;
    int mode = 0;
    bool xy_plane = true;
    bool beam = false;
    // Working memory of one line, kept from line to line: a program has
    // millions of them.
    std::string cleaned;
    std::vector<Word> words;
    std::vector<long long> ms;
    const std::array<double, 16>& tenth = readers::tenths();
    readers::for_each_line(text, [&](std::string_view raw) {
        std::string_view line = readers::trimmed(clean_line(raw, cleaned));
        if (!line.empty() && line.front() == '/') line.remove_prefix(1);
        if (line.empty() || line.front() == '%') return true;
        words_of(line, words);
        if (words.empty()) return true;
        std::optional<int> motion;
        ms.clear();
        std::optional<double> wx, wy, wi, wj, wr;
        for (const Word& w : words) {
            if (w.letter == 'X' || w.letter == 'Y' || w.letter == 'I' || w.letter == 'J' || w.letter == 'R') {
                const double step = std::min(tenth[static_cast<std::size_t>(w.decimals)] * unit, 0.01);
                if (out.step == 0.0 || step < out.step) out.step = step;
            }
            switch (w.letter) {
                case 'G':
                    switch (code_of(w.value)) {
                        case 0: motion = 0; break;
                        case 10: motion = 1; break;
                        case 20: motion = 2; break;
                        case 30: motion = 3; break;
                        case 900: absolute = true; break;
                        case 910: absolute = false; break;
                        case 901: ij_absolute = true; break;
                        case 911: ij_absolute = false; break;
                        case 200:
                            unit = INCH;
                            out.inches = true;
                            break;
                        case 210: unit = 1.0; break;
                        case 170: xy_plane = true; break;
                        case 180:
                        case 190: xy_plane = false; break;
                        default: break;
                    }
                    break;
                case 'M': ms.push_back(readers::whole_part(w.value, -1'000'000'000LL, 1'000'000'000LL)); break;
                case 'X': wx = w.value * unit; break;
                case 'Y': wy = w.value * unit; break;
                case 'I': wi = w.value * unit; break;
                case 'J': wj = w.value * unit; break;
                case 'R': wr = w.value * unit; break;
                default: break;
            }
        }
        bool stop = false;
        for (long long m : ms) {
            if (in(LASER_ON, m) || in(LASER_OFF, m)) out.beam_codes = true;
            if (in(LASER_ON, m)) beam = true;
            if (m == 2 || m == 30) stop = true;
        }
        if (motion) mode = *motion;
        const double tx = absolute ? wx.value_or(x) : x + wx.value_or(0.0);
        const double ty = absolute ? wy.value_or(y) : y + wy.value_or(0.0);
        const bool has_xy = wx || wy;
        // The moves are held until the program is read: a file of millions
        // of three-byte moves is refused before they outgrow the memory a
        // reader may take (with the list's doubling, half of it).
        if (out.moves.size() >= kMaxMoves) readers::too_large();
        if (mode <= 1) {
            if (has_xy) {
                out.moves.push_back(
                    Move{.x0 = x, .y0 = y, .x1 = tx, .y1 = ty, .cut = beam && mode == 1, .rapid = mode == 0});
                x = tx;
                y = ty;
            }
        } else if (has_xy || wi || wj) {
            const bool cw = mode == 2;
            std::optional<Pt> c;
            if (!xy_plane) {
            } else if (wr && !wi && !wj) {
                c = r_center(x, y, tx, ty, *wr, cw);
            } else if (wi || wj) {
                c = ij_absolute ? Pt{wi.value_or(x), wj.value_or(y)} : Pt{x + wi.value_or(0.0), y + wj.value_or(0.0)};
            }
            if (!c) {
                if (has_xy) out.moves.push_back(Move{.x0 = x, .y0 = y, .x1 = tx, .y1 = ty, .cut = beam});
                if (!xy_plane) ++out.off_plane_arcs;
            } else if (const double r = std::hypot(x - c->x, y - c->y); r > 1e-6) {
                const double a0 = std::atan2(y - c->y, x - c->x);
                const double a1 = std::atan2(ty - c->y, tx - c->x);
                const bool full = std::fabs(tx - x) <= 1e-6 && std::fabs(ty - y) <= 1e-6;
                out.moves.push_back(Move{.arc = true, .x0 = x, .y0 = y, .x1 = tx, .y1 = ty, .cx = c->x, .cy = c->y,
                                         .sweep = sweep_between(a0, a1, cw, full), .cut = beam});
            }
            x = tx;
            y = ty;
        }
        for (long long m : ms)
            if (in(LASER_OFF, m)) beam = false;
        return !stop;
    });
    if (!out.beam_codes)
        for (Move& m : out.moves) m.cut = !m.rapid;
    return out;
}

namespace {

Imported import_gcode_text(std::string_view bytes, const std::string& path) {
    Imported r{readers::new_document(path), {}};
    r.report.fmt = FORMAT;
    // Any bytes read as Latin-1 hold stray "X5"s: moves from them would make
    // a picture or an archive open as a drawing, with success.
    if (readers::looks_binary(bytes)) throw readers::ReaderError(std::string(BINARY));
    const Parsed p = parse_gcode_text(bytes);
    if (p.moves.empty()) throw readers::ReaderError(std::string(NO_MOVES));
    Document& doc = *r.doc;
    const std::string cut_layer(CUT_LAYER);
    const std::string rapid_layer(RAPID_LAYER);
    PathBuilder cut(doc, r.report, cut_layer);
    cut.coord_step = p.step;
    // Travel moves are counted once, as a whole, not by the kinds made.
    PathBuilder rapid(doc, r.report, rapid_layer);
    rapid.counted = false;
    // Where the previous cutting move ended; none after travel and at the start.
    Pt last_end;
    bool has_end = false;
    long long travel = 0;
    // The moves are drawn after the last line is read: one cutting run of
    // a million moves is one path, so the drawing hears a stop too.
    unsigned drawn = 0;
    for (const Move& m : p.moves) {
        if (r.report.budget.spent()) break;
        if ((++drawn & 4095u) == 0) read_progress::check();
        if (!m.cut) {
            cut.flush();
            has_end = false;
            if (std::hypot(m.x1 - m.x0, m.y1 - m.y0) <= 1e-6) continue;
            doc.ensure_layer(rapid_layer, 8);
            if (m.arc) {
                rapid.move_to(m.x0, m.y0);
                rapid.arc_to(m.x1, m.y1, m.cx, m.cy, m.sweep);
                rapid.flush();
            } else {
                auto l = make<Line>(Pt{m.x0, m.y0}, Pt{m.x1, m.y1});
                l->layer = rapid_layer;
                readers::admit(doc, r.report, l, {}, 2);
            }
            ++travel;
            continue;
        }
        const bool full = m.arc && std::fabs(m.sweep) >= kTwoPi - 1e-9;
        if (cut.pts.empty() || !has_end || std::hypot(m.x0 - last_end.x, m.y0 - last_end.y) > 1e-4 || full)
            cut.move_to(m.x0, m.y0);
        if (m.arc) cut.arc_to(m.x1, m.y1, m.cx, m.cy, m.sweep);
        else cut.line_to(m.x1, m.y1);
        last_end = Pt{m.x1, m.y1};
        has_end = true;
        if (full) {
            cut.flush();
            has_end = false;
        }
    }
    cut.flush();
    doc.ensure_layer(cut_layer, 7);
    readers::finish_document(doc);
    readers::note_budget(r.report);
    if (Layer* l = doc.layers.find(rapid_layer)) {
        l->visible = false;
        l->color = 8;
        r.report.imported.set(TRAVEL, travel);
    }
    if (p.inches) r.report.warnings.emplace_back(INCH_WARNING);
    if (!p.beam_codes) r.report.warnings.emplace_back(NO_BEAM_CODES);
    if (p.off_plane_arcs)
        r.report.warnings.push_back(std::string(OFF_PLANE) + num::int_text(p.off_plane_arcs) +
                                    std::string(OFF_PLANE_END));
    bool any_cut = false;
    for (const auto& e : std::as_const(doc).entities) any_cut = any_cut || e->layer == cut_layer;
    if (!any_cut) r.report.warnings.emplace_back(NOTHING_CUT);
    return r;
}

}  // namespace

Imported import_gcode_bytes(std::string_view bytes, const std::string& path) {
    // More lines than moves the reader may hold: refused before any is read.
    readers::check_lines(bytes, kMaxMoves);
    return import_gcode_text(bytes, path);
}

Imported import_gcode(const std::string& path) {
    // Too many lines refuse the file before it is read whole; then the file
    // and one cleaned line at a time, the moves bounded while they are read.
    readers::check_file_lines(path, kMaxMoves);
    return import_gcode_text(readers::read_file_bytes(path, 1), path);
}

}  // namespace vm::gcode
