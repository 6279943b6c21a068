#include "engine/xform/xd_fields.h"

#include <cmath>
#include <memory>
#include <numbers>

#include "core/geom/num.h"
#include "core/geom/utf8.h"
#include "engine/calculator.h"
#include "engine/draw/draw_text.h"
#include "engine/value_text.h"

namespace vm::xform {

namespace {

constexpr double DEG = 180.0 / std::numbers::pi;

// A text that stores nothing: empty or only a sign or separator.
bool blank(const std::string& t) { return t.empty() || t == "-" || t == "," || t == "."; }

// The direction opposite the cursor's, in [0, 360).
double behind(Pt base, Pt cur) { return num::fmod_floor(xd_raw(base, cur).ang + 180.0, 360.0); }

std::optional<double> lock_of(const std::map<std::string, double>& m, std::string_view key) {
    const auto it = m.find(std::string(key));
    if (it == m.end()) return std::nullopt;
    return it->second;
}

bool printable(const std::string& t) { return !t.empty() && static_cast<unsigned char>(t[0]) >= 0x20 && t[0] != 0x7F; }

bool one_of(const std::string& ch, std::string_view set) {
    return ch.size() == 1 && set.find(ch[0]) != std::string_view::npos;
}

std::string_view key_of(int idx) { return idx == 1 ? ANG : DIST; }

}  // namespace

Raw xd_raw(Pt base, Pt cur) {
    const double dx = cur.x - base.x, dy = cur.y - base.y;
    const double len = std::hypot(dx, dy);
    return {len, len > 1e-12 ? std::atan2(dy, dx) * DEG : 0.0};
}

std::map<std::string, double> xd_eff_locks(const XdFields& f, Pt base, Pt cur) {
    std::map<std::string, double> eff = f.locks;
    // A selected text is no value being typed: a fresh one shows the live
    // value, a refused one stays at the cursor where the user sees it.
    if (f.idx < 0 || f.selected()) return eff;
    const std::string t = draw::strip(f.text);
    if (t.find(';') != std::string::npos || calc::is_expr(t) || blank(t)) return eff;
    const auto v = value_text::parse_num(t);
    if (!v || !(f.idx == 1 || std::abs(*v) > 1e-9)) return eff;
    double value = *v;
    if (f.idx == 0 && value < 0) {
        if (!eff.contains(std::string(ANG))) eff[std::string(ANG)] = behind(base, cur);
        value = -value;
    }
    eff[std::string(key_of(f.idx))] = value;
    return eff;
}

Pt xd_point(const XdFields& f, std::optional<Pt> base, Pt cur) {
    if (!base) return cur;
    const auto eff = xd_eff_locks(f, *base, cur);
    if (eff.empty()) return cur;
    const Raw raw = xd_raw(*base, cur);
    const double len = lock_of(eff, DIST).value_or(raw.len);
    const double ang = lock_of(eff, ANG).value_or(raw.ang) / DEG;
    return {base->x + len * std::cos(ang), base->y + len * std::sin(ang)};
}

std::vector<draw::DynField> xd_fields(const XdFields& f, Pt base, Pt cur) {
    const auto eff = xd_eff_locks(f, base, cur);
    const Raw raw = xd_raw(base, cur);
    const Pt b = xd_point(f, base, cur);
    const double dx = b.x - base.x, dy = b.y - base.y;
    const double n = std::hypot(dx, dy);
    draw::DynField dist;
    dist.key = std::string(DIST);
    dist.label = "Odległość";
    dist.value = lock_of(eff, DIST).value_or(raw.len);
    dist.locked = f.locks.contains(std::string(DIST));
    dist.a = base;
    dist.b = b;
    dist.side = n < 1e-12 ? Pt{0.0, 1.0} : Pt{-dy / n, dx / n};
    draw::DynField ang;
    ang.key = std::string(ANG);
    ang.label = "Kąt";
    ang.value = lock_of(eff, ANG).value_or(num::fmod_floor(raw.ang, 360.0));
    ang.locked = f.locks.contains(std::string(ANG));
    ang.at = base;
    ang.unit = "°";
    return {dist, ang};
}

Calculator local_calculator() {
    auto ans = std::make_shared<std::optional<double>>();
    return [ans](const std::string& entry) {
        try {
            const calc::Expansion ex = calc::expand(entry, *ans);
            if (!ex.values.empty()) *ans = ex.values.back();
            return Expanded{true, ex.text};
        } catch (const calc::CalcError& e) {
            return Expanded{false, e.what()};
        }
    };
}

namespace {

// The open field's text locked; the refusal otherwise.
std::optional<std::string> lock_text(XdFields& f, Pt base, Pt cur, const Calculator& calc) {
    if (f.idx < 0) return std::nullopt;
    std::string t = draw::strip(f.text);
    if (f.fresh || blank(t) || t == "=") return std::nullopt;
    if (calc::is_expr(t)) {
        const Expanded ex = calc(t);
        if (!ex.ok) return ex.text;
        t = draw::strip(ex.text);
        // "@=dx;dy" is a vector here as well: the displacement is relative anyway.
        if (t.starts_with('@')) t.erase(0, 1);
    }
    // A vector, or a distance, beyond the drawing's range (the angle has none).
    if (value_text::point_beyond_range(t) || (f.idx == 0 && value_text::number_beyond_range(t)))
        return std::string(BEYOND_RANGE);
    if (t.find(';') != std::string::npos) {
        const auto v = value_text::parse_xy(t);
        const double len = v ? std::hypot(v->x, v->y) : 0.0;
        if (!v || !(len >= 1e-12) || !std::isfinite(len)) return "Wektor jako dx;dy, np. 50;-20.";
        f.locks[std::string(DIST)] = len;
        f.locks[std::string(ANG)] = num::fmod_floor(std::atan2(v->y, v->x) * DEG, 360.0);
        return std::nullopt;
    }
    const auto v = value_text::parse_num(t);
    if (!v) return "„" + t + "” to nie liczba.";
    double value = *v;
    if (f.idx == 0) {
        if (std::abs(value) < 1e-9) return "Odległość nie może być zerowa.";
        if (value < 0) {
            if (!f.locks.contains(std::string(ANG))) f.locks[std::string(ANG)] = behind(base, cur);
            value = -value;
        }
    }
    f.locks[std::string(key_of(f.idx))] = value;
    return std::nullopt;
}

}  // namespace

std::optional<std::string> xd_store(XdFields& f, Pt base, Pt cur, const Calculator& calc) {
    // A refused text stays in its field, selected: the next value typed
    // replaces it instead of joining it.
    std::optional<std::string> refusal = lock_text(f, base, cur, calc);
    f.refused = refusal.has_value();
    return refusal;
}

std::string xd_prompt(std::string_view name, int idx) {
    const std::string_view label =
        idx == 1 ? "kąt [°] (0 = w prawo, 90 = w górę)" : "odległość (kierunek = tam, gdzie odjechano kursorem)";
    return std::string(name) + ": wpisz " + std::string(label) +
           "  ·  Tab — następne pole  ·  Enter — wykonaj  ·  Esc — wróć do myszy";
}

std::string xd_value_text(const XdFields& f, Pt base, Pt cur, int idx) {
    const auto fields = xd_fields(f, base, cur);
    return draw::_fmt(fields[idx == 1 ? 1 : 0].value);
}

XdKeyOut xd_key(XdFields& f, const XdKeyIn& k) {
    const bool ch = k.key == XdKey::Other && !k.ctrl && printable(k.text);
    if (f.idx < 0) {
        if (ch && one_of(k.text, "0123456789.,-=")) {
            f.idx = 0;
            f.text = k.text;
            f.typed();
            f.locks.erase(std::string(DIST));
            return {XdAct::Opened, {}};
        }
        if (k.key == XdKey::Enter && !f.locks.empty()) return {XdAct::Enter, {}};
        return {};
    }
    // A fresh or refused text stands selected: what is typed next replaces
    // it; Enter leaves a refused one to be refused again.
    const bool selected = f.selected();
    switch (k.key) {
        case XdKey::Enter: return {XdAct::Enter, {}};
        case XdKey::Escape: f.reset(); return {XdAct::Back, {}};
        case XdKey::Backspace:
            if (selected)
                f.text.clear();
            else
                utf8::drop_last(f.text);
            f.typed();
            return {XdAct::Edited, {}};
        case XdKey::Other: break;
    }
    if (!ch) return {};
    if (k.text == "=" && (selected || f.text.empty())) {
        f.text = "=";
        f.typed();
    } else if (f.text.starts_with('=') && !selected) {
        f.text += k.text;
    } else if (one_of(k.text, "0123456789.,-;")) {
        if (selected) f.text.clear();
        f.text += k.text;
        f.typed();
    } else {
        f.idx = -1;  // the locks stay; the text not stored is no longer used
        f.refused = false;
        return {XdAct::Forward, k.text};
    }
    return {XdAct::Edited, {}};
}

}  // namespace vm::xform
