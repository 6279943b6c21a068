// `vmprobe dialog text [--laser] [--edit ID] [--default-height H]`: the text
// and laser-text dialog (gui/dialogs/text_dialog.h) for a new text (a laser
// text with --laser; H the caller's height of a new plain text) or for the
// text entity ID of the drawing. It reads and, once accepted, writes the
// remembered values of the environment's settings store. Results: `values`
// (the entered values under the entities' state keys, null while a number
// is invalid) and `entity` (the new text's state, likewise).
#include <utility>

#include "core/geom/num.h"
#include "core/model/document.h"
#include "gui/dialogs/text_dialog.h"
#include "tools/probe/dialog/registry.h"

namespace vm::probe::dialog {

namespace {

VM_PROBE_DIALOG(DialogDef{"text",
                          "[--laser] [--edit ID] [--default-height H]",
                          {"edit", "default-height"},
                          [](DialogContext& c) -> std::unique_ptr<QDialog> {
                              const Text* ent = nullptr;
                              if (const auto id = c.args.option("edit")) {
                                  const auto n = num::parse_int(*id);
                                  const Entity* e = n ? std::as_const(c.doc).entities.get(int(*n)) : nullptr;
                                  if (!e || (e->kind() != Kind::Text && e->kind() != Kind::LaserText))
                                      throw UsageError("--edit needs the id of a text of the drawing");
                                  ent = static_cast<const Text*>(e);
                              }
                              const double height = c.args.number_option("default-height", 5.0);
                              return std::make_unique<dialogs::TextDialog>(c.parent, c.args.flag("laser"), ent, height);
                          },
                          [](QDialog& d, const DialogContext&) -> Json {
                              const auto& t = static_cast<dialogs::TextDialog&>(d);
                              const auto values = t.values();
                              const auto ent = t.entity();
                              return Json{{"values", values ? values->json() : Json(nullptr)},
                                          {"entity", ent ? ent->state_json() : Json(nullptr)}};
                          }});

}  // namespace

}  // namespace vm::probe::dialog
