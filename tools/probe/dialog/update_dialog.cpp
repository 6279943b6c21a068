// `vmprobe dialog update none SCRIPT --url URL [--hosts H,...] [--site URL]
// [--app-version V]`: the update checker (gui/halvern/update.h) with its
// status-bar button in a small window, reading the version file at URL,
// with the download hosts H and the site URL (the product page's base),
// comparing against V instead of the program's version (its texts keep
// the program's). Its settings are the `halvern`/`VELLOMAR` store of the
// environment; its log the data folder's. The update dialog and every
// result box come through the box module (`answer "⬇  Pobierz"`).
//
// Steps: `check [manual]` starts a check, `start MS` the delayed automatic
// one, `settle [MS]` waits (at most MS, default 15000) until no request runs
// and its outcome is handled. Results: `info` (the last newer version
// found), `busy`, and the button's `visible`, `text`, `tooltip`.
#include <QDialog>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QVBoxLayout>

#include "core/geom/num.h"
#include "core/services/app_config.h"
#include "core/services/errlog.h"
#include "gui/halvern/net.h"
#include "gui/halvern/site.h"
#include "gui/halvern/update.h"
#include "tools/probe/dialog/registry.h"
#include "tools/probe/ui/session.h"

namespace vm::probe::dialog {

namespace {

QString to_qs(const std::string& s) { return QString::fromStdString(s); }

class UpdateHost : public QDialog {
public:
    UpdateHost(const Args& args, QWidget* parent)
        : QDialog(parent), settings_("halvern", to_qs(app_config::app_code())) {
        setWindowTitle(to_qs(app_config::app_name()));
        auto* lay = new QVBoxLayout(this);
        lay->addStretch();
        auto* bar = new QStatusBar;
        lay->addWidget(bar);
        const auto url = args.option("url");
        if (!url) throw UsageError("update needs --url URL");
        checker_ = new halvern::UpdateChecker(this, to_qs(app_config::app_code()), to_qs(app_config::app_name()),
                                              to_qs(app_config::app_version()), &settings_, to_qs(*url),
                                              [](const QString& line) { errlog::log_write(line.toStdString()); });
        if (auto v = args.option("app-version")) checker_->set_compared_version(to_qs(*v));
        checker_->attach_status_bar(bar);
        resize(420, 120);
    }
    halvern::UpdateChecker& checker() const { return *checker_; }

private:
    QSettings settings_;
    halvern::UpdateChecker* checker_ = nullptr;
};

halvern::UpdateChecker& checker_of(ui::Session& s, const ui::Step& st) {
    auto* c = s.top() ? s.top()->findChild<halvern::UpdateChecker*>() : nullptr;
    if (!c) s.missing(st, "the update checker (dialog update)");
    return *c;
}

VM_PROBE_DIALOG(DialogDef{
    "update",
    "--url URL [--hosts H,...] [--site URL] [--app-version V]   (steps: check [manual], start MS, settle [MS])",
    {"url", "hosts", "site", "app-version"},
    [](DialogContext& c) -> std::unique_ptr<QDialog> {
        halvern::Site s = halvern::site();
        if (auto v = c.args.option("hosts")) s.hosts = to_qs(*v).split(',', Qt::SkipEmptyParts);
        if (auto v = c.args.option("site")) s.base = to_qs(*v);
        halvern::set_site(s);
        return std::make_unique<UpdateHost>(c.args, c.parent);
    },
    [](QDialog& d, const DialogContext&) -> Json {
        const halvern::UpdateChecker& u = static_cast<UpdateHost&>(d).checker();
        Json info = nullptr;
        if (const auto& i = u.last()) {
            Json changes = Json::array();
            for (const QString& t : i->changes) changes.push_back(t.toStdString());
            info = Json{{"version", i->version.toStdString()},
                        {"date", i->date.toStdString()},
                        {"url", i->url.toStdString()},
                        {"changes", changes},
                        {"newer", i->newer}};
        }
        const QPushButton* b = u.button();
        return Json{{"info", info},
                    {"busy", u.busy()},
                    {"visible", b && !b->isHidden()},
                    {"text", b ? b->text().toStdString() : ""},
                    {"tooltip", b ? b->toolTip().toStdString() : ""}};
    }});

VM_UI_STEP(ui::StepDef{"check", ui::DIALOG, "check [manual]",
                       [](ui::Step& st) {
                           ui::word_count(st, 0, 1);
                           if (!st.words.empty() && st.words[0] != "manual")
                               throw UsageError("check takes only the word manual");
                       },
                       [](ui::Session& s, const ui::Step& st) { checker_of(s, st).check(!st.words.empty()); }});

VM_UI_STEP(ui::StepDef{
    "start", ui::DIALOG, "start MS",
    [](ui::Step& st) {
        ui::word_count(st, 1, 1);
        ui::int_word(st.words[0], "MS", 0, 600000);
    },
    [](ui::Session& s, const ui::Step& st) { checker_of(s, st).start(ui::int_word(st.words[0], "MS", 0, 600000)); }});

constexpr int SETTLE_MS = 15000;

VM_UI_STEP(ui::StepDef{"settle", ui::DIALOG, "settle [MS]",
                       [](ui::Step& st) {
                           ui::word_count(st, 0, 1);
                           if (!st.words.empty()) ui::int_word(st.words[0], "MS", 0, 600000);
                       },
                       [](ui::Session& s, const ui::Step& st) {
                           const int limit = st.words.empty() ? SETTLE_MS : ui::int_word(st.words[0], "MS", 0, 600000);
                           QElapsedTimer clock;
                           clock.start();
                           while (halvern::net::running_jobs() > 0 && clock.elapsed() < limit) ui::Session::pump(10);
                           if (halvern::net::running_jobs() > 0)
                               s.missing(st, "the check is still running after " + num::int_text(limit) + " ms");
                           // The outcome's queued delivery, and what it shows.
                           ui::Session::pump(0);
                       }});

}  // namespace

}  // namespace vm::probe::dialog
