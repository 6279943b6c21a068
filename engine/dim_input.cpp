/*
 * Turns typed text and tolerance choices into state steps that the caller's push function carries
 * out. Text for a dimension is first tried as a value that drives the geometry, and it becomes a
 * text override when driving does not apply or is refused. Entities are not edited in place: a
 * copy of the state is changed and paired with the present state in a step. Some messages are
 * built after the push and read the dimension again, so push has to perform the step before it
 * returns.
 */
#include "engine/dim_input.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "core/edit/drive.h"
#include "core/geom/num.h"
#include "core/model/dimension.h"
#include "core/model/dimstyle.h"

namespace vm::dim_input {
namespace {

namespace ds = dimstyle;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// An optional sign, digits with at most one decimal point or comma, an
// optional exponent; the value when it is finite.
std::optional<double> number_text(std::string_view s) {
    // Scans by hand so that a comma works as the decimal sign and the whole text must be a number:
    // "12,5" and "-3e2" pass, while "12 mm" and "1.2.3" stay plain text.
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t digits = 0;
    bool sep = false;
    for (; i < s.size(); ++i) {
        if (is_digit(s[i])) ++digits;
        else if ((s[i] == '.' || s[i] == ',') && !sep) sep = true;
        else break;
    }
    // Catches a lone sign or separator, such as "-" or ",", as well as text that starts with a
    // letter.
    if (digits == 0) return std::nullopt;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        const std::size_t from = i;
        while (i < s.size() && is_digit(s[i])) ++i;
        // An exponent mark needs digits after it, so "5e" is text and not the number 5.
        if (i == from) return std::nullopt;
    }
    if (i != s.size()) return std::nullopt;
    std::string n(s);
    std::replace(n.begin(), n.end(), ',', '.');
    return num::parse_finite(n);
}

// Takes the before state from the entity as it is now, so it must be called before anything
// changes that entity.
StateStep change_step(const Entity& e, EntityPtr after, std::string text) {
    StateStep step;
    step.text = std::move(text);
    step.before.emplace_back(e.id, e.state());
    step.after.emplace_back(e.id, std::move(after));
    return step;
}

// Changes A to Z only; the bytes of Polish letters in UTF-8 pass through untouched.
std::string ascii_lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace

std::string override_text(const Dimension& dim, std::string_view typed) {
    std::string_view s = ds::trim(typed);
    // The "=" marks text that should not drive the geometry. With nothing after it, as with empty
    // input, the result is "<>".
    if (!s.empty() && s.front() == '=') s = ds::trim(s.substr(1));
    if (s.empty()) return "<>";
    if (const auto v = number_text(s)) {
        const std::string n = ds::fmt_value(*v, std::max(dim.style->decimals, 3), dim.style->comma, false);
        switch (dim.kind) {
            case DimKind::Diameter: return "Ø" + n;
            case DimKind::Radius: return "R" + n;
            case DimKind::Angular: return n + "°";
            case DimKind::Linear:
            case DimKind::Aligned:
            case DimKind::Leader: return n;
        }
        // Reached only when the kind holds a value outside the enumeration.
        return n;
    }
    return std::string(s);
}

std::string apply_dim_input(Document& doc, const PushFn& push, Dimension& dim, std::string_view text, bool drive_on) {
    const std::string typed(ds::trim(text));
    if (dim.is_leader()) {
        if (typed.empty()) return "Pusty tekst — odnośnik bez zmian.";
        if (dim.text != typed) {
            EntityPtr after = dim.state();
            static_cast<Dimension&>(*after).text = typed;
            push(change_step(dim, std::move(after), "Tekst odnośnika"));
        }
        return "Tekst odnośnika: " + typed;
    }

    std::string note;
    const auto value = drive::parse_value(dim.kind, typed);
    // An angular dimension is never driven from here; a typed angle goes on to become its text.
    if (value && drive_on && dim.kind != DimKind::Angular) {
        drive::DriveResult r = drive::drive(doc, dim, *value);
        if (r.ok && !r.after.empty()) {
            push(StateStep{true, "Wymiar sterujący", std::move(r.before), std::move(r.after)});
            return "Geometria dopasowana: " + dim.display_text();
        }
        // The drive succeeded but has no states to change, so its message is returned without a
        // step and the text is left alone.
        if (r.ok) return r.msg;
        // A refused drive is not the end: the typed value still becomes the text below, and the
        // reason for the refusal is returned in place of the usual message.
        note = std::move(r.msg);
    }

    const std::string new_text = override_text(dim, typed);
    // Typing the text the dimension already has adds no empty step to the undo history.
    if (new_text != dim.text) {
        EntityPtr after = dim.state();
        static_cast<Dimension&>(*after).text = new_text;
        push(change_step(dim, std::move(after), "Tekst wymiaru"));
    }
    if (!note.empty()) return note;
    return "Tekst wymiaru: " + dim.display_text() + " (geometria bez zmian)";
}

std::string set_tolerance(Document& doc, const PushFn& push, const std::vector<EntityPtr>& dims, TolKind tol,
                          std::optional<double> up, std::optional<double> low) {
    // A value that is not a finite number cannot be a deviation: it counts as not given.
    if (up && !std::isfinite(*up)) up.reset();
    if (low && !std::isfinite(*low)) low.reset();

    std::vector<Dimension*> kept;
    std::unordered_set<const Entity*> seen;
    for (const EntityPtr& e : dims) {
        // The pointer must be the very object the document holds under that id, so an entity that
        // was deleted or replaced since it was selected is passed over.
        if (!e || e->kind() != Kind::Dimension || doc.entities.get(e->id) != e.get()) continue;
        auto& d = static_cast<Dimension&>(*e);
        // A dimension listed twice is kept once; otherwise the step would hold its state twice and
        // the count in the message would be too high.
        if (!d.is_leader() && seen.insert(&d).second) kept.push_back(&d);
    }
    if (kept.empty()) return "Zaznacz wymiar (odnośnik nie ma tolerancji).";

    StateStep step;
    step.multi = true;
    step.text = "Tolerancja wymiaru";
    std::vector<Dimension*> changed;
    for (Dimension* d : kept) {
        double u = up.value_or(d->tol_up);
        double l = low.value_or(d->tol_low);
        switch (tol) {
            case TolKind::Sym:
                // A symmetric tolerance keeps one magnitude in the upper value. With upper 0 and
                // lower -0.2 it becomes 0.2; with both at zero it starts from 0.1.
                u = std::fabs(u) > 1e-12 ? std::fabs(u) : (l != 0.0 ? std::fabs(l) : 0.1);
                l = 0.0;
                break;
            case TolKind::Dev:
            case TolKind::Limits:
                // Two zero deviations would show nothing useful, so they become +0.1 and -0.1, but
                // only when the caller gave neither value; zeros passed on purpose are kept.
                if (std::fabs(u) < 1e-12 && std::fabs(l) < 1e-12 && !up && !low) {
                    u = 0.1;
                    l = -0.1;
                }
                if (u < l) std::swap(u, l);  // an upper deviation is never below the lower one
                break;
            case TolKind::None:
            case TolKind::Ref:
            case TolKind::Basic:
                // These kinds ignore the values passed in and keep the stored deviations, which
                // are there again when the user returns to a kind that uses them.
                u = d->tol_up;
                l = d->tol_low;
                break;
        }
        if (d->tol == tol && d->tol_up == u && d->tol_low == l) continue;
        EntityPtr after = d->state();
        auto& a = static_cast<Dimension&>(*after);
        a.tol = tol;
        a.tol_up = u;
        a.tol_low = l;
        step.before.emplace_back(d->id, d->state());
        step.after.emplace_back(d->id, std::move(after));
        changed.push_back(d);
    }
    if (changed.empty()) return "Tolerancja bez zmian.";
    // One push covers the changed dimensions together, so a single undo restores them.
    push(std::move(step));
    const std::string head = "Tolerancja: " + ascii_lower(label_of(tol));
    if (changed.size() == 1) return head + " — " + changed.front()->label_text();
    return head + " — wymiarów: " + num::int_text(static_cast<long long>(changed.size()));
}

}  // namespace vm::dim_input
