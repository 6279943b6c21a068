// The read-only facts of one selected object, below its fields: one list
// per kind of what the object describes of itself, hints for what a double
// click or a command does with it, and the warning of a stencil text with
// islands left without a bridge. What the measurement section shows (area,
// length, arc angle) is left out here.
#include <QLabel>
#include <QStringList>

#include <algorithm>
#include <array>

#include "core/geom/num.h"
#include "core/model/dimension.h"
#include "gui/panels/props/props_fields.h"
#include "gui/panels/props/props_panel.h"

namespace vm {

namespace props {

namespace {

using Facts = std::vector<Fact>;

// The rows of describe() whose captions are (or are not) in `names`.
template <std::size_t N>
Facts described(const Entity& e, const std::array<std::string_view, N>& names, bool keep) {
    Facts out;
    for (const PropRow& r : e.describe()) {
        const bool listed = std::find(names.begin(), names.end(), r.label) != names.end();
        if (listed == keep) out.push_back({r.label, r.value});
    }
    return out;
}

std::string font_text(const Text& t, std::string_view fallback) {
    std::string s = t.font.empty() ? std::string(fallback) : t.font;
    if (t.bold) s += " pogr.";
    if (t.italic) s += " kurs.";
    return s;
}

Facts dimension_facts(const Entity& e) {
    const auto& d = static_cast<const Dimension&>(e);
    if (!d.is_leader()) return described(e, std::array<std::string_view, 3>{"Tekst", "Wartość", "Tolerancja"}, false);
    Facts out = described(e, std::array<std::string_view, 3>{"Rodzaj", "Zakończenie", "Przypięty"}, true);
    // A text of several lines has no field of its own: its lines show here.
    if (d.text.find('\n') != std::string::npos)
        out.insert(out.begin() + std::min<std::size_t>(1, out.size()), {"Tekst", d.text});
    out.push_back({"", "Dwuklik — tekst i zakończenie · uchwyty — grot i półka", Fact::Look::Hint});
    return out;
}

Facts polyline_facts(const Entity& e) { return described(e, std::array<std::string_view, 0>{}, false); }

Facts arc_facts(const Entity& e) { return described(e, std::array<std::string_view, 1>{"Promień"}, false); }

Facts ellipse_facts(const Entity& e) {
    if (static_cast<const Ellipse&>(e).is_full()) return {};
    return described(e, std::array<std::string_view, 1>{"Łuk elipsy"}, true);
}

Facts laser_facts(const Entity& e) {
    const auto& t = static_cast<const LaserText&>(e);
    Facts out = described(e, std::array<std::string_view, 3>{"Rodzaj", "Konturów", "Mostek"}, true);
    out.push_back({"Czcionka", font_text(t, "")});
    if (const int n = t.islands_left(); n > 0)
        out.push_back({"Uwaga", "wysepek bez mostka: " + num::int_text(n), Fact::Look::Warning});
    out.push_back({"", "Dwuklik — pełna edycja · RB — rozbij na polilinie", Fact::Look::Hint});
    return out;
}

Facts text_facts(const Entity& e) {
    return {{"Czcionka", font_text(static_cast<const Text&>(e), "domyślna")},
            {"", "Dwuklik — pełna edycja", Fact::Look::Hint}};
}

struct KindFacts {
    Kind kind;
    Facts (*facts)(const Entity&);
};
// Kinds with facts; lines, points, circles and hatches have none.
constexpr std::array<KindFacts, 6> FACTS{{
    {Kind::Dimension, dimension_facts},
    {Kind::Polyline, polyline_facts},
    {Kind::Arc, arc_facts},
    {Kind::Ellipse, ellipse_facts},
    {Kind::LaserText, laser_facts},
    {Kind::Text, text_facts},
}};

}  // namespace

std::vector<Fact> facts_of(const Entity& e) {
    const auto it = std::find_if(FACTS.begin(), FACTS.end(), [&](const KindFacts& k) { return k.kind == e.kind(); });
    if (it == FACTS.end()) return {};
    Facts out = it->facts(e);
    std::erase_if(out, [](const Fact& f) { return is_measured(f.caption); });
    return out;
}

}  // namespace props

}  // namespace vm

namespace vm::panels {

void PropertiesPanel::show_facts(const Entity& e) {
    const std::vector<props::Fact> facts = props::facts_of(e);
    if (facts.empty()) return;
    auto html = [](const std::string& s) { return QString::fromStdString(s).toHtmlEscaped().replace('\n', "<br>"); };
    QString rows;
    for (const props::Fact& f : facts) {
        using Look = props::Fact::Look;
        if (f.caption.empty()) {
            const char* color = f.look == Look::Warning ? "#C0392B" : "#8A8680";
            rows += QString("<tr><td colspan=\"2\" style=\"color: %1;\">%2</td></tr>").arg(color, html(f.value));
            continue;
        }
        const QString value = f.look == Look::Warning ? "<b style=\"color: #C0392B;\">" + html(f.value) + "</b>"
                                                      : "<b>" + html(f.value) + "</b>";
        rows += "<tr><td style=\"color: #5A5650;\">" + html(f.caption) + ":</td><td>" + value + "</td></tr>";
    }
    facts_->setText("<table cellspacing=\"3\">" + rows + "</table>");
    facts_->show();
}

}  // namespace vm::panels
