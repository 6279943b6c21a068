// The dialog driver (`vmprobe dialog`): one registered dialog (registry.h)
// opened non-modally and driven by the shared script core
// (tools/probe/ui/); its one place is `dialog` (docs/ARCHITECTURE.md, "The
// dialog driver").
#pragma once

#include <memory>
#include <optional>

#include <QPointer>

#include "tools/probe/dialog/registry.h"
#include "tools/probe/ui/session.h"

class QDialog;

namespace vm::probe::dialog {

class DialogSession : public ui::Session {
public:
    DialogSession(const DialogDef& def, const Args& args, Document& doc);
    ~DialogSession() override;

    QWidget* top() override;
    Json record(int n, const ui::Step* st) override;
    std::string default_place() const override { return "dialog"; }

    // Builds the dialog again on the same drawing and options.
    void reopen();

private:
    void open();

    const DialogDef& def_;
    // Made before the dialog and ended after it.
    std::unique_ptr<QWidget> host_;
    DialogContext ctx_;
    std::unique_ptr<QDialog> dialog_;
};

}  // namespace vm::probe::dialog
