// `vmprobe dialog leader [--text T] [--mark KEY] [--edit]`: the leader's text
// and end mark (gui/dialogs/leader_dialog.h), opened with the text T ("\n"
// a line feed), the mark KEY (any key; an unknown one chooses the arrow) and
// the editing title with --edit. Results: `text`, `mark` (the key).
#include <QString>

#include "core/model/keys.h"
#include "gui/dialogs/leader_dialog.h"
#include "tools/probe/dialog/registry.h"

namespace vm::probe::dialog {

namespace {

VM_PROBE_DIALOG(DialogDef{"leader",
                          "[--text T] [--mark KEY] [--edit]",
                          {"text", "mark"},
                          [](DialogContext& c) -> std::unique_ptr<QDialog> {
                              QString text = QString::fromStdString(c.args.option("text").value_or(""));
                              text.replace("\\n", "\n");
                              const std::string mark = c.args.option("mark").value_or("arrow");
                              return std::make_unique<dialogs::LeaderDialog>(c.parent, text, mark, c.args.flag("edit"));
                          },
                          [](QDialog& d, const DialogContext&) -> Json {
                              const auto& l = static_cast<dialogs::LeaderDialog&>(d);
                              return Json{{"text", l.text().toStdString()}, {"mark", std::string(to_key(l.mark()))}};
                          }});

}  // namespace

}  // namespace vm::probe::dialog
