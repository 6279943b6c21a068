// `vmprobe dialog feedback [--type T] [--endpoint URL] [--site-name NAME]
// [--support MAIL] [--context TEXT]`: the program's feedback dialog
// (gui/dialogs/feedback_dialog.h) opened on the type T (default `bug`),
// sending to URL (the tests' local server) with the site named NAME in the
// connection message, the support address MAIL, and TEXT as the program
// state. The log is the data folder's. Results: `message` (what would be
// sent now) and `sending` (a send is running).
#include "gui/dialogs/feedback_dialog.h"
#include "core/services/errlog.h"
#include "gui/halvern/site.h"
#include "tools/probe/dialog/registry.h"

namespace vm::probe::dialog {

namespace {

VM_PROBE_DIALOG(DialogDef{"feedback",
                          "[--type T] [--endpoint URL] [--site-name NAME] [--support MAIL] [--context TEXT]",
                          {"type", "endpoint", "site-name", "support", "context"},
                          [](DialogContext& c) -> std::unique_ptr<QDialog> {
                              halvern::Site s = halvern::site();
                              if (auto v = c.args.option("endpoint")) s.feedback_url = QString::fromStdString(*v);
                              if (auto v = c.args.option("site-name")) s.name = QString::fromStdString(*v);
                              if (auto v = c.args.option("support")) s.support = QString::fromStdString(*v);
                              halvern::set_site(s);
                              if (auto v = c.args.option("context")) errlog::set_context([text = *v] { return text; });
                              const QString type = QString::fromStdString(c.args.option("type").value_or("bug"));
                              return std::make_unique<dialogs::VellomarFeedbackDialog>(c.parent, type);
                          },
                          [](QDialog& d, const DialogContext&) -> Json {
                              const auto& f = static_cast<dialogs::VellomarFeedbackDialog&>(d);
                              return Json{{"message", f.message().toStdString()}, {"sending", f.sending()}};
                          }});

}  // namespace

}  // namespace vm::probe::dialog
