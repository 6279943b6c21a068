#include "fileio/readers/svg/svg_parse.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <numbers>
#include <unordered_map>
#include <unordered_set>

#include "core/geom/num.h"
#include "core/services/read_progress.h"
#include "fileio/readers/import_common.h"

namespace vm::svg {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kDeg = kPi / 180.0;
// Nested groups and `use` chains deeper than this draw nothing (the walk is
// recursive).
constexpr int kMaxWalkDepth = 1024;

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool has_upper(std::string_view s) {
    for (char c : s)
        if (c >= 'A' && c <= 'Z') return true;
    return false;
}

// Whether s, in lower case, ends with `tail` (written in lower case).
bool ends_with_lower(std::string_view s, std::string_view tail) {
    if (s.size() < tail.size()) return false;
    s.remove_prefix(s.size() - tail.size());
    for (std::size_t i = 0; i < tail.size(); ++i) {
        char c = s[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != tail[i]) return false;
    }
    return true;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
    return s;
}

// Reads numbers (SVG's grammar: sign, digits, point, exponent) and the
// comma-or-blank separators between them.
struct Scanner {
    std::string_view s;
    std::size_t i = 0;

    void skip_sep() {
        while (i < s.size() && is_space(s[i])) ++i;
        if (i < s.size() && s[i] == ',') ++i;
        while (i < s.size() && is_space(s[i])) ++i;
    }
    void skip_space() {
        while (i < s.size() && is_space(s[i])) ++i;
    }
    bool at_end() const { return i >= s.size(); }
    std::optional<double> number() {
        skip_space();
        std::size_t j = i;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
        std::size_t digits = 0;
        while (j < s.size() && is_digit(s[j])) ++j, ++digits;
        if (j < s.size() && s[j] == '.') {
            ++j;
            while (j < s.size() && is_digit(s[j])) ++j, ++digits;
        }
        if (!digits) return std::nullopt;
        if (j < s.size() && (s[j] == 'e' || s[j] == 'E')) {
            std::size_t k = j + 1;
            if (k < s.size() && (s[k] == '+' || s[k] == '-')) ++k;
            if (k < s.size() && is_digit(s[k])) {
                while (k < s.size() && is_digit(s[k])) ++k;
                j = k;
            }
        }
        const auto v = num::parse_double(s.substr(i, j - i));
        if (!v || !std::isfinite(*v)) return std::nullopt;
        i = j;
        skip_sep();
        return v;
    }
    std::optional<bool> flag() {
        skip_space();
        if (i < s.size() && (s[i] == '0' || s[i] == '1')) {
            const bool f = s[i] == '1';
            ++i;
            skip_sep();
            return f;
        }
        return std::nullopt;
    }
};

Segment seg(Segment::Kind kind, Pt start, Pt end) {
    Segment s;
    s.kind = kind;
    s.start = start;
    s.end = end;
    return s;
}

// Builds segments; keeps the current point, the subpath start and the last
// control point for the smooth curves.
struct Sink {
    explicit Sink(std::vector<Segment>& o) : out(o) {}
    std::vector<Segment>& out;  // the caller's, so that its memory can be reused
    // The path holds all it may (MAX_PATH_SEGMENTS segments after its first
    // move, which draws none): its data ends here.
    bool full() const { return out.size() > MAX_PATH_SEGMENTS; }
    Pt cur, start, last_ctrl;
    char last_kind = 0;  // 'C' or 'Q' after a curve, for S and T
    bool open = false;

    void move(Pt p) {
        out.push_back(seg(Segment::Move, cur, p));
        cur = start = p;
        open = true;
        last_kind = 0;
    }
    void line(Pt p) {
        out.push_back(seg(Segment::Line, cur, p));
        cur = p;
        last_kind = 0;
    }
    void close() {
        out.push_back(seg(Segment::Close, cur, start));
        cur = start;
        last_kind = 0;
    }
    void cubic(Pt c1, Pt c2, Pt p) {
        Segment s = seg(Segment::Cubic, cur, p);
        s.c1 = c1;
        s.c2 = c2;
        out.push_back(s);
        cur = p;
        last_ctrl = c2;
        last_kind = 'C';
    }
    void quad(Pt c, Pt p) {
        Segment s = seg(Segment::Quad, cur, p);
        s.c1 = c;
        out.push_back(s);
        cur = p;
        last_ctrl = c;
        last_kind = 'Q';
    }
    void arc_frame(const Affine& frame, double t0, double sweep) {
        Segment s = seg(Segment::Arc, cur, Pt{});
        s.frame = frame;
        s.t0 = t0;
        s.sweep = sweep;
        s.end = s.point_at(1.0);
        out.push_back(s);
        cur = s.end;
        last_kind = 0;
    }
    // The endpoint form of an elliptic arc, turned into its centre form.
    void arc(double rx, double ry, double phi_deg, bool large, bool sweep_flag, Pt p) {
        if (cur == p) {
            last_kind = 0;
            return;
        }
        rx = std::fabs(rx);
        ry = std::fabs(ry);
        if (rx == 0 || ry == 0) return line(p);
        const double phi = std::fmod(phi_deg, 360.0) * kDeg;
        const double cs = std::cos(phi), sn = std::sin(phi);
        const double dx = (cur.x - p.x) / 2, dy = (cur.y - p.y) / 2;
        const double x1 = cs * dx + sn * dy, y1 = -sn * dx + cs * dy;
        const double lam = x1 * x1 / (rx * rx) + y1 * y1 / (ry * ry);
        if (lam > 1) {
            rx *= std::sqrt(lam);
            ry *= std::sqrt(lam);
        }
        const double num = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
        const double den = rx * rx * y1 * y1 + ry * ry * x1 * x1;
        double coef = den > 0 ? std::sqrt(std::max(0.0, num / den)) : 0.0;
        if (large == sweep_flag) coef = -coef;
        const double cxp = coef * rx * y1 / ry, cyp = -coef * ry * x1 / rx;
        const double cx = cs * cxp - sn * cyp + (cur.x + p.x) / 2;
        const double cy = sn * cxp + cs * cyp + (cur.y + p.y) / 2;
        const double ux = (x1 - cxp) / rx, uy = (y1 - cyp) / ry;
        const double vx = (-x1 - cxp) / rx, vy = (-y1 - cyp) / ry;
        const double t0 = std::atan2(uy, ux);
        double dt = std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
        if (!sweep_flag && dt > 0) dt -= 2 * kPi;
        if (sweep_flag && dt < 0) dt += 2 * kPi;
        const Affine frame{rx * cs, rx * sn, -ry * sn, ry * cs, cx, cy};
        if (!std::isfinite(t0) || !std::isfinite(dt) || !std::isfinite(cx) || !std::isfinite(cy)) return line(p);
        arc_frame(frame, t0, dt);
        out.back().end = p;  // exactly where the file says
        cur = p;
    }
};

double len(Pt v) { return std::hypot(v.x, v.y); }

}  // namespace

Affine Affine::operator*(const Affine& o) const {
    return {a * o.a + c * o.b, b * o.a + d * o.b, a * o.c + c * o.d,
            b * o.c + d * o.d, a * o.e + c * o.f + e, b * o.e + d * o.f + f};
}

Affine translate(double x, double y) { return {1, 0, 0, 1, x, y}; }
Affine scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }

Pt Segment::point_at(double t) const {
    const double u = 1 - t;
    switch (kind) {
        case Move: return end;
        case Line:
        case Close: return {start.x * u + end.x * t, start.y * u + end.y * t};
        case Quad:
            return {u * u * start.x + 2 * u * t * c1.x + t * t * end.x, u * u * start.y + 2 * u * t * c1.y + t * t * end.y};
        case Cubic:
            return {u * u * u * start.x + 3 * u * u * t * c1.x + 3 * u * t * t * c2.x + t * t * t * end.x,
                    u * u * u * start.y + 3 * u * u * t * c1.y + 3 * u * t * t * c2.y + t * t * t * end.y};
        case Arc: {
            const double th = t0 + t * sweep;
            return frame.apply({std::cos(th), std::sin(th)});
        }
    }
    return end;
}

// The semi-axes of the mapped unit circle are the singular values of the
// frame's linear part.
double Segment::rx() const {
    const double t = frame.a * frame.a + frame.b * frame.b + frame.c * frame.c + frame.d * frame.d;
    const double det = frame.a * frame.d - frame.b * frame.c;
    return std::sqrt((t + std::sqrt(std::max(0.0, t * t - 4 * det * det))) / 2);
}

double Segment::ry() const {
    const double t = frame.a * frame.a + frame.b * frame.b + frame.c * frame.c + frame.d * frame.d;
    const double det = frame.a * frame.d - frame.b * frame.c;
    return std::sqrt(std::max(0.0, (t - std::sqrt(std::max(0.0, t * t - 4 * det * det))) / 2));
}

double Segment::final_sweep() const {
    const double det = frame.a * frame.d - frame.b * frame.c;
    return det < 0 ? -sweep : sweep;
}

namespace {

// parse_path_data into `out` (cleared first).
// Whether data was left unread because the path was full: a path of exactly
// the most segments is whole and says nothing of a cut.
bool parse_path_into(std::string_view d, std::vector<Segment>& out) {
    out.clear();
    Sink k(out);
    Scanner sc{d};
    sc.skip_space();
    char cmd = 0;
    // A path of a million curves is one element: its own data hears a stop.
    unsigned steps = 0;
    while (!sc.at_end() && !k.full()) {
        if ((++steps & 4095u) == 0) read_progress::check();
        const char c = sc.s[sc.i];
        const bool letter = std::string_view("MmLlHhVvCcSsQqTtAaZz").find(c) != std::string_view::npos;
        if (letter) {
            cmd = c;
            ++sc.i;
            sc.skip_space();
        } else if (!cmd || cmd == 'Z' || cmd == 'z') {
            break;  // numbers without a command: the data ends here
        }
        if (!k.open && cmd != 'M' && cmd != 'm') break;  // must start with a move
        const bool rel = cmd >= 'a';
        const Pt o = rel ? k.cur : Pt{};
        auto pt = [&]() -> std::optional<Pt> {
            const auto x = sc.number();
            if (!x) return std::nullopt;
            const auto y = sc.number();
            if (!y) return std::nullopt;
            return Pt{o.x + *x, o.y + *y};
        };
        bool ok = true;
        switch (cmd) {
            case 'M':
            case 'm': {
                const auto p = pt();
                if (!p) { ok = false; break; }
                k.move(*p);
                cmd = rel ? 'l' : 'L';  // further pairs are lines
                break;
            }
            case 'L':
            case 'l': {
                const auto p = pt();
                if (!p) { ok = false; break; }
                k.line(*p);
                break;
            }
            case 'H':
            case 'h': {
                const auto x = sc.number();
                if (!x) { ok = false; break; }
                k.line({(rel ? k.cur.x : 0) + *x, k.cur.y});
                break;
            }
            case 'V':
            case 'v': {
                const auto y = sc.number();
                if (!y) { ok = false; break; }
                k.line({k.cur.x, (rel ? k.cur.y : 0) + *y});
                break;
            }
            case 'C':
            case 'c': {
                const auto a = pt();
                const auto b = a ? pt() : std::nullopt;
                const auto p = b ? pt() : std::nullopt;
                if (!p) { ok = false; break; }
                k.cubic(*a, *b, *p);
                break;
            }
            case 'S':
            case 's': {
                const Pt refl = k.last_kind == 'C' ? Pt{2 * k.cur.x - k.last_ctrl.x, 2 * k.cur.y - k.last_ctrl.y} : k.cur;
                const auto b = pt();
                const auto p = b ? pt() : std::nullopt;
                if (!p) { ok = false; break; }
                k.cubic(refl, *b, *p);
                break;
            }
            case 'Q':
            case 'q': {
                const auto a = pt();
                const auto p = a ? pt() : std::nullopt;
                if (!p) { ok = false; break; }
                k.quad(*a, *p);
                break;
            }
            case 'T':
            case 't': {
                const Pt refl = k.last_kind == 'Q' ? Pt{2 * k.cur.x - k.last_ctrl.x, 2 * k.cur.y - k.last_ctrl.y} : k.cur;
                const auto p = pt();
                if (!p) { ok = false; break; }
                k.quad(refl, *p);
                break;
            }
            case 'A':
            case 'a': {
                const auto rx = sc.number();
                const auto ry = rx ? sc.number() : std::nullopt;
                const auto rot = ry ? sc.number() : std::nullopt;
                const auto large = rot ? sc.flag() : std::nullopt;
                const auto sw = large ? sc.flag() : std::nullopt;
                const auto p = sw ? pt() : std::nullopt;
                if (!p) { ok = false; break; }
                k.arc(*rx, *ry, *rot, *large, *sw, *p);
                break;
            }
            case 'Z':
            case 'z':
                k.close();
                sc.skip_space();
                break;
            default: ok = false;
        }
        if (!ok) break;
    }
    sc.skip_space();
    return k.full() && !sc.at_end();
}

}  // namespace

std::vector<Segment> parse_path_data(std::string_view d) {
    std::vector<Segment> out;
    parse_path_into(d, out);
    return out;
}

void transform_path(std::vector<Segment>& path, const Affine& m) {
    for (Segment& s : path) {
        s.start = m.apply(s.start);
        s.end = m.apply(s.end);
        s.c1 = m.apply(s.c1);
        s.c2 = m.apply(s.c2);
        if (s.kind == Segment::Arc) s.frame = m * s.frame;
    }
}

std::optional<Affine> parse_transform(std::string_view s) {
    Affine m;
    std::size_t i = 0;
    while (true) {
        while (i < s.size() && (is_space(s[i]) || s[i] == ',')) ++i;
        if (i >= s.size()) return m;
        const std::size_t open = s.find('(', i);
        if (open == std::string_view::npos) return std::nullopt;
        const std::string name = lower(trim(s.substr(i, open - i)));
        const std::size_t close = s.find(')', open);
        if (close == std::string_view::npos) return std::nullopt;
        Scanner sc{s.substr(open + 1, close - open - 1)};
        std::vector<double> v;
        while (auto x = sc.number()) v.push_back(*x);
        sc.skip_space();
        if (!sc.at_end()) return std::nullopt;
        Affine t;
        const std::size_t n = v.size();
        if (name == "matrix" && n == 6) t = {v[0], v[1], v[2], v[3], v[4], v[5]};
        else if (name == "translate" && (n == 1 || n == 2)) t = translate(v[0], n == 2 ? v[1] : 0);
        else if (name == "scale" && (n == 1 || n == 2)) t = scale(v[0], n == 2 ? v[1] : v[0]);
        else if (name == "rotate" && (n == 1 || n == 3)) {
            const double a = v[0] * kDeg;
            const Affine r{std::cos(a), std::sin(a), -std::sin(a), std::cos(a), 0, 0};
            t = n == 3 ? translate(v[1], v[2]) * r * translate(-v[1], -v[2]) : r;
        } else if (name == "skewx" && n == 1) t = {1, 0, std::tan(v[0] * kDeg), 1, 0, 0};
        else if (name == "skewy" && n == 1) t = {1, std::tan(v[0] * kDeg), 0, 1, 0, 0};
        else return std::nullopt;
        m = m * t;
        i = close + 1;
    }
}

std::string Color::hex() const {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (int v : rgb) {
        out += kHex[(v >> 4) & 15];
        out += kHex[v & 15];
    }
    return out;
}

std::optional<Color> parse_color(std::string_view text, const Color& current) {
    static const std::map<std::string, int, std::less<>> kNamed{
        {"black", 0x000000},   {"white", 0xFFFFFF},  {"red", 0xFF0000},     {"lime", 0x00FF00},
        {"green", 0x008000},   {"blue", 0x0000FF},   {"yellow", 0xFFFF00},  {"cyan", 0x00FFFF},
        {"aqua", 0x00FFFF},    {"magenta", 0xFF00FF}, {"fuchsia", 0xFF00FF}, {"gray", 0x808080},
        {"grey", 0x808080},    {"silver", 0xC0C0C0}, {"maroon", 0x800000},  {"olive", 0x808000},
        {"navy", 0x000080},    {"purple", 0x800080}, {"teal", 0x008080},    {"orange", 0xFFA500},
        {"brown", 0xA52A2A},   {"pink", 0xFFC0CB},   {"gold", 0xFFD700},    {"violet", 0xEE82EE},
        {"darkgray", 0xA9A9A9}, {"darkgrey", 0xA9A9A9}, {"lightgray", 0xD3D3D3}, {"lightgrey", 0xD3D3D3},
        {"darkred", 0x8B0000}, {"darkgreen", 0x006400}, {"darkblue", 0x00008B}, {"orangered", 0xFF4500},
    };
    const std::string s = lower(trim(text));
    Color c;
    c.none = false;
    if (s == "none") return Color{};
    if (s == "currentcolor") return current;
    if (s == "transparent") {
        c.alpha = 0;
        return c;
    }
    auto set = [&](int v) {
        c.rgb = {(v >> 16) & 255, (v >> 8) & 255, v & 255};
        return c;
    };
    if (s.starts_with('#')) {
        const std::string_view h = std::string_view(s).substr(1);
        auto digit = [](char ch) { return ch <= '9' ? ch - '0' : ch - 'a' + 10; };
        if (!std::all_of(h.begin(), h.end(), [](char ch) { return is_digit(ch) || (ch >= 'a' && ch <= 'f'); }))
            return std::nullopt;
        if (h.size() == 3) return set(digit(h[0]) * 0x110000 + digit(h[1]) * 0x1100 + digit(h[2]) * 0x11);
        if (h.size() == 6) {
            int v = 0;
            for (char ch : h) v = v * 16 + digit(ch);
            return set(v);
        }
        return std::nullopt;
    }
    if (s.starts_with("rgb(") || s.starts_with("rgba(")) {
        const std::size_t open = s.find('('), close = s.rfind(')');
        if (close == std::string::npos || close < open) return std::nullopt;
        std::string inner = s.substr(open + 1, close - open - 1);
        std::replace(inner.begin(), inner.end(), '/', ',');
        std::vector<std::string> parts;
        std::size_t from = 0;
        while (true) {
            const std::size_t comma = inner.find(',', from);
            parts.emplace_back(trim(std::string_view(inner).substr(from, comma - from)));
            if (comma == std::string::npos) break;
            from = comma + 1;
        }
        if (parts.size() < 3 || parts.size() > 4) return std::nullopt;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            std::string_view p = parts[i];
            const bool pct = p.ends_with('%');
            if (pct) p.remove_suffix(1);
            const auto v = num::parse_finite(p);
            if (!v) return std::nullopt;
            if (i < 3) {
                const double x = pct ? *v * 255 / 100 : *v;
                c.rgb[i] = static_cast<int>(std::lround(std::clamp(x, 0.0, 255.0)));
            } else {
                c.alpha = std::clamp(pct ? *v / 100 : *v, 0.0, 1.0);
            }
        }
        return c;
    }
    if (const auto it = kNamed.find(s); it != kNamed.end()) return set(it->second);
    return std::nullopt;
}

std::optional<double> parse_length(std::string_view text, double font_size) {
    std::string_view s = trim(text);
    struct Unit {
        std::string_view name;
        double k;
    };
    static constexpr Unit kUnits[] = {{"px", 1.0},          {"mm", PX_PER_MM},       {"cm", PX_PER_MM * 10},
                                      {"in", PX_PER_IN},    {"pt", PX_PER_IN / 72},  {"pc", PX_PER_IN / 6}};
    if (s.ends_with('%')) return std::nullopt;
    double k = 1.0;
    bool unit = false;
    for (const Unit& u : kUnits)
        if (ends_with_lower(s, u.name)) k = u.k, unit = true;
    if (!unit && ends_with_lower(s, "em")) k = font_size, unit = true;
    if (!unit && ends_with_lower(s, "ex")) k = font_size / 2, unit = true;
    if (unit) s.remove_suffix(2);
    const auto v = num::parse_finite(s);
    if (!v) return std::nullopt;
    return *v * k;
}

std::vector<std::pair<std::string, std::string>> parse_declarations(std::string_view s) {
    std::vector<std::pair<std::string, std::string>> out;
    std::size_t from = 0;
    while (from <= s.size()) {
        std::size_t semi = s.find(';', from);
        if (semi == std::string_view::npos) semi = s.size();
        const std::string_view decl = s.substr(from, semi - from);
        const std::size_t colon = decl.find(':');
        if (colon != std::string_view::npos) {
            std::string_view value = trim(decl.substr(colon + 1));
            if (const std::size_t bang = value.find("!important"); bang != std::string_view::npos)
                value = trim(value.substr(0, bang));
            const std::string name = lower(trim(decl.substr(0, colon)));
            if (!name.empty()) out.emplace_back(name, std::string(value));
        }
        from = semi + 1;
    }
    return out;
}

std::vector<double> parse_numbers(std::string_view s, std::size_t max) {
    Scanner sc{s};
    std::vector<double> out;
    while (out.size() < max) {
        if (((out.size() + 1) & 4095u) == 0) read_progress::check();
        if (auto v = sc.number())
            out.push_back(*v);
        else
            break;
    }
    return out;
}

namespace {

// One rule of a <style> sheet with a simple selector.
struct Rule {
    std::string tag, cls, id;  // empty: any
    int specificity = 0;
    std::size_t order = 0;
    std::vector<std::pair<std::string, std::string>> decls;
};

void parse_sheet(std::string_view css, std::vector<Rule>& rules) {
    std::string text;
    for (std::size_t i = 0; i < css.size(); ++i) {
        if (css.substr(i, 2) == "/*") {
            const std::size_t end = css.find("*/", i + 2);
            if (end == std::string_view::npos) break;
            i = end + 1;
            continue;
        }
        text += css[i];
    }
    std::size_t from = 0;
    while (true) {
        const std::size_t open = text.find('{', from);
        if (open == std::string::npos) return;
        const std::size_t close = text.find('}', open);
        if (close == std::string::npos) return;
        const auto decls = parse_declarations(std::string_view(text).substr(open + 1, close - open - 1));
        std::string_view sels = std::string_view(text).substr(from, open - from);
        from = close + 1;
        if (trim(sels).starts_with('@')) continue;  // at-rules are not read
        std::size_t s0 = 0;
        while (s0 <= sels.size()) {
            std::size_t comma = sels.find(',', s0);
            if (comma == std::string_view::npos) comma = sels.size();
            const std::string_view sel = trim(sels.substr(s0, comma - s0));
            s0 = comma + 1;
            if (sel.empty() || sel.find_first_of(" >+~:[") != std::string_view::npos) continue;
            Rule r;
            std::size_t i = 0;
            auto word = [&]() {
                std::size_t j = i;
                while (j < sel.size() && sel[j] != '.' && sel[j] != '#') ++j;
                std::string w(sel.substr(i, j - i));
                i = j;
                return w;
            };
            if (sel[0] != '.' && sel[0] != '#') {
                r.tag = word();
                if (r.tag == "*") r.tag.clear();
                else r.specificity += 1;
            }
            bool bad = false;
            while (i < sel.size()) {
                const char kind = sel[i++];
                std::string w = word();
                if (w.empty()) bad = true;
                if (kind == '.') r.cls = w, r.specificity += 10;
                else r.id = w, r.specificity += 100;
            }
            if (bad) continue;
            r.decls = decls;
            r.order = rules.size();
            rules.push_back(std::move(r));
        }
    }
}

void collect_sheets(const SvgNode& n, std::vector<Rule>& rules, int depth) {
    if (depth > kMaxWalkDepth) return;
    if (n.name == "style") {
        std::string all(n.text);
        parse_sheet(all, rules);
    }
    for (const SvgNode& c : n.children) collect_sheets(c, rules, depth + 1);
}

void collect_ids(const SvgNode& n, std::unordered_map<std::string_view, const SvgNode*>& ids, int depth) {
    if (depth > kMaxWalkDepth) return;
    if (const std::string_view* id = n.attr("id")) ids.emplace(*id, &n);  // views into the tree, which outlives the walk
    for (const SvgNode& c : n.children) collect_ids(c, ids, depth + 1);
}

// The inherited properties the reader uses.
struct Style {
    std::string fill = "black", stroke = "none", color = "black";
    double fill_opacity = 1, stroke_opacity = 1;
    double font_size = 16;
    std::string anchor, family;
};

constexpr std::string_view kNotDrawn[] = {"defs",     "clipPath", "mask",  "pattern", "marker",  "symbol",
                                          "linearGradient", "radialGradient", "style", "title",  "desc",
                                          "metadata", "filter",   "script", "foreignObject"};

class Walker {
public:
    Walker(const SvgNode& root, const std::function<void(SvgElement&)>& each) : each_(each) {
        collect_sheets(root, rules_, 0);
        std::stable_sort(rules_.begin(), rules_.end(),
                         [](const Rule& a, const Rule& b) { return a.specificity < b.specificity; });
        collect_ids(root, ids_, 0);
    }

    void walk(const SvgNode& n, const Affine& parent, const Style& inherited, int depth, const SvgText* text_parent) {
        if (depth > kMaxWalkDepth) return;
        if (++count_ > MAX_ELEMENTS)
            throw readers::ReaderError(std::string(use_depth_ > 0 ? TOO_MANY : TOO_MANY_ELEMENTS));
        if ((count_ & 4095) == 0) read_progress::check();
        if (use_depth_ > 0 && ++use_count_ > MAX_USE_ELEMENTS) throw readers::ReaderError(std::string(TOO_MANY));
        for (std::string_view skip : kNotDrawn)
            if (n.name == skip) return;
        Style st = inherited;
        std::string display;
        auto apply = [&](std::string_view name, std::string_view v) {
            if (name == "fill") st.fill = v;
            else if (name == "stroke") st.stroke = v;
            else if (name == "color") st.color = v;
            else if (name == "fill-opacity") st.fill_opacity = num::parse_finite(v).value_or(st.fill_opacity);
            else if (name == "stroke-opacity") st.stroke_opacity = num::parse_finite(v).value_or(st.stroke_opacity);
            else if (name == "font-size") {
                const std::string_view t = trim(v);
                if (t.ends_with('%')) {
                    if (const auto p = num::parse_finite(t.substr(0, t.size() - 1))) st.font_size *= *p / 100;
                } else if (const auto l = parse_length(t, inherited.font_size)) {
                    st.font_size = *l;
                }
            } else if (name == "text-anchor") st.anchor = v;
            else if (name == "font-family") st.family = v;
            else if (name == "display") display = lower(trim(v));
        };
        for (const auto& [k, v] : n.attrs) {
            if (has_upper(k))
                apply(lower(k), v);
            else
                apply(k, v);
        }
        const std::string_view* cls = n.attr("class");
        const std::string_view* id = n.attr("id");
        for (const Rule& r : rules_) {
            if (!r.tag.empty() && r.tag != n.name) continue;
            if (!r.id.empty() && (!id || *id != r.id)) continue;
            if (!r.cls.empty() && (!cls || !has_class(*cls, r.cls))) continue;
            for (const auto& [k, v] : r.decls) apply(k, v);
        }
        if (const std::string_view* s = n.attr("style"))
            for (const auto& [k, v] : parse_declarations(*s)) apply(k, v);
        if (display == "none") return;

        Affine m = parent;
        if (const std::string_view* t = n.attr("transform"))
            if (const auto a = parse_transform(*t)) m = parent * *a;

        const std::string_view tag = n.name;
        if (tag == "g" || tag == "a" || tag == "switch" || tag == "svg") {
            Affine inner = m;
            if (tag == "svg" && depth > 0) inner = m * translate(len_attr(n, "x"), len_attr(n, "y"));
            const bool entered = path_.insert(&n).second;
            for (const SvgNode& c : n.children) walk(c, inner, st, depth + 1, nullptr);
            if (entered) path_.erase(&n);
            return;
        }
        if (tag == "use") {
            const std::string_view* href = n.attr("href");
            if (!href) href = n.attr("xlink:href");
            if (!href || !href->starts_with('#')) return;
            const auto it = ids_.find(href->substr(1));
            if (it == ids_.end()) return;
            const SvgNode* target = it->second;
            if (path_.count(target) || target == &n || use_depth_ >= MAX_USE_DEPTH) return;
            ++use_depth_;
            path_.insert(target);
            const Affine inner = m * translate(len_attr(n, "x"), len_attr(n, "y"));
            if (target->name == "symbol") {
                for (const SvgNode& c : target->children) walk(c, inner, st, depth + 1, nullptr);
            } else {
                walk(*target, inner, st, depth + 1, nullptr);
            }
            path_.erase(target);
            --use_depth_;
            return;
        }
        SvgElement& e = fresh_element();
        e.tag = tag;
        const Color current = colors_.get(st.color, Color{}).value_or(Color{false, 1.0, {0, 0, 0}});
        e.stroke = colors_.get(st.stroke, current).value_or(Color{});
        e.stroke.alpha *= std::clamp(st.stroke_opacity, 0.0, 1.0);
        e.fill = colors_.get(st.fill, current).value_or(Color{});
        e.fill.alpha *= std::clamp(st.fill_opacity, 0.0, 1.0);
        if (tag == "text" || tag == "tspan") {
            e.kind = SvgElement::Text;
            SvgText& t = e.text;
            t.text.assign(n.text);
            const auto xs = n.attr("x") ? parse_numbers(*n.attr("x"), 1) : std::vector<double>{};
            const auto ys = n.attr("y") ? parse_numbers(*n.attr("y"), 1) : std::vector<double>{};
            t.x = !xs.empty() ? xs[0] : text_parent ? text_parent->x : 0;
            t.y = !ys.empty() ? ys[0] : text_parent ? text_parent->y : 0;
            t.ctm = m;
            t.font_size = st.font_size;
            t.anchor = st.anchor;
            t.font_family = st.family.empty() ? "sans-serif" : st.family;
            const SvgText here = t;
            each_(e);
            for (const SvgNode& c : n.children) walk(c, m, st, depth + 1, &here);
            return;
        }
        if (tag == "image") {
            e.kind = SvgElement::Image;
            each_(e);
            return;
        }
        if (!shape(n, e)) {
            if (tag != "path" && tag != "rect" && tag != "circle" && tag != "ellipse" && tag != "line" &&
                tag != "polyline" && tag != "polygon") {
                e.kind = SvgElement::Other;
                each_(e);
            }
            return;  // a degenerate shape is left out
        }
        if (e.kind == SvgElement::Ellipse) {
            const Pt c = m.apply(e.centre);
            const Pt ax = m.apply_vec({e.rx, 0}), ay = m.apply_vec({0, e.ry});
            e.centre = c;
            e.rx = len(ax);
            e.ry = len(ay);
            e.rotation = std::atan2(ax.y, ax.x);
        }
        transform_path(e.path, m);
        each_(e);
    }

private:
    const std::function<void(SvgElement&)>& each_;
    // The element handed out, made anew for each one but keeping the memory
    // of its path and strings (a large file has hundreds of thousands).
    SvgElement element_;

    SvgElement& fresh_element() {
        SvgElement& e = element_;
        std::vector<Segment> path = std::move(e.path);
        std::string tag = std::move(e.tag), text = std::move(e.text.text), anchor = std::move(e.text.anchor),
                    family = std::move(e.text.font_family);
        e = SvgElement{};
        path.clear();
        tag.clear();
        text.clear();
        anchor.clear();
        family.clear();
        e.path = std::move(path);
        e.tag = std::move(tag);
        e.text.text = std::move(text);
        e.text.anchor = std::move(anchor);
        e.text.font_family = std::move(family);
        return e;
    }
    // Colours already read, by their text: a drawing repeats a few colours
    // over and over. A text naming the current colour depends on it and is
    // read each time; the table is emptied when a file brings very many.
    struct ColorMemo {
        std::unordered_map<std::string, std::optional<Color>> known;
        std::optional<Color> get(const std::string& t, const Color& cur) {
            const std::string_view low = trim(t);
            if (low.size() == 12 && ends_with_lower(low, "currentcolor")) return parse_color(t, cur);
            if (const auto it = known.find(t); it != known.end()) return it->second;
            if (known.size() >= 4096) known.clear();
            return known.emplace(t, parse_color(t, cur)).first->second;
        }
    };
    ColorMemo colors_;
    std::vector<Rule> rules_;
    std::unordered_map<std::string_view, const SvgNode*> ids_;
    // The elements on the way from the root to the one walked: a `use`
    // pointing at one of them would draw itself for ever.
    std::unordered_set<const SvgNode*> path_;
    int use_depth_ = 0;
    std::size_t count_ = 0;
    std::size_t use_count_ = 0;

    static bool has_class(std::string_view list, std::string_view c) {
        std::size_t i = 0;
        while (i < list.size()) {
            while (i < list.size() && is_space(list[i])) ++i;
            std::size_t j = i;
            while (j < list.size() && !is_space(list[j])) ++j;
            if (list.substr(i, j - i) == c) return true;
            i = j;
        }
        return false;
    }

    static bool has_length(const SvgNode& n, std::string_view key) {
        const std::string_view* v = n.attr(key);
        return v && parse_length(*v).has_value();
    }

    static double len_attr(const SvgNode& n, std::string_view key, double fallback = 0) {
        const std::string_view* v = n.attr(key);
        return v ? parse_length(*v).value_or(fallback) : fallback;
    }

    // Fills e's path (and kind, centre and radii of an ellipse); false for a
    // degenerate shape or an element that is not one.
    static bool shape(const SvgNode& n, SvgElement& e) {
        e.path.clear();
        Sink k(e.path);
        const std::string_view tag = n.name;
        e.kind = SvgElement::Shape;
        if (tag == "path") {
            const std::string_view* d = n.attr("d");
            if (!d) return false;
            e.cut = parse_path_into(*d, e.path);
            return e.path.size() > 1;
        }
        if (tag == "line") {
            k.move({len_attr(n, "x1"), len_attr(n, "y1")});
            k.line({len_attr(n, "x2"), len_attr(n, "y2")});
        } else if (tag == "polyline" || tag == "polygon") {
            const std::string_view* pts = n.attr("points");
            // One point more than the path may hold tells a cut from a whole list.
            const auto v = pts ? parse_numbers(*pts, 2 * (MAX_PATH_SEGMENTS + 2)) : std::vector<double>{};
            if (v.size() < 4) return false;
            k.move({v[0], v[1]});
            std::size_t i = 2;
            for (; i + 1 < v.size() && !k.full(); i += 2) k.line({v[i], v[i + 1]});
            if (tag == "polygon") k.close();
            e.cut = i + 1 < v.size();
        } else if (tag == "circle" || tag == "ellipse") {
            const double cx = len_attr(n, "cx"), cy = len_attr(n, "cy");
            double rx = 0, ry = 0;
            if (tag == "circle") {
                rx = ry = len_attr(n, "r");
            } else {
                // A radius not given (or "auto") takes the other one; a
                // negative one leaves the ellipse out.
                rx = len_attr(n, "rx", -1);
                ry = len_attr(n, "ry", -1);
                if (!has_length(n, "rx")) rx = ry;
                if (!has_length(n, "ry")) ry = rx;
                e.kind = SvgElement::Ellipse;
                e.centre = {cx, cy};
                e.rx = rx;
                e.ry = ry;
            }
            if (!(rx > 0) || !(ry > 0)) return false;
            const Affine frame{rx, 0, 0, ry, cx, cy};
            k.move({cx + rx, cy});
            for (int q = 0; q < 4; ++q) k.arc_frame(frame, q * kPi / 2, kPi / 2);
            k.out.back().end = {cx + rx, cy};
            k.close();
        } else if (tag == "rect") {
            const double x = len_attr(n, "x"), y = len_attr(n, "y");
            const double w = len_attr(n, "width"), h = len_attr(n, "height");
            if (!(w > 0) || !(h > 0)) return false;
            double rx = has_length(n, "rx") ? len_attr(n, "rx") : -1;
            double ry = has_length(n, "ry") ? len_attr(n, "ry") : -1;
            if (rx < 0) rx = ry;
            if (ry < 0) ry = rx;
            rx = std::clamp(rx, 0.0, w / 2);
            ry = std::clamp(ry, 0.0, h / 2);
            if (rx > 0 && ry > 0) {
                k.move({x + rx, y});
                k.line({x + w - rx, y});
                k.arc_frame({rx, 0, 0, ry, x + w - rx, y + ry}, -kPi / 2, kPi / 2);
                k.line({x + w, y + h - ry});
                k.arc_frame({rx, 0, 0, ry, x + w - rx, y + h - ry}, 0, kPi / 2);
                k.line({x + rx, y + h});
                k.arc_frame({rx, 0, 0, ry, x + rx, y + h - ry}, kPi / 2, kPi / 2);
                k.line({x, y + ry});
                k.arc_frame({rx, 0, 0, ry, x + rx, y + ry}, kPi, kPi / 2);
            } else {
                k.move({x, y});
                k.line({x + w, y});
                k.line({x + w, y + h});
                k.line({x, y + h});
            }
            k.close();
        } else {
            return false;
        }
        return true;
    }
};

}  // namespace

SvgScene build_scene(const SvgNode& root) {
    SvgScene scene;
    SvgScene head = build_scene(root, [&scene](SvgElement& e) { scene.elements.push_back(std::move(e)); });
    head.elements = std::move(scene.elements);
    return head;
}

SvgScene build_scene(const SvgNode& root, const std::function<void(SvgElement&)>& each) {
    SvgScene scene;
    if (const std::string_view* w = root.attr("width")) scene.width_text = std::string(*w);
    const std::string_view* wa = root.attr("width");
    const std::string_view* ha = root.attr("height");
    // Plain values and flags: the optionals' own values confuse the
    // compiler's uninitialised-use analysis here.
    const std::optional<double> wv = wa ? parse_length(*wa) : std::nullopt;
    const std::optional<double> hv = ha ? parse_length(*ha) : std::nullopt;
    const bool width = wv.has_value(), height = hv.has_value();
    const double w0 = wv.value_or(0.0), h0 = hv.value_or(0.0);
    std::optional<std::array<double, 4>> vb;
    if (const std::string_view* v = root.attr("viewBox")) {
        const auto n = parse_numbers(*v);
        if (n.size() == 4 && n[2] > 0 && n[3] > 0) vb = std::array<double, 4>{n[0], n[1], n[2], n[3]};
    }
    if (vb) scene.viewbox_height = (*vb)[3];
    scene.height = height ? h0 : vb ? (*vb)[3] : 1000.0;

    Affine m;
    if (vb) {
        const auto [vx, vy, vw, vh] = *vb;
        const double W = width ? w0 : height ? h0 * vw / vh : vw;
        const double H = height ? h0 : width ? w0 * vh / vw : vh;
        double sx = W / vw, sy = H / vh;
        const std::string par = lower(trim(root.attr("preserveAspectRatio") ? *root.attr("preserveAspectRatio") : ""));
        double ax = 0.5, ay = 0.5;
        if (!par.starts_with("none")) {
            const double s = par.find("slice") != std::string::npos ? std::max(sx, sy) : std::min(sx, sy);
            sx = sy = s;
            if (par.find("xmin") != std::string::npos) ax = 0;
            if (par.find("xmax") != std::string::npos) ax = 1;
            if (par.find("ymin") != std::string::npos) ay = 0;
            if (par.find("ymax") != std::string::npos) ay = 1;
        }
        m = translate((W - vw * sx) * ax - vx * sx, (H - vh * sy) * ay - vy * sy) * scale(sx, sy);
    }
    Walker w(root, each);
    Style st;
    w.walk(root, m, st, 0, nullptr);
    return scene;
}

}  // namespace vm::svg
