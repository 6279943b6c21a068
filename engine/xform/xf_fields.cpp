// The distance and angle fields of move, copy and stretch as the tool
// drives them: Tab between them, a value handed over by the command line's
// Tab, the commit and the keys on the drawing (the rules of the fields
// themselves are xd_fields.h).
#include "engine/calculator.h"
#include "engine/draw/draw_text.h"
#include "engine/value_text.h"
#include "engine/xform/xf_tool.h"

namespace vm::xform {

namespace {

FieldAnswer only(tool::Answer a) { return {std::move(a), false, std::nullopt}; }

}  // namespace

bool XfTool::xd_on(const tool::Context& cx) const { return cx.dyn && is_vector(kind_) && stage_ == 1 && base_; }

FieldAnswer XfTool::field_opened(const tool::Context& cx, int idx) {
    xd_.idx = idx;
    xd_.fresh = true;  // before the value: the text left in the other field counts no more
    xd_.text = xd_value_text(xd_, *base_, cx.cursor, idx);
    return {say(xd_prompt(label_of(kind_), idx)), true, std::nullopt};
}

FieldAnswer XfTool::xd_tab(const tool::Context& cx, bool back) {
    if (!xd_on(cx)) return only(tool::Answer::ignored());
    if (xd_.idx >= 0) {
        if (auto refused = xd_store(xd_, *base_, cx.cursor, calc_)) return only(say(*refused));  // the field stays
        return field_opened(cx, xd_.idx == 0 ? 1 : 0);
    }
    return field_opened(cx, back ? 1 : 0);
}

FieldAnswer XfTool::xd_take_text(const tool::Context& cx, std::string_view text) {
    if (!xd_on(cx)) return only(tool::Answer::ignored());
    const std::string t = draw::strip(text);
    if (!t.empty() && (value_text::parse_num(t) || calc::is_expr(t))) {
        xd_.idx = 0;
        xd_.text = t;
        xd_.fresh = false;
        if (auto refused = xd_store(xd_, *base_, cx.cursor, calc_)) return only(say(*refused));
        return field_opened(cx, 1);
    }
    return xd_tab(cx);
}

tool::Answer XfTool::xd_enter(const tool::Context& cx) {
    if (auto refused = xd_store(xd_, *base_, cx.cursor, calc_)) return say(*refused);
    xd_.idx = -1;
    return point(cx, xd_point(xd_, base_, cx.cursor));
}

FieldAnswer XfTool::xd_key(const tool::Context& cx, const XdKeyIn& k) {
    if (!xd_on(cx)) return only(tool::Answer::ignored());
    const XdKeyOut out = xform::xd_key(xd_, k);
    switch (out.act) {
        case XdAct::None: return only(tool::Answer::ignored());
        case XdAct::Edited: return only(tool::Answer{});
        case XdAct::Opened: return only(say(xd_prompt(label_of(kind_), 0)));
        case XdAct::Enter: return only(xd_enter(cx));
        case XdAct::Back: return only(again(cx));
        case XdAct::Forward: return {tool::Answer{}, false, out.forward};
    }
    return only(tool::Answer::ignored());
}

}  // namespace vm::xform
