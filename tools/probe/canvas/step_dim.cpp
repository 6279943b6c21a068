// The canvas driver's steps of the dimension family:
//   leader MARK TEXT   answers a pending leader as the window's leader dialog
//                      does on OK: MARK arrow, dot, none or - (no mark given),
//                      TEXT the rest of the line ("\n" a line break; a quoted
//                      string stands for its contents)
//   leader-cancel      answers it as the dialog does on Cancel
//   dimdir none|0|90   the options bar's direction buttons (set_dim_direction)
#include "tools/probe/canvas/family_steps.h"

#include "gui/canvas/dim.h"
#include "tools/probe/ui/script.h"

namespace vm::probe {

namespace {

// TEXT: a quoted string as the shared reader takes it, else the rest of
// the line with "\n" standing for a line break.
std::string leader_text(const std::string& rest) {
    const std::string t = ui::text_arg(rest);
    if (const auto first = rest.find_first_not_of(" \t"); first != std::string::npos && rest[first] == '"') return t;
    std::string out;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i] == '\\' && i + 1 < t.size() && t[i + 1] == 'n') {
            out.push_back('\n');
            ++i;
        } else {
            out.push_back(t[i]);
        }
    }
    return out;
}

// The rest of a `leader` line after its MARK: the line as written, less
// the step's name, the mark and the blanks around them.
std::string after_mark(const std::string& line) {
    std::string_view rest = line;
    for (int word = 0; word < 2; ++word) {
        const auto from = rest.find_first_not_of(" \t");
        rest = from == std::string_view::npos ? std::string_view{} : rest.substr(from);
        const auto to = rest.find_first_of(" \t");
        rest = to == std::string_view::npos ? std::string_view{} : rest.substr(to);
    }
    return std::string(rest);
}

void check_mark(const Words& ws) {
    if (ws.empty()) throw UsageError("leader needs MARK (arrow, dot, none or -) and TEXT");
    const std::string& mark = ws[0];
    if (mark != "arrow" && mark != "dot" && mark != "none" && mark != "-")
        throw UsageError("leader needs MARK arrow, dot, none or -: " + mark);
}

VM_CANVAS_STEP(FamilyStep{"leader", "leader MARK TEXT", check_mark,
                          [](canvas::Canvas& c, const canvas_script::Step& st) {
                              const std::string& mark = st.words[0];
                              canvas::leader_finish(c, leader_text(after_mark(st.line)),
                                                    mark == "-" ? std::nullopt : std::optional<std::string>(mark));
                          }});

VM_CANVAS_STEP(FamilyStep{
    "leader-cancel", "leader-cancel",
    [](const Words& ws) {
        if (!ws.empty()) throw UsageError("leader-cancel takes nothing");
    },
    [](canvas::Canvas& c, const canvas_script::Step&) { canvas::leader_finish(c, std::nullopt, std::nullopt); }});

VM_CANVAS_STEP(FamilyStep{"dimdir", "dimdir none|0|90",
                          [](const Words& ws) {
                              if (ws.size() != 1 || (ws[0] != "none" && ws[0] != "0" && ws[0] != "90"))
                                  throw UsageError("dimdir needs none, 0 or 90");
                          },
                          [](canvas::Canvas& c, const canvas_script::Step& st) {
                              std::optional<double> a;
                              if (st.words[0] != "none") a = st.words[0] == "0" ? 0.0 : 90.0;
                              canvas::set_dim_direction(c, a);
                          }});

}  // namespace

}  // namespace vm::probe
