#include "gui/panels/props/props_fields.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/geom/num.h"
#include "core/model/dimension.h"
#include "core/model/dimstyle.h"
#include "core/model/finite_entity.h"
#include "core/model/hatch.h"
#include "engine/value_text.h"

namespace vm::props {

namespace {

constexpr double DEG = std::numbers::pi / 180.0;

template <class T>
const T& as(const Entity& e) {
    return static_cast<const T&>(e);
}
template <class T>
T& as(Entity& e) {
    return static_cast<T&>(e);
}
double num_of(const FieldValue& v) { return std::get<double>(v); }
const std::string& text_of(const FieldValue& v) { return std::get<std::string>(v); }

// An angle brought into 0 ≤ a < 360 (a tiny negative one would round up to 360).
double reduced(double deg) {
    const double r = num::fmod_floor(deg, 360.0);
    return r >= 360.0 ? 0.0 : r;
}

// One coordinate of a point field of class T.
template <class T, Pt T::*M, bool Y>
constexpr FieldRow coord(std::string_view caption) {
    return {caption,
            [](const Entity& e) -> FieldValue {
                const Pt& p = as<T>(e).*M;
                return Y ? p.y : p.x;
            },
            [](Entity& s, const FieldValue& v) {
                Pt& p = as<T>(s).*M;
                (Y ? p.y : p.x) = num_of(v);
                return true;
            }};
}

// A length of class T that must stay above zero.
template <class T, double T::*M>
constexpr FieldRow positive(std::string_view caption) {
    return {caption, [](const Entity& e) -> FieldValue { return as<T>(e).*M; },
            [](Entity& s, const FieldValue& v) {
                if (num_of(v) <= 0.0) return false;
                as<T>(s).*M = num_of(v);
                return true;
            }};
}

// An angle of class T stored reduced to 0 ≤ a < 360.
template <class T, double T::*M>
constexpr FieldRow angle(std::string_view caption) {
    return {caption, [](const Entity& e) -> FieldValue { return as<T>(e).*M; },
            [](Entity& s, const FieldValue& v) {
                as<T>(s).*M = reduced(num_of(v));
                return true;
            }};
}

// ---- line ------------------------------------------------------------------

double line_angle(const Line& l) { return reduced(std::atan2(l.p2.y - l.p1.y, l.p2.x - l.p1.x) / DEG); }

const FieldRow LINE_ROWS[] = {
    coord<Line, &Line::p1, false>("Początek X"),
    coord<Line, &Line::p1, true>("Początek Y"),
    coord<Line, &Line::p2, false>("Koniec X"),
    coord<Line, &Line::p2, true>("Koniec Y"),
    {"Długość", [](const Entity& e) -> FieldValue { return as<Line>(e).length(); },
     [](Entity& s, const FieldValue& v) {
         Line& l = as<Line>(s);
         const double len = l.length(), want = num_of(v);
         if (want <= 0.0 || len < 1e-12) return false;
         l.p2 = {l.p1.x + (l.p2.x - l.p1.x) / len * want, l.p1.y + (l.p2.y - l.p1.y) / len * want};
         return true;
     }},
    {"Kąt [°]", [](const Entity& e) -> FieldValue { return line_angle(as<Line>(e)); },
     [](Entity& s, const FieldValue& v) {
         Line& l = as<Line>(s);
         const double len = l.length(), a = num_of(v) * DEG;
         l.p2 = {l.p1.x + len * std::cos(a), l.p1.y + len * std::sin(a)};
         return true;
     }},
};

// ---- point, circle, arc ----------------------------------------------------

const FieldRow POINT_ROWS[] = {
    coord<PointEnt, &PointEnt::pos, false>("X"),
    coord<PointEnt, &PointEnt::pos, true>("Y"),
};

const FieldRow CIRCLE_ROWS[] = {
    coord<Circle, &Circle::center, false>("Środek X"),
    coord<Circle, &Circle::center, true>("Środek Y"),
    positive<Circle, &Circle::radius>("Promień"),
    {"Średnica", [](const Entity& e) -> FieldValue { return 2.0 * as<Circle>(e).radius; },
     [](Entity& s, const FieldValue& v) {
         if (num_of(v) <= 0.0) return false;
         as<Circle>(s).radius = num_of(v) / 2.0;
         return true;
     }},
};

const FieldRow ARC_ROWS[] = {
    coord<Arc, &Arc::center, false>("Środek X"), coord<Arc, &Arc::center, true>("Środek Y"),
    positive<Arc, &Arc::radius>("Promień"),      angle<Arc, &Arc::start>("Kąt początk. [°]"),
    angle<Arc, &Arc::end>("Kąt końcowy [°]"),
};

// ---- ellipse ---------------------------------------------------------------

// One axis typed: the other stays, the major vector keeps its direction, and
// the ellipse's own rule makes the longer axis the major one again.
bool set_axis(Entity& s, double value, bool major) {
    Ellipse& el = as<Ellipse>(s);
    const double a0 = std::hypot(el.major.x, el.major.y);
    const double b0 = a0 * el.ratio;
    const double a = major ? value / 2.0 : a0;
    const double b = major ? b0 : value / 2.0;
    if (a <= 0.0 || b <= 0.0 || a0 < 1e-12) return false;
    el.major = {el.major.x / a0 * a, el.major.y / a0 * a};
    el.ratio = b / a;
    el.normalize();
    return true;
}

const FieldRow ELLIPSE_ROWS[] = {
    coord<Ellipse, &Ellipse::center, false>("Środek X"),
    coord<Ellipse, &Ellipse::center, true>("Środek Y"),
    {"Oś wielka", [](const Entity& e) -> FieldValue { return 2.0 * as<Ellipse>(e).a(); },
     [](Entity& s, const FieldValue& v) { return set_axis(s, num_of(v), true); }},
    {"Oś mała", [](const Entity& e) -> FieldValue { return 2.0 * as<Ellipse>(e).b(); },
     [](Entity& s, const FieldValue& v) { return set_axis(s, num_of(v), false); }},
    {"Kąt osi [°]", [](const Entity& e) -> FieldValue { return as<Ellipse>(e).angle(); },
     [](Entity& s, const FieldValue& v) {
         Ellipse& el = as<Ellipse>(s);
         const double a0 = std::hypot(el.major.x, el.major.y), a = num_of(v) * DEG;
         el.major = {a0 * std::cos(a), a0 * std::sin(a)};
         return true;
     }},
};

// ---- texts -----------------------------------------------------------------

const FieldRow TEXT_CONTENT{"Treść", [](const Entity& e) -> FieldValue { return as<Text>(e).text; },
                            [](Entity& s, const FieldValue& v) {
                                if (text_of(v).empty()) return false;
                                as<Text>(s).text = text_of(v);
                                return true;
                            }};
const FieldRow TEXT_HEIGHT = positive<Text, &Text::height>("Wysokość");
const FieldRow TEXT_X = coord<Text, &Text::pos, false>("X");
const FieldRow TEXT_Y = coord<Text, &Text::pos, true>("Y");

const FieldRow TEXT_ROWS[] = {
    TEXT_CONTENT,
    TEXT_HEIGHT,
    {"Obrót [°]", [](const Entity& e) -> FieldValue { return as<Text>(e).rotation; },
     [](Entity& s, const FieldValue& v) {
         as<Text>(s).rotation = num_of(v);
         return true;
     }},
    TEXT_X,
    TEXT_Y,
};

const FieldRow LASER_ROWS[] = {
    TEXT_CONTENT,
    TEXT_HEIGHT,
    TEXT_X,
    TEXT_Y,
    angle<Text, &Text::rotation>("Obrót [°]"),
    {"Mostek [mm, 0=auto]", [](const Entity& e) -> FieldValue { return as<LaserText>(e).bridge; },
     [](Entity& s, const FieldValue& v) {
         if (num_of(v) < 0.0) return false;
         as<LaserText>(s).bridge = num_of(v);
         return true;
     }},
    {"Odstęp liter [%]", [](const Entity& e) -> FieldValue { return as<LaserText>(e).spacing; },
     [](Entity& s, const FieldValue& v) {
         if (num_of(v) <= -90.0) return false;
         as<LaserText>(s).spacing = num_of(v);
         return true;
     }},
};

// ---- dimension, leader -----------------------------------------------------

const FieldRow DIM_ROWS[] = {
    {"Wartość", [](const Entity& e) -> FieldValue { return as<Dimension>(e).measurement(); }, nullptr},
    {"Tekst", [](const Entity& e) -> FieldValue { return as<Dimension>(e).text; },
     [](Entity& s, const FieldValue& v) {
         as<Dimension>(s).text = text_of(v).empty() ? "<>" : text_of(v);
         return true;
     }},
};

// ---- hatch -----------------------------------------------------------------

// Names the user may type for a plain fill.
constexpr std::array<std::string_view, 3> SOLID_WORDS{"PEŁNE", "PELNE", "WYPEŁNIENIE"};

const FieldRow HATCH_ROWS[] = {
    {"Wzór", [](const Entity& e) -> FieldValue { return as<Hatch>(e).pattern; },
     [](Entity& s, const FieldValue& v) {
         // Upper case with the Polish letters: "pełne" is a word for the fill.
         std::string name = QString::fromStdString(text_of(v)).trimmed().toUpper().toStdString();
         if (std::find(SOLID_WORDS.begin(), SOLID_WORDS.end(), name) != SOLID_WORDS.end()) name = "SOLID";
         if (name != "SOLID" && !hatch::library().contains(name)) return false;
         Hatch& h = as<Hatch>(s);
         h.pattern = name;
         h.base.reset();  // a file's own definition would win over the typed name
         return true;
     }},
    positive<Hatch, &Hatch::scale>("Skala wzoru"),
    angle<Hatch, &Hatch::angle>("Kąt wzoru [°]"),
};

}  // namespace

const std::array<KindRows, 9> FIELDS{{
    {Kind::Line, LINE_ROWS},
    {Kind::PointEnt, POINT_ROWS},
    {Kind::Circle, CIRCLE_ROWS},
    {Kind::Arc, ARC_ROWS},
    {Kind::Ellipse, ELLIPSE_ROWS},
    {Kind::Text, TEXT_ROWS},
    {Kind::LaserText, LASER_ROWS},
    {Kind::Dimension, DIM_ROWS},
    {Kind::Hatch, HATCH_ROWS},
}};

const std::array<FieldRow, 1> LEADER_FIELDS{{
    {"Tekst", [](const Entity& e) -> FieldValue { return as<Dimension>(e).text; },
     [](Entity& s, const FieldValue& v) {
         if (text_of(v).empty()) return false;
         as<Dimension>(s).text = text_of(v);
         return true;
     }},
}};

bool is_text_row(std::string_view caption) {
    return std::find(TEXT_FIELDS.begin(), TEXT_FIELDS.end(), caption) != TEXT_FIELDS.end();
}

bool is_measured(std::string_view caption) {
    return std::find(MEASURED.begin(), MEASURED.end(), caption) != MEASURED.end();
}

std::span<const FieldRow> rows_of(const Entity& e) {
    if (e.kind() == Kind::Dimension) {
        const auto& d = as<Dimension>(e);
        // A leader of several lines is edited in its dialog, not in one field.
        if (d.is_leader()) return d.text.find('\n') == std::string::npos ? LEADER_FIELDS : std::span<const FieldRow>{};
    }
    for (const KindRows& k : FIELDS)
        if (k.kind == e.kind()) return k.rows;
    return {};
}

std::string fmt_number(double v) { return num::shown(v, 4); }

std::optional<double> parse_number(std::string_view text) {
    std::string s(dimstyle::trim(text));
    std::replace(s.begin(), s.end(), ',', '.');
    return num::parse_finite(s);
}

std::string shown(const FieldRow& row, const Entity& e) {
    const FieldValue v = row.get(e);
    if (const double* d = std::get_if<double>(&v)) return fmt_number(*d);
    return std::get<std::string>(v);
}

Commit commit(const FieldRow& row, const Entity& e, std::string_view typed) {
    FieldValue value;
    if (is_text_row(row.caption)) {
        std::string t(dimstyle::trim(typed));
        if (std::get<std::string>(row.get(e)) == t) return {};
        value = std::move(t);
    } else {
        const std::optional<double> v = parse_number(typed);
        // Beyond the drawing's range a number is refused as a file's is, and
        // the user hears why (a number past the largest double included).
        if (v ? !(std::fabs(*v) <= MAX_DRAWING_MM) : value_text::number_beyond_range(typed))
            return {Commit::What::Restore, nullptr, BEYOND_RANGE};
        if (!v || std::fabs(*v - std::get<double>(row.get(e))) <= 1e-9) return {Commit::What::Restore, nullptr};
        value = *v;
    }
    if (!row.set) return {Commit::What::Dim, nullptr};
    EntityPtr after = e.state();
    if (!row.set(*after, value)) return {Commit::What::Restore, nullptr};
    if (!within_drawing(*after)) return {Commit::What::Restore, nullptr, BEYOND_RANGE};
    return {Commit::What::Push, std::move(after)};
}

}  // namespace vm::props
