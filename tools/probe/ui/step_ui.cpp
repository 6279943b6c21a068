// `ui ACTION TARGET [ARG]`: a user's action on a control of a place.
//   click [right]  dclick  hover  leave  focus
//   type TEXT      (key events at the control's cursor)
//   set TEXT       (select all, type, "" empties; a one-line field commits as the focus leaves)
//   key KEY [MODS] (the control takes the focus, then the key)
//   choose ENTRY   (a combo entry, list or tree row, tab or menu entry; "#N" from 1)
//   check on|off   (clicked when it is not so already)
//   item ROW|- [double|right]  (a row of a view by its text, "-" its empty space)
#include <QString>

#include "tools/probe/ui/input.h"
#include "tools/probe/ui/session.h"
#include "tools/probe/ui/steps.h"

namespace vm::probe::ui {

namespace {

enum class Arg { None, Button, Text, Key, Entry, OnOff, Item };

struct Action {
    const char* name;
    Arg arg;
};
constexpr Action ACTIONS[] = {
    {"click", Arg::Button}, {"dclick", Arg::None}, {"hover", Arg::None}, {"leave", Arg::None},
    {"focus", Arg::None},   {"type", Arg::Text},   {"set", Arg::Text},   {"key", Arg::Key},
    {"choose", Arg::Entry}, {"check", Arg::OnOff}, {"item", Arg::Item},
};

struct UiArgs {
    std::string action;
    std::string target;
    std::string text;  // TEXT, ENTRY, the key's name, the row
    bool right = false, on = false, dash = false;
    input::How how = input::How::Click;
    Qt::KeyboardModifiers mods;
    int code = 0;
};

void read(Step& st) {
    auto [action, after_action] = take_word(st.line.rest);
    const Action* a = nullptr;
    for (const Action& x : ACTIONS)
        if (action.text == x.name) a = &x;
    if (!a) throw UsageError("unknown ui action: " + action.text);
    auto [target, rest] = take_word(after_action);
    if (target.text.empty()) throw UsageError("ui " + action.text + " needs a TARGET");
    UiArgs u;
    u.action = action.text;
    u.target = target.text;
    const std::vector<std::string> ws = words(rest);
    switch (a->arg) {
        case Arg::None:
            if (!ws.empty()) throw UsageError("ui " + u.action + " takes only a TARGET");
            break;
        case Arg::Button:
            if (ws.size() > 1 || (ws.size() == 1 && ws[0] != "right"))
                throw UsageError("ui click takes only \"right\"");
            u.right = ws.size() == 1;
            break;
        case Arg::Text: u.text = text_arg(rest); break;
        case Arg::Entry:
            u.text = text_arg(rest);
            if (u.text.empty()) throw UsageError("ui choose needs an ENTRY");
            break;
        case Arg::Key: {
            if (ws.empty()) throw UsageError("ui key needs a KEY");
            const auto code = key_code(ws[0]);
            if (!code) throw UsageError("unknown key: " + ws[0]);
            u.text = ws[0];
            u.code = *code;
            for (std::size_t i = 1; i < ws.size(); ++i) {
                const auto m = mods_word(ws[i]);
                if (!m) throw UsageError("unknown modifier: " + ws[i]);
                u.mods |= *m;
            }
            break;
        }
        case Arg::OnOff:
            if (ws.size() != 1 || (ws[0] != "on" && ws[0] != "off")) throw UsageError("ui check needs on or off");
            u.on = ws[0] == "on";
            break;
        case Arg::Item: {
            if (ws.empty() || ws.size() > 2) throw UsageError("ui item needs ROW|- [double|right]");
            auto [row, more] = take_word(rest);
            u.text = row.text;
            u.dash = !row.quoted && row.text == "-";
            if (ws.size() == 2) {
                if (ws[1] == "double")
                    u.how = input::How::Double;
                else if (ws[1] == "right")
                    u.how = input::How::Right;
                else
                    throw UsageError("ui item takes double or right after the row");
            }
            break;
        }
    }
    st.data = u;
}

void play(Session& s, const Step& st) {
    const auto& u = std::any_cast<const UiArgs&>(st.data);
    const Target t = s.target(u.target, st);
    const QString text = QString::fromStdString(u.text);
    if (u.action == "click")
        input::click(t, u.right ? Qt::RightButton : Qt::LeftButton);
    else if (u.action == "dclick")
        input::dclick(t);
    else if (u.action == "hover")
        input::hover(t);
    else if (u.action == "leave")
        input::leave(t);
    else if (u.action == "focus")
        input::focus(t);
    else if (u.action == "type") {
        input::focus(t);
        input::type(t.widget, text);
    } else if (u.action == "set")
        input::set(t, text);
    else if (u.action == "key") {
        input::focus(t);
        input::key(t.widget, u.code, text, u.mods);
    } else if (u.action == "choose") {
        if (!input::choose(t, u.text)) s.missing(st, "no entry \"" + u.text + "\" in " + u.target);
    } else if (u.action == "check")
        input::check(t, u.on);
    else if (u.action == "item") {
        if (!input::item(t, u.dash ? std::nullopt : std::optional<std::string>(u.text), u.how))
            s.missing(st, u.dash ? "no empty space in " + u.target : "no row \"" + u.text + "\" in " + u.target);
    }
}

VM_UI_STEP(StepDef{"ui", BOTH, "ui ACTION TARGET [ARG]", read, play});

}  // namespace

}  // namespace vm::probe::ui
