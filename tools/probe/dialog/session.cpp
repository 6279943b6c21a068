#include "tools/probe/dialog/session.h"

#include <QCoreApplication>
#include <QDialog>

#include "gui/theme.h"
#include "tools/probe/ui/steps.h"

namespace vm::probe::dialog {

namespace {

std::vector<DialogDef>& table() {
    static std::vector<DialogDef> t;
    return t;
}

Json result_json(const std::optional<int>& r) {
    if (!r) return nullptr;
    if (*r == QDialog::Accepted) return "accepted";
    if (*r == QDialog::Rejected) return "rejected";
    return *r;
}

}  // namespace

bool register_dialog(DialogDef d) {
    table().push_back(std::move(d));
    return true;
}

const std::vector<DialogDef>& dialogs() { return table(); }

DialogSession::DialogSession(const DialogDef& def, const Args& args, Document& doc)
    : ui::Session(ui::DIALOG), def_(def), host_(std::make_unique<QWidget>()), ctx_{args, doc, {}, std::nullopt} {
    host_->setObjectName("theme_host");
    host_->setStyleSheet(theme::window_style_sheet());
    ctx_.parent = host_.get();
    ctx_.call = [this](Json e) { event(std::move(e)); };
    open();
}

DialogSession::~DialogSession() { dialog_.reset(); }

QWidget* DialogSession::top() { return dialog_.get(); }

void DialogSession::open() {
    ctx_.result.reset();
    dialog_ = def_.make(ctx_);
    QObject::connect(dialog_.get(), &QDialog::finished, dialog_.get(), [this](int r) { ctx_.result = r; });
    dialog_->setModal(false);
    dialog_->show();
    dialog_->activateWindow();
    QCoreApplication::processEvents();
}

void DialogSession::reopen() {
    dialog_.reset();
    open();
}

Json DialogSession::record(int n, const ui::Step* st) {
    Json j = Json::object();
    j["step"] = n;
    j["line"] = st ? Json(st->line.text) : Json(nullptr);
    j["open"] = dialog_->isVisible();
    j["result"] = result_json(ctx_.result);
    j["title"] = dialog_->windowTitle().toStdString();
    j["boxes"] = take_boxes();
    take_shown();
    j["calls"] = take_events();
    j["results"] = def_.results ? def_.results(*dialog_, ctx_) : Json(nullptr);
    Json extra = take_extra();
    for (auto& [k, v] : extra.items()) j[k] = v;
    return j;
}

namespace {

VM_UI_STEP(ui::StepDef{"reopen", ui::DIALOG, "reopen", ui::no_words,
                       [](ui::Session& s, const ui::Step&) { static_cast<DialogSession&>(s).reopen(); }});

}  // namespace

}  // namespace vm::probe::dialog
