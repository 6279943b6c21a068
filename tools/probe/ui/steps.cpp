#include "tools/probe/ui/steps.h"

#include "core/geom/num.h"
#include "tools/probe/probe.h"

namespace vm::probe::ui {

namespace {

std::vector<StepDef>& table() {
    static std::vector<StepDef> t;
    return t;
}

const StepDef* find(const std::string& name, unsigned driver) {
    for (const StepDef& d : table())
        if (d.name == name && (d.drivers & driver)) return &d;
    return nullptr;
}

struct NamedKey {
    const char* name;
    int key;
};
// The canvas driver's key names first, then the ones only controls need.
constexpr NamedKey STEP_KEYS[] = {
    {"Esc", Qt::Key_Escape},    {"Enter", Qt::Key_Return},    {"Space", Qt::Key_Space},
    {"Home", Qt::Key_Home},     {"Delete", Qt::Key_Delete},   {"Up", Qt::Key_Up},
    {"Down", Qt::Key_Down},     {"Left", Qt::Key_Left},       {"Right", Qt::Key_Right},
    {"Tab", Qt::Key_Tab},       {"Backtab", Qt::Key_Backtab}, {"Backspace", Qt::Key_Backspace},
    {"F1", Qt::Key_F1},         {"F2", Qt::Key_F2},           {"F3", Qt::Key_F3},
    {"F4", Qt::Key_F4},         {"F5", Qt::Key_F5},           {"F6", Qt::Key_F6},
    {"F7", Qt::Key_F7},         {"F8", Qt::Key_F8},           {"F9", Qt::Key_F9},
    {"F10", Qt::Key_F10},       {"F11", Qt::Key_F11},         {"F12", Qt::Key_F12},
    {"End", Qt::Key_End},       {"PgUp", Qt::Key_PageUp},     {"PgDown", Qt::Key_PageDown},
    {"Insert", Qt::Key_Insert},
};

}  // namespace

bool register_step(StepDef def) {
    table().push_back(std::move(def));
    return true;
}

const std::vector<StepDef>& steps() { return table(); }

std::vector<Step> parse(const std::string& script, unsigned driver) {
    std::vector<Step> out;
    for (Line& l : lines(script)) {
        Step st;
        try {
            st.def = find(l.verb, driver);
            if (st.def) {
                if (!st.def->raw) st.words = words(l.rest);
            } else {
                st.def = find("", driver);
                if (!st.def) throw UsageError("unknown step: " + l.verb);
            }
            st.line = std::move(l);
            st.def->read(st);
        } catch (const UsageError& e) {
            throw UsageError("script line " + num::int_text(st.line.number ? st.line.number : l.number) + ": " +
                             e.what());
        }
        out.push_back(std::move(st));
    }
    return out;
}

void no_words(const Step& st) {
    if (!st.words.empty()) throw UsageError(st.line.verb + " takes nothing after it");
}

void word_count(const Step& st, std::size_t lo, std::size_t hi) {
    if (st.words.size() < lo || st.words.size() > hi) throw UsageError("usage: " + st.def->usage);
}

int int_word(const std::string& w, const char* what, int lo, int hi) {
    const auto v = num::parse_int(w);
    if (!v || *v < lo || *v > hi) throw UsageError(std::string("bad ") + what + ": " + w);
    return static_cast<int>(*v);
}

std::optional<Qt::KeyboardModifiers> mods_word(const std::string& w) {
    if (w == "+shift") return Qt::ShiftModifier;
    if (w == "+ctrl") return Qt::ControlModifier;
    if (w == "+alt") return Qt::AltModifier;
    if (w == "+meta") return Qt::MetaModifier;
    return std::nullopt;
}

std::optional<int> key_code(const std::string& name) {
    for (const NamedKey& k : STEP_KEYS)
        if (name == k.name) return k.key;
    if (name.empty()) return std::nullopt;
    const auto lead = static_cast<unsigned char>(name[0]);
    const std::size_t len = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (len != name.size()) return std::nullopt;
    return 0;  // one character: its code comes from its text
}

}  // namespace vm::probe::ui
