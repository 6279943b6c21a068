/*
 * Rounds or chamfers corners, with mode_ choosing between the two throughout. A corner comes from
 * two picks, or from one click on a polyline while whole_ is on. Typed sizes go into the
 * remembered options, which picked reads at the moment of the edit, so a size typed between the
 * two picks still applies to that corner.
 */
#include "engine/modtools/corner_tool.h"

#include <array>

#include "core/model/document.h"
#include "engine/modtools/offset_tool.h"
#include "engine/value_text.h"

namespace vm::modtools {

namespace {

constexpr std::array<std::string_view, 5> WHOLE_WORDS{"P", "PL", "POLILINIA", "W", "WSZYSTKIE"};

void replace_all(std::string& s, std::string_view from, std::string_view to) {
    // The search resumes after the inserted text, so a replacement is never scanned again.
    for (std::size_t i = s.find(from); i != std::string::npos; i = s.find(from, i + to.size()))
        s.replace(i, from.size(), to);
}

}  // namespace

// Reads one or two chamfer lengths, with blanks ignored and every separator first turned into "x".
// "2;3" becomes "2x3" and gives 2 and 3; a lone "2" is both front and back of the list, so it
// gives 2 and 2. More than two parts, or a part that is unreadable or negative, refuses the whole
// text; zero passes.
std::optional<std::pair<double, double>> parse_chamfer(const std::string& t0) {
    std::string t;
    for (char c : t0)
        if (c != ' ' && c != '\t') t += c;
    for (std::string_view sep : {";", "×", "X"}) replace_all(t, sep, "x");
    std::vector<std::string> parts = value_text::split(t, 'x', true);
    // A comma may also belong to a number, so it separates two lengths only if there is exactly
    // one and the text does not parse as a number whole.
    if (parts.size() == 1 && std::count(parts[0].begin(), parts[0].end(), ',') == 1 && !value_text::parse_num(parts[0]))
        parts = value_text::split(parts[0], ',', true);
    if (parts.empty() || parts.size() > 2) return std::nullopt;
    std::vector<double> v;
    for (const std::string& p : parts) {
        const auto x = value_text::parse_num(p);
        if (!x || *x < 0) return std::nullopt;
        v.push_back(*x);
    }
    return std::pair{v.front(), v.back()};
}

CornerTool::CornerTool(modify::CornerMode mode, ModOpts& o)
    : ModTool(mode == modify::CornerMode::Fillet ? "fillet" : "chamfer", o), mode_(mode) {}

std::string CornerTool::prompt() const {
    const bool fillet = mode_ == modify::CornerMode::Fillet;
    const std::string what = fillet ? "ZAOKRĄGLIJ R=" + fmt3(opts_.fillet)
                                    : "FAZUJ " + fmt3(opts_.chamfer.first) + "×" + fmt3(opts_.chamfer.second);
    if (whole_) return what + ": kliknij polilinię — wszystkie narożniki  ·  P — wyłącz";
    if (stage_ == Stage::Second) return what + ": kliknij drugą linię / sąsiednią krawędź";
    return what + ": kliknij pierwszą linię / krawędź  ·  " +
           (fillet ? "liczba — promień" : "liczba — faza (a;b — różne)") + "  ·  P — cała polilinia";
}

// Shared by the whole-polyline and two-pick paths, so both record the step under the same name.
tool::Answer CornerTool::corner_push(Edit ed) const {
    return push(std::move(ed), mode_ == modify::CornerMode::Fillet ? "Zaokrąglij" : "Fazuj");
}

tool::Answer CornerTool::picked(const tool::Context& cx, int hit, Pt raw) {
    const bool fillet = mode_ == modify::CornerMode::Fillet;
    const double a = fillet ? opts_.fillet : opts_.chamfer.first;
    // A fillet has a single radius, so the second size is left empty; a chamfer passes its two
    // lengths in the order they were typed.
    const std::optional<double> b = fillet ? std::nullopt : std::optional(opts_.chamfer.second);
    if (whole_) return corner_push(modify::corner_whole(cx.doc, hit, mode_, a, b));
    if (stage_ == Stage::Pick) return first_pick(hit, raw);
    const Pick f = second_pick();
    // The same object may come twice: two edges of one polyline.
    return corner_push(modify::corner(cx.doc, f.id, f.p, hit, raw, mode_, a, b));
}

tool::Answer CornerTool::input(const tool::Context&, const std::string& t0, const std::string& up) {
    if (t0.empty()) return ended();
    if (std::find(WHOLE_WORDS.begin(), WHOLE_WORDS.end(), up) != WHOLE_WORDS.end()) {
        whole_ = !whole_;
        // A first pick made before the switch would be meaningless afterwards, as whole mode needs
        // one click and the other mode starts with a new pair.
        drop_first();
        return ask();
    }
    // Tested ahead of parsing, so a number that is too large gets the range message rather than
    // the one about unreadable input.
    if (mode_ == modify::CornerMode::Fillet ? r_beyond_range(t0) : value_text::number_beyond_range(t0))
        return say(std::string(BEYOND_RANGE));
    if (mode_ == modify::CornerMode::Fillet) {
        const std::optional<double> r = r_number(t0);
        // Zero is accepted as a radius; only unreadable or negative text is refused, and
        // opts_.fillet then keeps its old value.
        if (!r || *r < 0) return say(std::string(MM_NUMBER_MSG));
        opts_.fillet = *r;
        return ask();
    }
    const auto ab = parse_chamfer(t0);
    if (!ab) return say(std::string(CHAMFER_NUMBER_MSG));
    opts_.chamfer = *ab;
    return ask();
}

void CornerTool::add_options(tool::OptionState& s) const {
    s["whole"] = whole_;
    s["mod_val"] = mode_ == modify::CornerMode::Fillet ? fmt3(opts_.fillet) : chamfer_text(opts_);
}

// Shows just the first object picked; the resulting corner is not computed until the second click.
tool::Preview CornerTool::preview(const tool::Context& cx) const {
    tool::Preview pv;
    show_first(pv, cx);
    return pv;
}

}  // namespace vm::modtools
