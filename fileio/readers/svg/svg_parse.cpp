// The value grammar of SVG attributes: path data (with arcs in centre
// form), transforms, colours, lengths, style declarations and number lists.
#include "fileio/readers/svg/svg_parse.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "core/geom/num.h"
#include "core/services/read_progress.h"
#include "fileio/readers/svg/svg_syntax.h"

namespace vm::svg {

namespace syntax {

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

// The endpoint form of an elliptic arc, turned into its centre form.
void Sink::arc(double rx, double ry, double phi_deg, bool large, bool sweep_flag, Pt p) {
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

}  // namespace syntax

namespace {

using syntax::ends_with_lower;
using syntax::has_upper;
using syntax::is_space;
using syntax::kDeg;
using syntax::kPi;
using syntax::lower;
using syntax::Sink;
using syntax::trim;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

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

bool syntax::parse_path_into(std::string_view d, std::vector<Segment>& out) {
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

std::vector<Segment> parse_path_data(std::string_view d) {
    std::vector<Segment> out;
    syntax::parse_path_into(d, out);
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

}  // namespace vm::svg
