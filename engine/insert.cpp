#include "engine/insert.h"

#include "core/geom/num.h"
#include "core/model/dimstyle.h"
#include "core/model/finite_entity.h"
#include "core/model/transform.h"
#include "engine/value_text.h"

namespace vm::insert {

namespace {

std::string upper_no_blanks(std::string_view t) {
    std::string s;
    for (char c : t) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
        s.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
    }
    return s;
}

}  // namespace

Entry read_entry(std::string_view text) {
    const std::string u = upper_no_blanks(text);
    Entry e;
    if (u.empty()) return e;
    if (u == "R" || u == "O" || u == "OB") {
        e.kind = Entry::Kind::Turn;
        return e;
    }
    if (u.front() == '<') {
        const auto v = value_text::parse_num(u.substr(1));
        if (!v) {
            e.kind = Entry::Kind::Refused;
            e.msg = ANGLE_HELP;
            return e;
        }
        e.kind = Entry::Kind::Angle;
        e.angle = num::fmod_floor(*v, 360.0);
        if (e.angle >= 360.0) e.angle = 0.0;
        return e;
    }
    if (const auto p = value_text::parse_xy(u)) {
        e.kind = Entry::Kind::Point;
        e.p = *p;
        return e;
    }
    e.kind = Entry::Kind::Refused;
    e.msg = POINT_HELP;
    return e;
}

double turned(double rot) {
    const double r = num::fmod_floor(rot + 90.0, 360.0);
    return r >= 360.0 ? 0.0 : r;
}

std::optional<Placed> place(const std::vector<EntityPtr>& local, const std::vector<int>& ids, double rot, Pt at,
                            const Style& style) {
    Placed out;
    out.ents.reserve(local.size());
    const transform::Xf turn = transform::rotation({0.0, 0.0}, rot);
    for (std::size_t i = 0; i < local.size(); ++i) {
        EntityPtr k = local[i]->clone();
        if (rot != 0.0) transform::apply(*k, turn);
        k->translate(at.x, at.y);
        if (!within_drawing(*k)) return std::nullopt;
        if (!style.keep) {
            if (k->kind() == Kind::Dimension) {
                k->layer = style.dim_layer;
            } else {
                k->layer = style.layer;
                k->color = style.color;
                k->linetype = style.linetype;
            }
        }
        const int src = i < ids.size() ? ids[i] : local[i]->id;
        if (src >= 0) out.remap[src] = k;
        out.ents.push_back(std::move(k));
    }
    return out;
}

std::string prompt(std::size_t n, std::string_view name, double rot, bool once) {
    const std::string r = rot == 0.0 ? "" : "  (obrót " + dimstyle::fmt_value(rot) + "°)";
    if (once)
        return "WKLEJ (" + num::int_text(static_cast<long long>(n)) + " obj.)" + r +
               ": kliknij, gdzie wstawić — kursor trzyma lewy dolny róg (albo punkt bazowy z Ctrl+Shift+C); x;y — "
               "współrzędne  ·  R — obróć o 90°  ·  Esc — anuluj";
    return "WSTAW " + std::string(name) + r +
           ": wskaż punkt wstawienia (lub x,y)  ·  R — obróć o 90°  ·  liczba z „<” (np. <30) — kąt  ·  Esc — koniec";
}

}  // namespace vm::insert
