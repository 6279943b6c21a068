// `vmprobe dialog browser none SCRIPT --mode open|save|folder [--start P]
// [--exts .dxf,.pdf] [--filter-name T] [--title T] [--ok-text T]
// [--library DIR]`: the program's file browser (gui/dialogs/file_browser.h)
// with the recent-files list and the settings of the environment
// (OSTRV_DATA, XDG_CONFIG_HOME) and a thumbnail loader of its own. Its views
// are `places`, `tiles` and `list`. Calls: `["write", PATH]` when a save
// reaches the save hook (which writes nothing). Results: `selected_path`,
// `saved_path`, `cur_dir`, `source`, `entries` (name, folder, missing, in the
// visible view's order, with what the views show: `icon` "painted" or
// "picture", the tile's `tip`, the list row's five `columns`), `places`
// (text, kind, folder, highlighted; headings with kind null), `thumb_jobs`
// (thumbnail jobs started), `preview` (the previewed path and whether a
// picture is shown).
#include <QDialog>

#include "gui/dialogs/file_browser.h"
#include "gui/thumbs/thumb_loader.h"
#include "tools/probe/dialog/browser_results.h"
#include "tools/probe/dialog/registry.h"

namespace vm::probe::dialog {

namespace {

using dialogs::BrowserArgs;
using dialogs::FileBrowserDialog;

// The browser as the program makes it, with the save hook told to the calls.
class ProbeBrowser : public FileBrowserDialog {
public:
    ProbeBrowser(QWidget* parent, BrowserArgs args, std::function<void(Json)> call)
        : FileBrowserDialog(parent, std::move(args)), call_(std::move(call)) {}
    dialogs::WriteOutcome write(const QString& path, const backup::ExpectedTarget& expect) override {
        call_(Json::array({"write", path.toStdString()}));
        return FileBrowserDialog::write(path, expect);
    }

private:
    std::function<void(Json)> call_;
};

QString qs(const std::string& s) { return QString::fromStdString(s); }

Json opt_text_json(const std::optional<QString>& s) { return s ? Json(s->toStdString()) : Json(nullptr); }

std::unique_ptr<QDialog> make_browser(DialogContext& c) {
    BrowserArgs b;
    const std::string mode = c.args.option("mode").value_or("open");
    const auto m = from_key<dialogs::BrowserMode>(mode);
    if (!m) throw UsageError("--mode needs open, save or folder: " + mode);
    b.mode = *m;
    if (const auto s = c.args.option("start")) b.start = qs(*s);
    if (const auto s = c.args.option("exts")) b.exts = qs(*s).split(',', Qt::SkipEmptyParts);
    if (const auto s = c.args.option("filter-name")) b.filter_name = qs(*s);
    if (const auto s = c.args.option("title")) b.title = qs(*s);
    if (const auto s = c.args.option("ok-text")) b.ok_text = qs(*s);
    if (const auto s = c.args.option("library")) b.library_dir = qs(*s);
    return std::make_unique<ProbeBrowser>(c.parent, std::move(b), c.call);
}

}  // namespace

Json browser_results(const FileBrowserDialog& d) {
    Json entries = Json::array();
    for (const dialogs::BrowserEntry& e : d.shown_entries()) {
        Json j{{"name", e.name.toStdString()}, {"folder", e.folder}, {"missing", e.missing}};
        if (const auto shown = d.shown_item(e.path)) {
            j["icon"] = shown->picture ? "picture" : "painted";
            j["tip"] = shown->tip.toStdString();
            Json columns = Json::array();
            for (const QString& c : shown->columns) columns.push_back(c.toStdString());
            j["columns"] = std::move(columns);
        }
        entries.push_back(std::move(j));
    }
    Json places = Json::array();
    for (const FileBrowserDialog::Place& p : d.places())
        places.push_back(Json{{"text", p.text.toStdString()},
                              {"kind", p.heading ? Json(nullptr) : Json(p.kind.toStdString())},
                              {"folder", p.folder.toStdString()},
                              {"highlighted", p.highlighted}});
    Json j = Json::object();
    j["selected_path"] = opt_text_json(d.selected_path());
    j["saved_path"] = opt_text_json(d.saved_path());
    j["cur_dir"] = opt_text_json(d.cur_dir());
    j["source"] = std::string(to_key(d.source()));
    j["entries"] = std::move(entries);
    j["places"] = std::move(places);
    j["thumb_jobs"] = d.loader().jobs_started();
    j["preview"] = Json{{"path", opt_text_json(d.previewed_path())}, {"picture", d.preview_has_picture()}};
    return j;
}

namespace {

Json results_browser(QDialog& dialog, const DialogContext&) {
    return browser_results(static_cast<FileBrowserDialog&>(dialog));
}

VM_PROBE_DIALOG(DialogDef{"browser",
                          "--mode open|save|folder [--start P] [--exts .dxf,.pdf] [--filter-name T] [--title T] "
                          "[--ok-text T] [--library DIR]",
                          {"mode", "start", "exts", "filter-name", "title", "ok-text", "library"},
                          make_browser,
                          results_browser});

}  // namespace

}  // namespace vm::probe::dialog
