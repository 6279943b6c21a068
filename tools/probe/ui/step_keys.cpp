// `key KEY [MODS]` and `type TEXT`: keys pressed where the focus is (the
// control that has it, else the driven window), through its shortcuts.
#include <QString>

#include "tools/probe/ui/input.h"
#include "tools/probe/ui/session.h"
#include "tools/probe/ui/steps.h"

namespace vm::probe::ui {

namespace {

struct KeyArgs {
    std::string name;
    int code = 0;
    Qt::KeyboardModifiers mods;
};

VM_UI_STEP(StepDef{"key", BOTH, "key KEY [MODS]",
                   [](Step& st) {
                       if (st.words.empty()) throw UsageError("key needs a KEY");
                       KeyArgs k;
                       k.name = st.words[0];
                       const auto code = key_code(k.name);
                       if (!code) throw UsageError("unknown key: " + k.name);
                       k.code = *code;
                       for (std::size_t i = 1; i < st.words.size(); ++i) {
                           const auto m = mods_word(st.words[i]);
                           if (!m) throw UsageError("unknown modifier: " + st.words[i]);
                           k.mods |= *m;
                       }
                       st.data = k;
                   },
                   [](Session& s, const Step& st) {
                       const auto& k = std::any_cast<const KeyArgs&>(st.data);
                       input::key(input::focused(s.top()), k.code, QString::fromStdString(k.name), k.mods);
                   }});

VM_UI_STEP(StepDef{"type", BOTH, "type TEXT",
                   [](Step& st) {
                       st.data = text_arg(st.line.rest);
                       if (std::any_cast<const std::string&>(st.data).empty()) throw UsageError("type needs a TEXT");
                   },
                   [](Session& s, const Step& st) {
                       input::type(input::focused(s.top()),
                                   QString::fromStdString(std::any_cast<const std::string&>(st.data)));
                   }});

}  // namespace

}  // namespace vm::probe::ui
