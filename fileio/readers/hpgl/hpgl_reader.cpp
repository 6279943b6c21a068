#include "fileio/readers/hpgl/hpgl_reader.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <optional>
#include <unordered_map>

#include "core/geom/geom.h"
#include "core/geom/num.h"
#include "core/model/entities.h"
#include "core/services/read_progress.h"
#include "fileio/readers/path_builder.h"
#include "fileio/readers/text_lines.h"

namespace vm::hpgl {

using readers::PathBuilder;
using readers::ReaderError;
using readers::SimpleReport;

namespace {

constexpr char ESC = '\x1b';
constexpr char ETX = '\x03';
constexpr double kDegToRad = std::numbers::pi / 180.0;
constexpr double kRadToDeg = 180.0 / std::numbers::pi;
// A movement continues the open path when it starts this close to its end.
constexpr double kSamePoint = 1e-9;

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Latin-1 (one character per byte) to UTF-8.
std::string utf8_of_latin1(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out += ch;
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// White space as the file's text knows it (Latin-1).
bool is_space(char ch) {
    const auto c = static_cast<unsigned char>(ch);
    return c == ' ' || (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x1F) || c == 0x85 || c == 0xA0;
}

// Every number of a parameter run, handed to `fn` in order until it answers
// false: an optional sign, then digits with an optional point and fraction,
// or a point and digits. Anything else only separates them. A value beyond
// a double is infinite (the drawing code drops such points); one too small
// for it is 0.
template <class Fn>
void each_number(std::string_view s, Fn&& fn) {
    std::size_t i = 0;
    const std::size_t n = s.size();
    while (i < n) {
        std::size_t j = i;
        if (s[j] == '-' || s[j] == '+') ++j;
        std::size_t digits = 0;
        while (j < n && is_digit(s[j])) ++j, ++digits;
        if (j < n && s[j] == '.') {
            std::size_t k = j + 1;
            std::size_t frac = 0;
            while (k < n && is_digit(s[k])) ++k, ++frac;
            if (digits || frac) j = k, digits += frac;
        }
        const auto v = digits ? readers::decimal_value(s.substr(i, j - i)) : std::nullopt;
        if (!v) {
            ++i;
            continue;
        }
        if (!fn(*v)) return;
        i = j;
    }
}

// The first `max` numbers of a parameter run (no command but the movements
// uses more than a few; a run of millions is not kept).
std::vector<double> numbers_in(std::string_view s, std::size_t max) {
    std::vector<double> out;
    each_number(s, [&](double v) {
        out.push_back(v);
        return out.size() < max;
    });
    return out;
}

// Parameters a command other than a movement reads.
constexpr std::size_t kMaxParams = 8;

// A PE number: base-64 (or base-32) digits, least significant first; the
// last digit comes from the upper range. Characters outside both ranges are
// passed over. The lowest bit is the sign. Accumulated as a double: a value
// beyond it becomes infinite, and the sign still comes from the first digit
// (every higher weight is even).
std::optional<double> read_pe_number(std::string_view d, std::size_t& i, int base) {
    double v = 0.0;
    double w = 1.0;
    int first = -1;
    while (i < d.size()) {
        const auto c = static_cast<unsigned char>(d[i++]);
        int digit = 0;
        bool last = false;
        if (base == 64) {
            if (c >= 63 && c <= 126) digit = c - 63;
            else if (c >= 191 && c <= 254) digit = c - 191, last = true;
            else continue;
        } else {
            if (c >= 63 && c <= 94) digit = c - 63;
            else if (c >= 95 && c <= 126) digit = c - 95, last = true;
            else continue;
        }
        if (first < 0) first = digit;
        if (digit) v += digit * w;
        w *= base;
        if (last) {
            const double mag = (v - (first & 1)) / 2.0;
            return (first & 1) ? -mag : mag;
        }
    }
    return std::nullopt;
}

// The plotter: its state and what each command does to the drawing.
class Plotter {
public:
    Plotter(Document& doc, SimpleReport& rep) : doc_(doc), rep_(rep) {}

    void run(std::string_view t);

private:
    struct Pos {
        double x = 0.0;
        double y = 0.0;
    };

    Pt map(double ux, double uy) const;
    // With scaling on, exactly one axis of the mapping may run backwards; the
    // drawing is then mirrored and an arc turns the other way.
    bool mirrored() const;
    PathBuilder& builder();
    void flush_all();
    // Opens a path at the mapped position unless the current pen's path ends there.
    PathBuilder& start_at_position();
    void move(Pos n);
    // The parameter run's numbers in pairs, each a movement (absolute or an
    // offset), as they are read; an odd last number is ignored.
    void pairs(std::string_view params, bool absolute);
    void movement(const std::string& cmd, std::string_view params);
    void arc(double cx, double cy, double sweep_deg);
    void circle(double r);
    void rectangle(double x1, double y1);
    void label(std::string_view text);
    void encoded(std::string_view data);
    void command(const std::string& cmd, const std::vector<double>& v);
    void skip(const std::string& cmd) { rep_.skipped.add(std::string(SKIP_COMMAND) + cmd); }
    void reset(bool keep_position);

    Document& doc_;
    SimpleReport& rep_;
    Pos pos_;
    // Moves made: a seam of the read every 4 096, since one command (a pen
    // down with a million points, an encoded polyline) may hold them all.
    unsigned moves_ = 0;
    int pen_ = 1;
    bool down_ = false;
    bool absolute_ = true;
    bool scaling_ = false;
    double sc_[4] = {0, 0, 0, 0};  // x min, x max, y min, y max
    Pos p1_{0, 0};
    Pos p2_{10000, 7500};
    int rotation_ = 0;
    double char_h_ = 3.75;
    double label_dir_ = 0.0;
    char terminator_ = ETX;
    // One builder per pen in the order of first use; only the builders that
    // hold a path are flushed, so many pens cost nothing per pen-up.
    std::vector<std::unique_ptr<PathBuilder>> builders_;
    std::unordered_map<int, std::size_t> by_pen_;
    std::vector<std::size_t> open_;
};

Pt Plotter::map(double ux, double uy) const {
    double x = ux;
    double y = uy;
    if (scaling_) {
        const double dx = sc_[1] - sc_[0] == 0.0 ? 1.0 : sc_[1] - sc_[0];
        const double dy = sc_[3] - sc_[2] == 0.0 ? 1.0 : sc_[3] - sc_[2];
        x = p1_.x + (ux - sc_[0]) * (p2_.x - p1_.x) / dx;
        y = p1_.y + (uy - sc_[2]) * (p2_.y - p1_.y) / dy;
    }
    x *= PU_MM;
    y *= PU_MM;
    // Adding 0.0 keeps a turned 0 from becoming -0.
    switch (rotation_) {
        case 90: return {-y + 0.0, x};
        case 180: return {-x + 0.0, -y + 0.0};
        case 270: return {y, -x + 0.0};
        default: return {x, y};
    }
}

bool Plotter::mirrored() const {
    if (!scaling_) return false;
    const double dx = sc_[1] - sc_[0] == 0.0 ? 1.0 : sc_[1] - sc_[0];
    const double dy = sc_[3] - sc_[2] == 0.0 ? 1.0 : sc_[3] - sc_[2];
    return ((p2_.x - p1_.x) / dx) * ((p2_.y - p1_.y) / dy) < 0.0;
}

PathBuilder& Plotter::builder() {
    auto it = by_pen_.find(pen_);
    std::size_t k = 0;
    if (it == by_pen_.end()) {
        k = builders_.size();
        builders_.push_back(std::make_unique<PathBuilder>(doc_, rep_, std::string(PEN_LAYER) + num::int_text(pen_)));
        by_pen_.emplace(pen_, k);
    } else {
        k = it->second;
    }
    if (std::find(open_.begin(), open_.end(), k) == open_.end()) open_.push_back(k);
    return *builders_[k];
}

void Plotter::flush_all() {
    std::sort(open_.begin(), open_.end());
    for (std::size_t k : open_) builders_[k]->flush();
    open_.clear();
}

PathBuilder& Plotter::start_at_position() {
    PathBuilder& b = builder();
    const Pt a = map(pos_.x, pos_.y);
    if (b.pts.empty() || std::fabs(b.pts.back().x - a.x) > kSamePoint || std::fabs(b.pts.back().y - a.y) > kSamePoint)
        b.move_to(a.x, a.y);
    return b;
}

void Plotter::move(Pos n) {
    if ((++moves_ & 4095u) == 0) read_progress::check();
    if (down_) {
        PathBuilder& b = start_at_position();
        const Pt m = map(n.x, n.y);
        b.line_to(m.x, m.y);
    } else {
        flush_all();
    }
    pos_ = n;
}

void Plotter::pairs(std::string_view params, bool absolute) {
    // The x of a pair waiting for its y (a plain pair of values: GCC 12 takes
    // an optional's value for unset once the loop may stop in between).
    double first = 0;
    bool have_first = false;
    each_number(params, [&](double v) {
        if (!have_first) {
            first = v;
            have_first = true;
            return true;
        }
        move(absolute ? Pos{first, v} : Pos{pos_.x + first, pos_.y + v});
        have_first = false;
        return !rep_.budget.spent();
    });
}

void Plotter::movement(const std::string& cmd, std::string_view params) {
    if (cmd == "PU" || cmd == "PD") {
        down_ = cmd == "PD";
        if (!down_) flush_all();
    } else {
        absolute_ = cmd == "PA";
    }
    pairs(params, absolute_);
}

void Plotter::arc(double cx, double cy, double sweep_deg) {
    const double r = std::hypot(pos_.x - cx, pos_.y - cy);
    const double a = std::atan2(pos_.y - cy, pos_.x - cx) + sweep_deg * kDegToRad;
    const Pos end{cx + r * std::cos(a), cy + r * std::sin(a)};
    if (down_ && r > 0.0) {
        PathBuilder& b = start_at_position();
        const Pt e = map(end.x, end.y);
        const Pt c = map(cx, cy);
        // More than a full turn draws the same circle again.
        double sweep = std::clamp(sweep_deg, -360.0, 360.0) * kDegToRad;
        if (mirrored()) sweep = -sweep;
        b.arc_to(e.x, e.y, c.x, c.y, sweep);
    }
    pos_ = end;
}

void Plotter::circle(double r) {
    const Pt c = map(pos_.x, pos_.y);
    const Pt edge = map(pos_.x + std::fabs(r), pos_.y);
    const double radius = std::hypot(edge.x - c.x, edge.y - c.y);
    flush_all();
    // A circle of no size draws nothing.
    if (!(radius > 0.0)) return;
    PathBuilder& b = builder();
    b.move_to(c.x + radius, c.y);
    b.arc_to(c.x + radius, c.y, c.x, c.y, 2 * std::numbers::pi);
    flush_all();
}

void Plotter::rectangle(double x1, double y1) {
    flush_all();
    const double x0 = pos_.x;
    const double y0 = pos_.y;
    PathBuilder& b = builder();
    const Pt a = map(x0, y0);
    b.move_to(a.x, a.y);
    for (const Pos q : {Pos{x1, y0}, Pos{x1, y1}, Pos{x0, y1}, Pos{x0, y0}}) {
        const Pt m = map(q.x, q.y);
        b.line_to(m.x, m.y);
    }
    flush_all();
}

void Plotter::label(std::string_view text) {
    while (!text.empty() && text.back() == ETX) text.remove_suffix(1);
    if (std::all_of(text.begin(), text.end(), is_space)) return;
    // A label without its terminator runs to the end of the file: cut
    // before its conversion, which may double it, and again after.
    if (text.size() > readers::Budget::MAX_TEXT_BYTES) {
        text = text.substr(0, readers::Budget::MAX_TEXT_BYTES);
        rep_.budget.text_cut = true;
    }
    const std::string layer = std::string(PEN_LAYER) + num::int_text(pen_);
    doc_.ensure_layer(layer);
    auto t = make<Text>();
    t->pos = map(pos_.x, pos_.y);
    t->height = std::max(0.5, char_h_);
    t->rotation = label_dir_ + rotation_;
    const std::string utf8 = utf8_of_latin1(text);
    t->text = readers::cut_text(utf8, rep_.budget);
    t->layer = layer;
    readers::admit(doc_, rep_, t, "tekst");
}

void Plotter::encoded(std::string_view data) {
    decode_pe_each(data, [this](const PeStep& s) {
        if (s.is_pen) {
            flush_all();
            if (s.pen > 0) pen_ = readers::whole_int(s.pen, pen_);
            return true;
        }
        down_ = !s.up;
        move(s.absolute ? Pos{s.x, s.y} : Pos{pos_.x + s.x, pos_.y + s.y});
        return !rep_.budget.spent();
    });
}

void Plotter::reset(bool keep_position) {
    flush_all();
    scaling_ = false;
    rotation_ = 0;
    absolute_ = true;
    down_ = false;
    terminator_ = ETX;
    if (!keep_position) pos_ = {};
}

void Plotter::command(const std::string& cmd, const std::vector<double>& v) {
    const std::size_t n = v.size();
    if (cmd == "IN") return reset(false);
    if (cmd == "DF") return reset(true);
    if (cmd == "SP") {
        flush_all();
        pen_ = n ? readers::whole_int(v[0]) : 0;
        return;
    }
    if (cmd == "AA" || cmd == "AR") {
        if (n < 3) return skip(cmd);
        return cmd == "AA" ? arc(v[0], v[1], v[2]) : arc(pos_.x + v[0], pos_.y + v[1], v[2]);
    }
    if (cmd == "CI") {
        if (n < 1) return skip(cmd);
        return circle(v[0]);
    }
    if (cmd == "EA" || cmd == "RA" || cmd == "ER" || cmd == "RR") {
        if (n < 2) return skip(cmd);
        return cmd == "EA" || cmd == "RA" ? rectangle(v[0], v[1]) : rectangle(pos_.x + v[0], pos_.y + v[1]);
    }
    if (cmd == "SI") {
        if (n < 2) return skip(cmd);
        char_h_ = std::fabs(v[1]) * 10.0;
        return;
    }
    if (cmd == "DI") {
        if (n < 2) return skip(cmd);
        label_dir_ = std::atan2(v[1], v[0]) * kRadToDeg;
        return;
    }
    if (cmd == "SC") {
        scaling_ = n >= 4;
        if (scaling_) std::copy(v.begin(), v.begin() + 4, sc_);
        return;
    }
    if (cmd == "IP") {
        if (n < 4) return;
        p1_ = {v[0], v[1]};
        p2_ = {v[2], v[3]};
        return;
    }
    if (cmd == "RO") {
        const long long a = n ? readers::whole_part(v[0], -1'000'000'000'000LL, 1'000'000'000'000LL) : 0;
        rotation_ = static_cast<int>(((a % 360) + 360) % 360);
        return;
    }
    if (std::find(KNOWN_IGNORED.begin(), KNOWN_IGNORED.end(), cmd) != KNOWN_IGNORED.end()) return;
    skip(cmd);
}

void Plotter::run(std::string_view t) {
    const std::size_t n = t.size();
    std::size_t i = 0;
    unsigned commands = 0;
    while (true) {
        while (i + 1 < n && !(is_letter(t[i]) && is_letter(t[i + 1]))) ++i;
        if (i + 1 >= n) break;
        if ((++commands & 4095u) == 0) read_progress::at(i);
        const std::string cmd{upper(t[i]), upper(t[i + 1])};
        i += 2;
        if (cmd == "LB") {
            const std::size_t end = t.find(terminator_, i);
            label(t.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i));
            i = end == std::string_view::npos ? n : end + 1;
            continue;
        }
        if (cmd == "PE") {
            const std::size_t end = t.find(';', i);
            encoded(t.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i));
            i = end == std::string_view::npos ? n : end + 1;
            continue;
        }
        if (cmd == "DT") {
            // DT t sets the character that ends labels; DT; (or nothing)
            // brings ETX back. Without it, a file that ends its labels with
            // another character would lose everything after its first label.
            if (i < n && t[i] != ';' && t[i] != '\n' && t[i] != '\0') {
                terminator_ = t[i];
                ++i;
            } else {
                terminator_ = ETX;
            }
        }
        std::size_t j = i;
        while (j < n && !is_letter(t[j])) ++j;
        const std::string_view params = t.substr(i, j - i);
        i = j;
        if (cmd == "PU" || cmd == "PD" || cmd == "PA" || cmd == "PR")
            movement(cmd, params);
        else
            command(cmd, numbers_in(params, kMaxParams));
        // A spent budget ends the reading: what was drawn so far stays.
        if (rep_.budget.spent()) break;
    }
    flush_all();
}

bool looks_like_hpgl(std::string_view t) {
    const std::string_view head = t.substr(0, SNIFF_CHARS);
    for (std::size_t i = 0; i + 1 < head.size(); ++i) {
        const char a = upper(head[i]);
        const char b = upper(head[i + 1]);
        if ((a == 'I' && b == 'N') || (a == 'P' && (b == 'U' || b == 'D' || b == 'A')) || (a == 'S' && b == 'P'))
            return true;
    }
    return false;
}

}  // namespace

std::string strip_escapes(std::string_view bytes) {
    // Each pass replaces its sequences by ";" in the order the printer
    // language defines them: the language switches, the reset, the
    // parameterised commands, then any ESC with the character after it.
    std::string t(bytes);
    auto pass = [&t](auto&& match) {
        if (t.find(ESC) == std::string::npos) return;
        std::string out;
        out.reserve(t.size());
        for (std::size_t i = 0; i < t.size();) {
            if (t[i] == ESC) {
                if (const std::size_t len = match(i)) {
                    out += ';';
                    i += len;
                    continue;
                }
            }
            out += t[i++];
        }
        t = std::move(out);
    };
    pass([&t](std::size_t i) -> std::size_t {
        std::size_t j = i + 1;
        if (j >= t.size() || t[j] != '%') return 0;
        ++j;
        if (j < t.size() && t[j] == '-') ++j;
        while (j < t.size() && is_digit(t[j])) ++j;
        return j < t.size() && (t[j] == 'A' || t[j] == 'B') ? j + 1 - i : 0;
    });
    pass([&t](std::size_t i) -> std::size_t { return i + 1 < t.size() && t[i + 1] == 'E' ? 2 : 0; });
    {
        // The first capital or "@" at or after a place. The places asked
        // only grow within a pass: an answer still ahead of the next place
        // stands, and a new walk starts beyond the last one, so a run of
        // unfinished sequences costs one walk and no memory beyond the text.
        bool asked = false;
        std::size_t found = std::string::npos;
        auto next_cap = [&t, &asked, &found](std::size_t from) {
            if (asked && (found == std::string::npos || found >= from)) return found;
            asked = true;
            std::size_t k = from;
            while (k < t.size() && !((t[k] >= 'A' && t[k] <= 'Z') || t[k] == '@')) ++k;
            found = k < t.size() ? k : std::string::npos;
            return found;
        };
        pass([&t, &next_cap](std::size_t i) -> std::size_t {
            if (i + 1 >= t.size()) return 0;
            const char c = t[i + 1];
            if (c != '&' && c != '*' && c != '(' && c != ')') return 0;
            const std::size_t k = next_cap(i + 2);
            return k == std::string::npos ? 0 : k + 1 - i;
        });
    }
    pass([&t](std::size_t i) -> std::size_t { return i + 1 < t.size() ? 2 : 0; });
    return t;
}

std::vector<PeStep> decode_pe(std::string_view d) {
    std::vector<PeStep> out;
    decode_pe_each(d, [&out](const PeStep& s) {
        out.push_back(s);
        return true;
    });
    return out;
}

void decode_pe_each(std::string_view d, const std::function<bool(const PeStep&)>& fn) {
    int base = 64;
    int frac_bits = 0;
    bool up = false;
    bool absolute = false;
    std::size_t i = 0;
    while (i < d.size()) {
        const char c = d[i];
        if (c == ';') break;
        if (c == '7') {
            base = 32;
            ++i;
        } else if (c == '<') {
            up = true;
            ++i;
        } else if (c == '=') {
            absolute = true;
            ++i;
        } else if (c == ':' || c == '>') {
            ++i;
            const auto v = read_pe_number(d, i, base);
            if (!v) break;
            if (c == ':') {
                if (!fn(PeStep{.is_pen = true, .pen = *v})) return;
            } else {
                // Beyond ±1100 bits every coordinate is 0 or infinite anyway.
                frac_bits = static_cast<int>(readers::whole_part(*v, -1100, 1100));
            }
        } else {
            const auto x = read_pe_number(d, i, base);
            if (!x) break;
            const auto y = read_pe_number(d, i, base);
            if (!y) break;
            PeStep s{.x = *x, .y = *y, .up = up, .absolute = absolute};
            if (frac_bits) {
                s.x = std::ldexp(s.x, -frac_bits);
                s.y = std::ldexp(s.y, -frac_bits);
            }
            if (!fn(s)) return;
            up = false;
            absolute = false;
        }
    }
}

Imported import_hpgl_bytes(std::string_view bytes, const std::string& path) {
    Imported r{readers::new_document(path), {}};
    r.report.fmt = FORMAT;
    const std::string text = strip_escapes(bytes);
    if (!looks_like_hpgl(text)) throw ReaderError(std::string(NOT_HPGL));
    Plotter(*r.doc, r.report).run(text);
    const auto b = r.doc->bounds(false);
    if (b && (std::fabs(b->xmin) > FAR_OUT_MM || std::fabs(b->ymin) > FAR_OUT_MM))
        for (int id : r.doc->entities.ids()) r.doc->translate(id, -b->xmin, -b->ymin);
    readers::finish_document(*r.doc);
    readers::note_budget(r.report);
    if (r.doc->entities.empty()) r.report.warnings.emplace_back(NO_DRAWING);
    return r;
}

Imported import_hpgl(const std::string& path) {
    // The file, the text without escapes, a pass's copy of it while escapes
    // are replaced: about three times the file at most.
    return import_hpgl_bytes(readers::read_file_bytes(path, 3), path);
}

}  // namespace vm::hpgl
