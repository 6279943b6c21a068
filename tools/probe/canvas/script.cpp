#include "tools/probe/canvas/script.h"

#include <cmath>

#include "core/geom/num.h"
#include "tools/probe/canvas/family_steps.h"
#include "tools/probe/probe.h"
#include "tools/probe/ui/script.h"

namespace vm::probe::canvas_script {

namespace {

std::vector<std::string> words(const std::string& s) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : s) {
        if (c == ' ' || c == '\t') {
            if (!cur.empty()) out.push_back(cur);
            cur.clear();
        } else {
            cur.push_back(c);
        }
    }
    if (!cur.empty()) out.push_back(cur);
    return out;
}

double number(const std::string& s, const std::string& what) {
    const auto v = num::parse_finite(s);
    if (!v) throw UsageError("not a number for " + what + ": " + s);
    return *v;
}

std::optional<Where> point(const std::string& w) {
    std::string s = w;
    bool px = false;
    if (s.starts_with("px:")) {
        px = true;
        s = s.substr(3);
    }
    const auto comma = s.find(',');
    if (comma == std::string::npos) return std::nullopt;
    const auto x = num::parse_finite(s.substr(0, comma));
    const auto y = num::parse_finite(s.substr(comma + 1));
    if (!x || !y) return std::nullopt;
    return Where{{*x, *y}, px};
}

// Modifiers and a button among the words after the points.
void extras(Step& st, const std::vector<std::string>& ws, std::size_t from) {
    for (std::size_t i = from; i < ws.size(); ++i) {
        const std::string& w = ws[i];
        if (w == "+shift") st.mods.shift = true;
        else if (w == "+ctrl") st.mods.ctrl = true;
        else if (w == "+alt") st.mods.alt = true;
        else if (w == "left") st.button = Button::Left;
        else if (w == "right") st.button = Button::Right;
        else if (w == "middle") st.button = Button::Middle;
        else throw UsageError("unknown word: " + w);
    }
}

// A named key, or one character (one UTF-8 code point).
bool known_key(const std::string& k) {
    for (const char* name : KEY_NAMES)
        if (k == name) return true;
    if (k.empty()) return false;
    const auto lead = static_cast<unsigned char>(k[0]);
    const std::size_t len = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    return len == k.size();
}

// The steps of the drawing, clipboard and insert families.
bool parse_family_step(Step& st, const std::string& verb, const std::string& rest, const std::vector<std::string>& ws) {
    using K = Step::Kind;
    if (verb == "layer") {
        st.kind = K::Layer;
        if (ws.empty()) throw UsageError("layer needs a name");
        st.text = rest;
        while (!st.text.empty() && (st.text.back() == ' ' || st.text.back() == '\t')) st.text.pop_back();
        return true;
    }
    if (verb == "clip") {
        st.kind = K::Clip;
        bool known = false;
        for (const char* a : CLIP_ACTIONS) known = known || (ws.size() == 1 && ws[0] == a);
        if (!known) throw UsageError("clip needs copy, cut, paste, orig or base");
        st.text = ws[0];
        return true;
    }
    if (verb == "insert") {
        st.kind = K::Insert;
        if (ws.empty()) throw UsageError("insert needs a clipboard JSON file");
        st.text = ws[0];
        for (std::size_t i = 1; i < ws.size(); ++i) st.name += (i > 1 ? " " : "") + ws[i];
        return true;
    }
    return false;
}

Step parse_line(const std::string& line) {
    Step st;
    st.line = line;
    const auto sp = line.find_first_of(" \t");
    const std::string verb = line.substr(0, sp);
    const std::string rest = sp == std::string::npos ? "" : line.substr(sp + 1);
    const std::vector<std::string> ws = words(rest);
    using K = Step::Kind;
    auto points = [&](std::size_t n) {
        if (ws.size() < n) throw UsageError(verb + " needs " + num::int_text(n) + " point(s)");
        for (std::size_t i = 0; i < n; ++i) {
            const auto p = point(ws[i]);
            if (!p) throw UsageError("not a point: " + ws[i]);
            st.points.push_back(*p);
        }
        extras(st, ws, n);
    };
    if (verb == "cmd") {
        st.kind = K::Cmd;
        st.text = rest;  // as typed: the canvas trims it
    } else if (verb == "run") {
        st.kind = K::Run;
        if (ws.size() != 1) throw UsageError("run needs one command id");
        st.text = ws[0];
    } else if (verb == "click" || verb == "dclick" || verb == "press" || verb == "release" || verb == "move") {
        st.kind = verb == "click" ? K::Click : verb == "dclick" ? K::DoubleClick : verb == "press" ? K::Press
                  : verb == "release" ? K::Release : K::Move;
        points(1);
    } else if (verb == "drag") {
        st.kind = K::Drag;
        points(2);
    } else if (verb == "wheel") {
        st.kind = K::Wheel;
        if (ws.empty()) throw UsageError("wheel needs a number of notches");
        st.number = number(ws[0], "wheel");
        if (std::abs(st.number) > 1000) throw UsageError("wheel takes at most 1000 notches");
        if (ws.size() > 1) {
            const auto p = point(ws[1]);
            if (!p) throw UsageError("not a point: " + ws[1]);
            st.points.push_back(*p);
            extras(st, ws, 2);
        }
    } else if (verb == "key") {
        st.kind = K::Key;
        if (ws.empty()) throw UsageError("key needs a key name");
        st.text = ws[0];
        if (!known_key(st.text)) throw UsageError("unknown key: " + st.text);
        extras(st, ws, 1);
    } else if (verb == "wait") {
        st.kind = K::Wait;
        if (ws.size() != 1) throw UsageError("wait needs milliseconds");
        st.number = number(ws[0], "wait");
        if (st.number < 0) throw UsageError("wait needs milliseconds >= 0");
    } else if (verb == "size") {
        st.kind = K::Size;
        if (ws.size() != 2) throw UsageError("size needs W H");
        st.w = static_cast<int>(number(ws[0], "size"));
        st.h = static_cast<int>(number(ws[1], "size"));
        if (st.w < 1 || st.h < 1 || st.w > 20000 || st.h > 20000) throw UsageError("size out of range");
    } else if (verb == "select") {
        st.kind = K::Select;
        for (const std::string& w : ws) {
            const auto v = num::parse_int(w);
            if (!v) throw UsageError("not an id: " + w);
            st.ids.push_back(static_cast<int>(*v));
        }
    } else if (verb == "doc") {
        st.kind = K::Doc;
    } else if (verb == "png") {
        st.kind = K::Png;
        if (ws.size() != 1) throw UsageError("png needs a file name");
        st.text = ws[0];
    } else if (verb == "where") {
        st.kind = K::Where;
        points(1);
    } else if (const FamilyStep* f = family_step(verb)) {
        st.kind = K::Family;
        st.text = verb;
        st.words = ws;
        f->check(ws);
    } else if (!parse_family_step(st, verb, rest, ws)) {
        throw UsageError("unknown step: " + verb);
    }
    return st;
}

}  // namespace

Step parse_step(const std::string& line) { return parse_line(line); }

std::vector<Step> parse(const std::string& text) {
    std::vector<Step> steps;
    for (const ui::Line& l : ui::lines(text)) {
        try {
            steps.push_back(parse_line(l.text));
        } catch (const UsageError& e) {
            throw UsageError("script line " + num::int_text(l.number) + ": " + e.what());
        }
    }
    return steps;
}

}  // namespace vm::probe::canvas_script
