// `vmprobe dialog error [--message T] [--more N]`: the dialog that tells the
// user about an uncaught error (gui/error_dialog.h), for an error with the
// message T, N more errors of new kinds counted while it was open. Its copy
// button puts the description on the clipboard and its log button hands the
// log's folder to the desktop (both in `calls`). Results: `more`.
#include <stdexcept>

#include "core/services/throw_trace.h"
#include "gui/error_dialog.h"
#include "tools/probe/dialog/registry.h"

namespace vm::probe::dialog {

namespace {

VM_PROBE_DIALOG(DialogDef{"error",
                          "[--message T] [--more N]",
                          {"message", "more"},
                          [](DialogContext& c) -> std::unique_ptr<QDialog> {
                              const std::string message = c.args.option("message").value_or("błąd próbny");
                              const double more = c.args.number_option("more", 0);
                              if (more < 0 || more > 1000000) throw UsageError("--more needs a count");
                              auto d = std::make_unique<ErrorDialog>(
                                  std::make_exception_ptr(std::runtime_error(message)), throw_trace::Trace{}, c.parent);
                              if (more > 0) d->add_more(static_cast<int>(more));
                              return d;
                          },
                          [](QDialog& d, const DialogContext&) -> Json {
                              return Json{{"more", static_cast<ErrorDialog&>(d).more()}};
                          }});

}  // namespace

}  // namespace vm::probe::dialog
