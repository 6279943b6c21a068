// The dialog flows the canvas asks the window for: a new text or laser text
// placed with the insert command, editing a text, a dimension's value or a
// leader's text (one undo step each, none when nothing changed), the text
// of a leader being drawn, and the dimension-style dialog. Each acts on the
// tab it asked about, whatever tab is in front once the dialog closes, and
// on none when that tab has been closed meanwhile.
#include <QPointer>
#include <QStatusBar>
#include <QUndoStack>

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/geom/num.h"
#include "core/model/dimension.h"
#include "core/model/sheets.h"
#include "engine/commands/dimstyle_cmd.h"
#include "engine/commands/settings_scope.h"
#include "engine/commands/state_cmds.h"
#include "engine/qt/undo_adapter.h"
#include "gui/canvas/canvas.h"
#include "gui/canvas/clipboard.h"
#include "gui/canvas/dim.h"
#include "gui/dialogs/dimstyle_dialog.h"
#include "gui/dialogs/leader_dialog.h"
#include "gui/dialogs/text_dialog.h"
#include "gui/mainwindow/main_window.h"
#include "gui/widgets/boxes.h"

namespace vm {

namespace {

// How long the value and leader messages stay in the status bar.
constexpr int MESSAGE_MS = 6000;

QString commas(std::string s) {
    std::replace(s.begin(), s.end(), '.', ',');
    return QString::fromStdString(s);
}

bool is_text(const Entity* e) { return e && (e->kind() == Kind::Text || e->kind() == Kind::LaserText); }

Dimension* as_dimension(Entity* e) { return e && e->kind() == Kind::Dimension ? static_cast<Dimension*>(e) : nullptr; }

// The label of the dimension-value input.
QString value_label(const Dimension& d, bool drive) {
    QString s = "Wartość zmierzona: " + QString::fromStdString(d.value_text()) + "\n";
    if (drive && d.kind != DimKind::Angular)
        s += "Liczba → geometria dopasuje się do wymiaru (otwór przesunie się, kontur rozciągnie).\n"
             "„=20” → tylko tekst, bez zmiany geometrii.\n";
    else
        s += "Liczba = tylko tekst wymiaru.\n";
    return s + "<> = wartość zmierzona (np. „2× <>”, „<> H7”). Puste pole przywraca wartość zmierzoną.";
}

// What the value field starts with: the dimension's own text, or the
// measured value without its sign.
QString value_start(const Dimension& d) {
    if (d.text != "<>") return QString::fromStdString(d.text);
    QString v = QString::fromStdString(d.value_text());
    if (v.startsWith("Ø") || v.startsWith("R")) v = v.mid(1);
    if (v.endsWith("°")) v.chop(1);
    return v;
}

}  // namespace

void MainWindow::open_dimstyle() {
    if (!tab_) return;
    const QPointer<DocTab> t = tab_;
    Document& d = t->doc();
    delete dimstyle_dlg_;
    dimstyle_dlg_ = new dialogs::DimStyleDialog(d, settings_, t->canvas()->look.dark_bg, this);
    if (dimstyle_dlg_->exec() != QDialog::Accepted || tab_index(t) < 0) return;
    const dimstyle::Json style = dimstyle_dlg_->style().to_dict();
    const bool flag = dimstyle_dlg_->is_auto();
    const double k = dimstyle_dlg_->scale_k();
    if (d.dim_style && style == d.dim_style->to_dict() && flag == d.dimscale_auto && std::fabs(k - d.dimscale) < 1e-9)
        return;
    qt_undo::push(*t->undo(), std::make_unique<DimStyleCmd>(d, style, k, flag));
    sync_scale_combo();
    update_props();
    int n = 0;
    for (const EntityPtr& e : d.entities)
        if (const auto* dim = as_dimension(e.get()); dim && !dim->is_leader()) ++n;
    const double text_h = d.dim_style->text_h * d.dimscale;
    show_prompt("Styl wymiarowania zmieniony (" + QString::number(n) + " wym.) — skala " +
                commas(sheets::scale_label(1.0 / d.dimscale)) + (d.dimscale_auto ? " (automatycznie)" : "") +
                ", tekst " + commas(num::shortest(text_h)) + " mm na rysunku.");
}

void MainWindow::text_dialog(bool laser) {
    if (!tab_) return;
    const QPointer<DocTab> t = tab_;
    QPointer<canvas::Canvas> c = t->canvas();
    if (!c->idle()) c->cancel(true);
    Document& d = t->doc();
    // The scale picked for the text's height goes with the text's undo.
    auto scope = std::make_shared<SettingsScope>(d);
    if (d.auto_dimscale()) d.notify();
    // What the user changes while writing and placing the text is theirs.
    scope->pause();
    sync_scale_combo();
    const double h = std::max(1.0, std::round(d.dim_style->text_h * d.dimscale * 10.0) / 10.0);
    dialogs::TextDialog dlg(this, laser, nullptr, h);
    const bool ok = dlg.exec() == QDialog::Accepted;
    if (tab_index(t) < 0 || !c) return;  // the tab went while the dialog was open
    if (!ok) {
        if (t == tab_) c->setFocus();
        return;
    }
    const std::shared_ptr<Text> ent = dlg.entity();
    if (!ent) return;
    // Placed with the pointer on the drawing it was written for.
    if (t != tab_) doc_bar_->setCurrentIndex(tab_index(t));
    const QString first = QString::fromStdString(ent->text).section('\n', 0, 0).left(20);
    const QString name = QString(laser ? "tekst laserowy" : "tekst") + " „" + first + "”";
    canvas::start_insert(*c, {ent}, name.toStdString(), false, false, {}, std::move(scope));
    sync_toggle_buttons();
    c->setFocus();
}

void MainWindow::edit_text(int id) {
    if (!tab_) return;
    const QPointer<DocTab> t = tab_;
    Document& d = t->doc();
    const Entity* e = d.entities.get(id);
    if (!is_text(e)) return;
    const EntityPtr before = e->state();
    dialogs::TextDialog dlg(this, e->kind() == Kind::LaserText, static_cast<const Text*>(before.get()));
    if (dlg.exec() != QDialog::Accepted || tab_index(t) < 0) return;
    const auto values = dlg.values();
    e = d.entities.get(id);
    if (!values || !e) return;
    const EntityPtr now = e->state();
    EntityPtr after = e->state();
    values->apply_to(static_cast<Text&>(*after));
    if (after->state_json() == now->state_json()) return;
    qt_undo::push(*t->undo(), std::make_unique<ChangeStateCmd>(d, id, now, after, "Tekst"));
}

void MainWindow::edit_entity_text(int id) {
    if (!tab_) return;
    const QPointer<DocTab> t = tab_;
    Entity* e = t->doc().entities.get(id);
    if (Dimension* dim = as_dimension(e)) {
        if (dim->is_leader()) return edit_leader(id);
        const bool drive = canvas::dim_drive(*t->canvas());
        Document& d = t->doc();
        const auto typed = boxes::get_text(this, "Wartość wymiaru", value_label(*dim, drive), value_start(*dim));
        if (!typed || tab_index(t) < 0) return;
        dim = as_dimension(d.entities.get(id));
        if (!dim) return;
        const std::string msg = apply_dim_input(d, qt_undo::pusher(*t->undo()), *dim, typed->toStdString(), drive);
        statusBar()->showMessage(QString::fromStdString(msg), MESSAGE_MS);
        return;
    }
    if (is_text(e)) edit_text(id);
}

void MainWindow::leader_text(canvas::Canvas* c, const QVariantMap& info) {
    QPointer<canvas::Canvas> asking = c;
    const QString text = info.value("text").toString();
    const std::string mark = info.value("mark", "arrow").toString().toStdString();
    dialogs::LeaderDialog dlg(this, text, mark);
    const bool ok = dlg.exec() == QDialog::Accepted;
    if (!asking) return;
    if (ok)
        canvas::leader_finish(*asking, dlg.text().toStdString(), std::string(to_key(dlg.mark())));
    else
        canvas::leader_finish(*asking, std::nullopt);
}

void MainWindow::edit_leader(int id) {
    if (!tab_) return;
    const QPointer<DocTab> t = tab_;
    Document& d = t->doc();
    const Dimension* dim = as_dimension(d.entities.get(id));
    if (!dim || !dim->is_leader()) return;
    dialogs::LeaderDialog dlg(this, QString::fromStdString(dim->text), to_key(dim->mark), true);
    if (dlg.exec() != QDialog::Accepted || tab_index(t) < 0) return;
    dim = as_dimension(d.entities.get(id));
    if (!dim) return;
    const QString text = dlg.text();
    if (text.trimmed().isEmpty()) {
        statusBar()->showMessage("Pusty tekst — odnośnik bez zmian (Delete usuwa odnośnik).", MESSAGE_MS);
        return;
    }
    if (text.toStdString() == dim->text && dlg.mark() == dim->mark) return;
    const EntityPtr before = dim->state();
    EntityPtr after = dim->state();
    auto& a = static_cast<Dimension&>(*after);
    a.text = text.toStdString();
    a.mark = dlg.mark();
    qt_undo::push(*t->undo(), std::make_unique<ChangeStateCmd>(d, id, before, after, "Tekst odnośnika"));
}

}  // namespace vm
