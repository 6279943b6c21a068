// The tool options bar driven on its own, as the window feeds it from the
// active canvas. The first of these steps detaches the window's glue from
// the bar for the rest of the run: what the bar sends is only recorded, so
// the canvas never answers with a state of its own.
//   optbar tool KEY [dir=ANGLE|none] [STATE-JSON]   set_tool (KEY `-` or "": no tool)
//   optbar sync [dir=ANGLE|none] [STATE-JSON]       sync
//   optbar providers JSON     the callbacks from {"layers": [...], "current": NAME,
//                             "color": ACI|null, "linetype": NAME|null}; a key left
//                             out leaves its callback out (used from the next rebuild)
//   optbar focus_first [CH]   adds `focus_first`: the bar's answer
// STATE-JSON is one object of the canvas's option keys: numbers, texts,
// true/false, null for "nothing".
#include <QStringList>

#include "core/geom/num.h"
#include "core/services/json_in.h"
#include "gui/bars/optbar/tool_options_bar.h"
#include "tools/probe/ui/session.h"
#include "tools/probe/window/session.h"

namespace vm::probe::window {

namespace {

using ui::Session;
using ui::Step;
using ui::StepDef;

constexpr const char* USAGE =
    "optbar tool KEY [dir=ANGLE|none] [STATE-JSON] | optbar sync [dir=ANGLE|none] [STATE-JSON] | "
    "optbar providers JSON | optbar focus_first [CH]";

struct Providers {
    std::optional<QStringList> layers;
    QString current;
    std::optional<colors::Color> color;
    std::optional<std::optional<std::string>> linetype;
};

struct OptbarStep {
    std::string sub;
    QString key;
    std::optional<double> dir;
    optbar::OptState state;
    Providers providers;
    QString ch;
};

Json object_arg(const std::string& text, const char* what) {
    const auto j = json_in::parse(text);
    if (!j || !j->is_object()) throw UsageError(std::string("optbar: ") + what + " must be one JSON object");
    return *j;
}

optbar::OptState state_of(const std::string& text) {
    optbar::OptState out;
    if (text.empty()) return out;
    const Json j = object_arg(text, "STATE-JSON");
    for (const auto& [k, v] : j.items()) {
        const QString key = QString::fromStdString(k);
        if (v.is_null())
            out.insert(key, QVariant());
        else if (v.is_boolean())
            out.insert(key, v.get<bool>());
        else if (v.is_number_integer())
            out.insert(key, qlonglong(v.get<std::int64_t>()));
        else if (v.is_number())
            out.insert(key, v.get<double>());
        else if (v.is_string())
            out.insert(key, QString::fromStdString(v.get<std::string>()));
        else
            throw UsageError("optbar: the state value of \"" + k + "\" must be a number, text, true/false or null");
    }
    return out;
}

// An optional "dir=..." word first; the rest is the state.
void dir_and_state(std::string rest, OptbarStep& o) {
    auto [w, after] = ui::take_word(rest);
    if (!w.quoted && w.text.starts_with("dir=")) {
        const std::string v = w.text.substr(4);
        if (v != "none") {
            o.dir = num::parse_finite(v);
            if (!o.dir) throw UsageError("optbar: dir= takes an angle or none, not \"" + v + "\"");
        }
        rest = after;
    }
    o.state = state_of(rest);
}

Providers providers_of(const std::string& text) {
    const Json j = object_arg(text, "providers");
    Providers p;
    auto bad = [](const char* what) { return UsageError(std::string("optbar providers: ") + what); };
    if (j.contains("layers")) {
        if (!j["layers"].is_array()) throw bad("\"layers\" must be a list of names");
        QStringList names;
        for (const Json& n : j["layers"]) {
            if (!n.is_string()) throw bad("\"layers\" must be a list of names");
            names << QString::fromStdString(n.get<std::string>());
        }
        p.layers = names;
        if (j.contains("current")) {
            if (!j["current"].is_string()) throw bad("\"current\" must be a layer name");
            p.current = QString::fromStdString(j["current"].get<std::string>());
        }
    }
    if (j.contains("color")) {
        const Json& c = j["color"];
        if (!c.is_null() && !c.is_number_integer()) throw bad("\"color\" must be a colour value or null");
        p.color = c.is_null() ? colors::Color() : colors::Color(c.get<std::int64_t>());
    }
    if (j.contains("linetype")) {
        const Json& l = j["linetype"];
        if (!l.is_null() && !l.is_string()) throw bad("\"linetype\" must be a linetype name or null");
        p.linetype = l.is_null() ? std::optional<std::string>() : std::optional<std::string>(l.get<std::string>());
    }
    return p;
}

OptbarStep read(const std::string& line_rest) {
    auto [sub, rest] = ui::take_word(line_rest);
    OptbarStep o;
    o.sub = sub.text;
    if (o.sub == "tool") {
        auto [key, after] = ui::take_word(rest);
        if (key.text.empty() && !key.quoted) throw UsageError("optbar tool needs a KEY (- for no tool)");
        o.key = key.text == "-" ? QString() : QString::fromStdString(key.text);
        dir_and_state(after, o);
    } else if (o.sub == "sync") {
        dir_and_state(rest, o);
    } else if (o.sub == "providers") {
        o.providers = providers_of(rest);
    } else if (o.sub == "focus_first") {
        o.ch = QString::fromStdString(ui::text_arg(rest));
    } else {
        throw UsageError(std::string("usage: ") + USAGE);
    }
    return o;
}

void play(Session& s, const OptbarStep& o) {
    optbar::ToolOptionsBar& bar = window_of(s).optbar();
    QObject::disconnect(&bar, nullptr, &window_of(s), nullptr);
    if (o.sub == "tool") {
        bar.set_tool(o.key, o.dir, o.state);
    } else if (o.sub == "sync") {
        bar.sync(o.dir, o.state);
    } else if (o.sub == "providers") {
        const Providers p = o.providers;
        bar.layers_provider = nullptr;
        bar.color_provider = nullptr;
        bar.linetype_provider = nullptr;
        if (p.layers) bar.layers_provider = [p] { return std::pair{*p.layers, p.current}; };
        if (p.color) bar.color_provider = [c = *p.color] { return c; };
        if (p.linetype) bar.linetype_provider = [lt = *p.linetype] { return lt; };
    } else {
        s.extra()["focus_first"] = bar.focus_first(o.ch);
    }
}

VM_UI_STEP(StepDef{"optbar",
                   ui::WINDOW,
                   USAGE,
                   [](Step& st) { st.data = read(st.line.rest); },
                   [](Session& s, const Step& st) { play(s, std::any_cast<const OptbarStep&>(st.data)); },
                   {},
                   true});

}  // namespace

}  // namespace vm::probe::window
