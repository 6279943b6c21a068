// The drafting state every tab shares: the five drafting aids, the colour
// and linetype of new objects, the dimension scale and precision, driving
// dimensions, the view flags and settings. The window holds it and pushes
// copies into every canvas; the status bar, the state toggles, the tool
// actions and the options bar follow the active canvas after every slot of
// the window and on the next turn after every prompt (sync_toggle_buttons).
//
// Settings read here are checked before use: a damaged or hand-edited store
// must not put an invalid colour into every new entity and every saved file,
// nor a zero or huge pen into every repaint.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QColor>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

#include <nlohmann/json.hpp>

#include "core/geom/num.h"
#include "core/model/linetypes.h"
#include "core/model/sheets.h"
#include "gui/bars/optbar/tool_options_bar.h"
#include "gui/canvas/canvas.h"
#include "gui/canvas/clipboard.h"
#include "gui/canvas/contour_check.h"
#include "gui/canvas/dim.h"
#include "gui/canvas/draw.h"
#include "gui/canvas/modify.h"
#include "gui/canvas/snapping.h"
#include "gui/cmdline/command_line.h"
#include "gui/dialogs/dimstyle_dialog.h"
#include "gui/mainwindow/main_window.h"
#include "gui/panels/props/props_panel.h"
#include "gui/widgets/app_settings.h"
#include "gui/widgets/color_picker.h"
#include "gui/widgets/icons.h"
#include "gui/widgets/linetype_picker.h"
#include "gui/widgets/qtext.h"
#include "gui/widgets/tool_group_button.h"

namespace vm {

namespace {

// The view-settings range of the screen line width.
constexpr double LINE_PX_MIN = 0.5;
// Both bounds are allowed values. read_drafting_settings() ignores a stored width beyond them
// instead of clamping it.
constexpr double LINE_PX_MAX = 4.0;

// The longest one-line text a paste puts into the command line.
constexpr int PASTE_TEXT_MAX = 200;

// The view toggles' prompts (on, off); empty: none.
struct ViewPrompt {
    // The key view_prompt() looks for; it must match the word its caller passes.
    std::string_view what;
    std::string_view on;
    std::string_view off;
};
// Fill and contour check have no entry: toggle_fill() and toggle_check() word their own prompts,
// as theirs carry a count or a result.
constexpr std::array<ViewPrompt, 2> VIEW_PROMPTS{{
    {"origin", "Punkt 0,0 widoczny (tylko na ekranie)", "Punkt 0,0 ukryty"},
    {"file_colors", "Kolory linii z pliku", "Wszystkie linie jednym kolorem (kolory w pliku bez zmian)"},
}};

QString view_prompt(std::string_view what, bool on) {
    // A linear search by exact key; a word not in the table gives a null string.
    for (const ViewPrompt& p : VIEW_PROMPTS)
        if (p.what == what) return qstr(on ? p.on : p.off);
    return {};
}

// A look flag set in every tab's canvas, each repainted.
void set_look(const std::vector<DocTab*>& tabs, bool canvas::Look::*flag, bool on) {
    // The flag is a pointer to member, so one loop serves each bool of Look: with &Look::show_fill
    // and true it writes show_fill = true. A tab whose canvas is already gone is skipped.
    for (DocTab* t : tabs)
        if (canvas::Canvas* c = t->canvas()) {
            c->look.*flag = on;
            c->update();
        }
}

std::optional<double> stored_number(const QSettings& s, const QString& key) {
    // A missing key and text that is no finite number both give none, so callers keep their
    // default in either case. The value goes through text, so a number stored as a string is read
    // the same way.
    if (!s.contains(key)) return std::nullopt;
    return num::parse_finite(s.value(key).toString().trimmed().toStdString());
}

}  // namespace

// ---- settings ----------------------------------------------------------------

void MainWindow::read_drafting_settings() {
    // Read through a const reference: nothing is written back, and a damaged entry stays in the
    // store until a setter replaces it.
    const QSettings& s = *settings_;
    // Colour of new objects: negative = by layer; anything that is no colour
    // code counts as the default.
    cur_color = 7;
    // Only whole numbers count: 3 is taken, 3.5 fails the floor test and leaves the 7 set above.
    // The limit of 1e15 keeps the cast to a 64-bit integer within range.
    if (const auto v = stored_number(s, "cur_color"); v && *v == std::floor(*v) && std::fabs(*v) < 1e15) {
        const auto c = static_cast<std::int64_t>(*v);
        if (c < 0)
            cur_color = std::nullopt;
        else if (colors::is_valid(c))
            cur_color = c;
    }
    // Empty text is what set_cur_linetype() stores for "no linetype of its own", so missing and
    // empty entries mean the same.
    const QString lt = s.value("cur_linetype").toString();
    cur_linetype = lt.isEmpty() ? std::nullopt : std::optional<std::string>(lt.toStdString());

    view_cfg = dialogs::ViewSettingsDialog::defaults();
    const QString bg = s.value("view_bg_dark").toString().trimmed();
    if (QColor(bg).isValid()) view_cfg.bg_dark = bg.toStdString();
    // A width out of range is dropped, not clamped: a stored 12 leaves the default width, not 4.
    if (const auto px = stored_number(s, "view_line_px"); px && *px >= LINE_PX_MIN && *px <= LINE_PX_MAX)
        view_cfg.line_px = *px;
    view_cfg.antialias = widgets::setting_on(s, "view_antialias", true);
    // Only the exact text "cad" selects that scheme; a missing or unknown name falls back to Pl.
    view_cfg.cmd_scheme =
        s.value("cmd_scheme").toString() == "cad" ? command_table::Scheme::Cad : command_table::Scheme::Pl;
    // view_settings() stores -1 for no fill colour. That fails the test for a positive number, as
    // 0 does, and the value from defaults() stays.
    if (const auto f = stored_number(s, "view_fill_color");
        f && *f > 0 && *f == std::floor(*f) && *f < 1e15 && colors::is_valid(static_cast<std::int64_t>(*f)))
        view_cfg.fill_color = static_cast<std::int64_t>(*f);
    // The command table keeps the scheme in use by itself, apart from view_cfg, so it has to be
    // told here. apply_view_cfg() later compares a new configuration with the table's scheme.
    command_table::set_scheme(view_cfg.cmd_scheme);
}

// ---- canvases ------------------------------------------------------------------

void MainWindow::push_controls(canvas::Canvas& c) {
    // Here the window's buttons and actions are the source and the canvas follows;
    // sync_toggle_buttons() goes the other way.
    canvas::set_dim_drive(c, acts_->a_drive->isChecked());
    c.look.dark_bg = acts_->a_bg->isChecked();
    apply_view_flags(c);
    c.aids.osnap = btn_osnap->isChecked();
    c.aids.ortho = btn_ortho->isChecked();
    c.aids.polar = btn_polar->isChecked();
    c.aids.otrack = btn_track->isChecked();
    c.aids.dyn = btn_dyn->isChecked();
}

// Copies the settings, the current colour and linetype and the ticks of the view actions, but does
// not repaint: a caller whose canvas is on screen calls update() itself, as apply_view_cfg() does.
// dark_bg is not among the flags; push_controls() and toggle_bg() set it.
void MainWindow::apply_view_flags(canvas::Canvas& c) {
    c.look.bg_dark = view_cfg.bg_dark;
    c.look.line_px = view_cfg.line_px;
    c.look.antialias = view_cfg.antialias;
    c.look.fill_color = view_cfg.fill_color;
    c.look.cur_color = cur_color;
    c.look.cur_linetype = cur_linetype;
    c.look.file_colors = acts_->a_filecol->isChecked();
    c.look.show_origin = acts_->a_origin->isChecked();
    c.look.show_fill = acts_->a_fill->isChecked();
    c.look.show_check = acts_->a_check->isChecked();
}

// Takes the active canvas as the truth and brings the shared controls in line with it. Slots that
// change a canvas flag call it afterwards instead of setting the buttons themselves.
void MainWindow::sync_toggle_buttons() {
    if (!tab_ || !tab_->canvas()) return;
    canvas::Canvas& c = canvas();
    // 1. The buttons follow the canvas's flags without writing back.
    const std::array<std::pair<QPushButton*, bool>, 5> aids{{{btn_osnap, c.aids.osnap},
                                                             {btn_ortho, c.aids.ortho},
                                                             {btn_polar, c.aids.polar},
                                                             {btn_track, c.aids.otrack},
                                                             {btn_dyn, c.aids.dyn}}};
    for (const auto& [b, on] : aids)
        if (b->isChecked() != on) {
            // setChecked() emits toggled(). Blocked, a state merely copied from the canvas is not
            // taken for a click.
            const QSignalBlocker block(b);
            b->setChecked(on);
        }
    // 2. The active key, the dimension direction and the bar's state.
    const canvas::OptbarState st = canvas::optbar_state(c);
    // 3. Exactly the active tool's action is ticked.
    QAction* active = acts_->sync_checks(st.key);
    // 4. A group shows its last used tool.
    for (widgets::ToolGroupButton* g : group_buttons) {
        // The default moves only when the active tool belongs to this group, so the other groups
        // keep the tool last used in them. A null active action changes no group.
        if (active && g->defaultAction() != active && g->group_actions().contains(active)) g->setDefaultAction(active);
        g->update();
    }
    // 5.-6.
    sync_scale_combo();
    optbar_->set_tool(st.key, st.dir, st.map);
}

// ---- a tab's signals -------------------------------------------------------------

void MainWindow::wire_tab_drafting(DocTab* t) {
    canvas::Canvas* c = t->canvas();
    connect(c, &canvas::Canvas::cursor_moved, this, [this](double x, double y) { lbl_xy->setText(xy_text(x, y)); });
    // All tabs share one options bar, so a key from a canvas that is not the active one is
    // dropped. The raw pointer c cannot outlive its use: the connection ends with the canvas that
    // emits the signal.
    connect(c, &canvas::Canvas::optbar_key, this, [this, c](const QString& ch) {
        if (is_active(c)) optbar_->focus_first(ch);
    });
    // A prompt may come from inside a command that is still changing state:
    // the controls follow once it is done.
    connect(c, &canvas::Canvas::prompt, this, [this](const QString&) { queue_sync(); });
    connect(c, &canvas::Canvas::edit_requested, this, [this](int id) { edit_entity_text(id); });
    connect(c, &canvas::Canvas::text_requested, this, [this](bool laser) { text_dialog(laser); });
    connect(c, &canvas::Canvas::leader_text_requested, this,
            [this, c](const QVariantMap& info) { leader_text(c, info); });
    connect(c, &canvas::Canvas::view_toggle_requested, this, [this](const QString& what) { view_toggle(what); });
}

void MainWindow::queue_sync() {
    // Several prompts in one turn lead to one sync: the first starts the timer, and those after it
    // find the flag set and return.
    if (sync_queued_) return;
    sync_queued_ = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the sync, so a prompt raised while it runs can queue another.
        sync_queued_ = false;
        sync_toggle_buttons();
    });
}

// ---- drafting aids -----------------------------------------------------------

void MainWindow::set_osnap(bool on) {
    // The flag goes into the canvas first, and the sync then reads it back for the button, so both
    // agree whoever made the call. With no tab open there is nothing to set.
    if (!tab_) return;
    canvas().aids.osnap = on;
    sync_toggle_buttons();
}

void MainWindow::set_ortho(bool on) {
    if (!tab_) return;
    canvas().aids.ortho = on;
    sync_toggle_buttons();
}

void MainWindow::set_polar(bool on) {
    if (!tab_) return;
    canvas().aids.polar = on;
    sync_toggle_buttons();
}

void MainWindow::set_track(bool on) {
    if (!tab_) return;
    canvas::Canvas& c = canvas();
    // Tracking is switched through set_otrack(), not by writing the flag as the simpler aids do.
    // The focus then returns to the drawing, where the next keys belong.
    canvas::set_otrack(c, on);
    c.update();
    sync_toggle_buttons();
    c.setFocus();
}

void MainWindow::set_dyn(bool on) {
    if (!tab_) return;
    canvas::Canvas& c = canvas();
    c.aids.dyn = on;
    // Runs whichever way the aid is switched, not only when it is turned off.
    canvas::dyn_close(c);
    c.update();
    sync_toggle_buttons();
    c.setFocus();
}

// ---- colour and linetype of new objects ----------------------------------------

namespace {

// " (warstwa „0”: Biały / czarny)" for by layer with an existing current layer.
QString layer_part(canvas::Canvas& c, const std::function<QString(const Layer&)>& label) {
    // The caller's label function picks the property, so colour and linetype share one wording. If
    // the document has no layer of the current name, the text stays empty and the prompt ends
    // without this part.
    const std::string name = canvas::current_layer(c);
    const Layer* l = c.doc.layers.find(name);
    if (!l) return {};
    return " (warstwa „" + QString::fromStdString(name) + "”: " + label(*l) + ")";
}

}  // namespace

void MainWindow::set_cur_color(const colors::Color& color) {
    // Any negative code becomes none, so cur_color holds either a code from 0 up or nothing.
    cur_color = color && *color >= 0 ? color : colors::Color{};
    // None is stored as -1, which read_drafting_settings() turns back into none; a colour such as
    // 3 is stored as it is.
    settings_->setValue("cur_color", static_cast<qlonglong>(cur_color ? *cur_color : -1));
    for (DocTab* t : doc_tabs_)
        if (canvas::Canvas* c = t->canvas()) c->look.cur_color = cur_color;
    cb_color->set_aci(cur_color);
    optbar_->set_color(cur_color);
    // What comes before applies to each tab and to the next run, so it is done even with no tab
    // open. Only the prompt and the focus need an active drawing.
    if (!tab_) return;
    canvas::Canvas& c = canvas();
    QString text = "Kolor nowych obiektów: " + widgets::aci_label(cur_color);
    if (!cur_color) text += layer_part(c, [](const Layer& l) { return widgets::aci_label(l.color); });
    show_prompt(text);
    c.setFocus();
}

void MainWindow::set_cur_linetype(const std::optional<std::string>& linetype) {
    // An empty name counts as none, so later code has a single case to test for.
    cur_linetype = linetype && !linetype->empty() ? linetype : std::optional<std::string>{};
    settings_->setValue("cur_linetype", QString::fromStdString(cur_linetype.value_or("")));
    for (DocTab* t : doc_tabs_)
        if (canvas::Canvas* c = t->canvas()) c->look.cur_linetype = cur_linetype;
    cb_lt->set_lt(cur_linetype);
    optbar_->set_linetype(cur_linetype);
    if (!tab_) return;
    canvas::Canvas& c = canvas();
    QString text = "Typ linii nowych obiektów: " + QString::fromStdString(linetypes::label(cur_linetype));
    if (!cur_linetype)
        text += layer_part(c, [](const Layer& l) { return QString::fromStdString(linetypes::label(l.linetype)); });
    show_prompt(text + ". Zmiana zaznaczonych — Właściwości → Typ linii.");
    c.setFocus();
}

// ---- clipboard and zoom --------------------------------------------------------

void MainWindow::clip(std::string_view what) {
    if (!tab_) return;
    canvas::Canvas& c = canvas();
    if (what == "paste" && !canvas::clip_available()) {
        // A short one-line text (coordinates, a value) goes into the command line.
        const QString text = QApplication::clipboard()->text().trimmed();
        // The length is counted after trimming: 199 characters still go in, 200 do not. Longer or
        // multi-line text falls through to clip_paste() below.
        if (!text.isEmpty() && !text.contains('\n') && !text.contains('\r') && text.size() < PASTE_TEXT_MAX) {
            cmd_->setFocus();
            cmd_->insert(text);
            cmd_->update_hints();
            return;
        }
    }
    if (what == "copy")
        canvas::clip_copy(c);
    else if (what == "cut")
        canvas::clip_cut(c);
    else if (what == "paste")
        canvas::clip_paste(c);
    else if (what == "orig")
        canvas::clip_paste(c, true);
    else if (what == "base")
        canvas::start_copybase(c);
    // Cutting or pasting changes the drawing and copying with a base point starts a command, so
    // the tool controls and the properties are both refreshed. An unknown word reaches this point
    // having done nothing.
    sync_toggle_buttons();
    update_props();
    c.setFocus();
}

void MainWindow::zoom_key(double factor) {
    if (!tab_) return;
    canvas::Canvas& c = canvas();
    // The middle of the canvas stays in place: at 800 × 600 pixels the zoom is about (400, 300).
    // Dividing by 2.0 keeps the half pixel of an odd size.
    c.zoom_at(QPointF(c.width() / 2.0, c.height() / 2.0), factor);
}

// ---- dimension scale and precision ---------------------------------------------

void MainWindow::on_scale_changed(int i) {
    // A combo box reports -1 when it has no current entry. The index goes straight into
    // ISO_SCALES, so the box must list the scales in that order.
    if (!tab_ || i < 0 || i >= static_cast<int>(sheets::ISO_SCALES.size())) return;
    Document& d = doc();
    d.dimscale_auto = false;
    // dimscale is the inverse of the drawing scale: an entry of 0.1 gives 10. sync_scale_combo()
    // inverts it again to find the entry.
    d.set_dimscale(1.0 / sheets::ISO_SCALES[static_cast<std::size_t>(i)]);
    mark_changed_outside(tab_);
    sync_toggle_buttons();
}

void MainWindow::on_dec_changed(int i) {
    if (!tab_ || i < 0 || i > 4) return;
    Document& d = doc();
    // The index is itself the number of decimals, so the box must run from 0 to 4 in order.
    d.dim_style->decimals = i;
    d.set_dimscale(d.dimscale);  // every dimension rebuilt
    mark_changed_outside(tab_);
    update_props();
    sync_toggle_buttons();
}

void MainWindow::sync_scale_combo() {
    if (!tab_) return;
    const Document& d = doc();
    // Turns the document's factor back into a drawing scale: 10 becomes 0.1. A factor of zero or
    // below is shown as 1 instead of being divided by.
    const double want = d.dimscale > 0 ? 1.0 / d.dimscale : 1.0;
    // The first of equally near ones: 1 / k is rarely exact in binary, so
    // "equally" allows for its last bits.
    int best = 0;
    double best_d = std::fabs(sheets::ISO_SCALES[0] - want);
    // A later entry wins only if it is nearer by more than the margin. With 0.75 wanted and
    // entries of 0.5 and 1, both are 0.25 away, so whichever comes first in the list stays. The
    // margin grows with wanted values above 1, as their rounding error does.
    for (std::size_t i = 1; i < sheets::ISO_SCALES.size(); ++i)
        if (const double d = std::fabs(sheets::ISO_SCALES[i] - want); d < best_d - 1e-12 * std::max(1.0, want)) {
            best = static_cast<int>(i);
            best_d = d;
        }
    if (cb_scale->currentIndex() != best) {
        // Showing the nearest entry must not count as picking it: the document's scale may lie
        // between two entries and has to stay as it is.
        const QSignalBlocker block(cb_scale);
        cb_scale->setCurrentIndex(best);
    }
    // The box shows the nearest value it has, and the style is left alone: 6 decimals appear as 4
    // while the style keeps 6. A document without a style shows 2.
    const int dec = std::clamp(d.dim_style ? d.dim_style->decimals : 2, 0, 4);
    if (cb_dec->currentIndex() != dec) {
        const QSignalBlocker block(cb_dec);
        cb_dec->setCurrentIndex(dec);
    }
}

void MainWindow::apply_default_dimstyle(Document& d) {
    const auto style = dialogs::saved_default(*settings_);
    // The saved values are laid over the document's existing style object, which is not replaced.
    // With no saved default, or no style to update, the document stays as it was.
    if (style && d.dim_style) d.dim_style->update(style->to_dict());
}

// ---- driving dimensions, view flags and view settings ---------------------------

void MainWindow::set_dim_drive(bool on) {
    for (DocTab* t : doc_tabs_)
        if (canvas::Canvas* c = t->canvas()) canvas::set_dim_drive(*c, on);
    // The properties panel keeps a flag of its own, so it is told separately from the canvases.
    props_->dim_drive = on;
    settings_->setValue("dim_drive", on);
    statusBar()->showMessage(
        QString("Wymiar steruje geometrią: ") + (on ? "WŁ" : "WYŁ — wpisana wartość zmienia tylko tekst"), 5000);
}

// Applies a configuration to the running window without storing it; view_settings() writes it to
// the settings once the dialog is accepted.
void MainWindow::apply_view_cfg(const dialogs::ViewConfig& cfg) {
    view_cfg = cfg;
    // Compared with the table's scheme, not the old view_cfg, so apply_cmd_scheme() runs only on a
    // real change. The table is switched first, so that call already finds the new scheme in
    // force.
    if (cfg.cmd_scheme != command_table::scheme()) {
        command_table::set_scheme(cfg.cmd_scheme);
        apply_cmd_scheme();
    }
    for (DocTab* t : doc_tabs_)
        if (canvas::Canvas* c = t->canvas()) {
            apply_view_flags(*c);
            c->update();
        }
    if (tab_) refresh_layers();  // the swatches show the background
}

void MainWindow::view_settings() {
    // The dialog's values arrive through the callback, and the code after exec() relies on that:
    // it stores view_cfg and asks the dialog for nothing but its result.
    dialogs::ViewSettingsDialog d(this, view_cfg, [this](const dialogs::ViewConfig& c) { apply_view_cfg(c); });
    if (d.exec() == QDialog::Accepted) {
        const dialogs::ViewConfig& c = view_cfg;
        settings_->setValue("view_bg_dark", QString::fromStdString(c.bg_dark));
        settings_->setValue("view_line_px", c.line_px);
        settings_->setValue("view_antialias", c.antialias);
        // -1 stands for no fill colour; on reading it is refused and the default applies.
        settings_->setValue("view_fill_color", static_cast<qlonglong>(c.fill_color ? *c.fill_color : -1));
        settings_->setValue("cmd_scheme", qstr(command_table::scheme_name(command_table::scheme())));
        show_prompt(
            "Rysunek: tło " + QString::fromStdString(c.bg_dark) + ", linia " +
            QString::fromStdString(num::shortest(c.line_px)) + " px, wygładzanie " + (c.antialias ? "WŁ" : "WYŁ") +
            " · skróty: " + (command_table::scheme() == command_table::Scheme::Cad ? "standard CAD" : "polskie"));
    }
    if (tab_) canvas().setFocus();
}

void MainWindow::toggle_origin(bool on) {
    // This state and that of the file colours are written to the settings; the fill, check and
    // background toggles below store nothing themselves.
    settings_->setValue("show_origin", on);
    set_look(doc_tabs_, &canvas::Look::show_origin, on);
    if (tab_) show_prompt(view_prompt("origin", on));
}

void MainWindow::toggle_file_colors(bool on) {
    settings_->setValue("file_colors", on);
    set_look(doc_tabs_, &canvas::Look::file_colors, on);
    if (tab_) show_prompt(view_prompt("file_colors", on));
}

void MainWindow::toggle_fill(bool on) {
    set_look(doc_tabs_, &canvas::Look::show_fill, on);
    if (!tab_) return;
    // The fill is switched in each tab, but the count in the prompt is that of the active drawing
    // alone.
    if (on)
        show_prompt("Wypełnienie: " + QString::number(canvas::check_result(canvas()).n_contours) +
                    " zamkniętych konturów. Kontur bez wypełnienia jest otwarty — SPR pokaże gdzie.");
    else
        show_prompt("Wypełnienie wyłączone.");
}

void MainWindow::toggle_check(bool on) {
    // The flag is set without set_look(), because only switching off repaints each canvas here.
    // Switching on goes to run_check() for the active drawing, whose result becomes the prompt, so
    // the flag must be in place before it.
    for (DocTab* t : doc_tabs_)
        if (canvas::Canvas* c = t->canvas()) c->look.show_check = on;
    if (on) {
        if (tab_) show_prompt(QString::fromStdString(canvas::run_check(canvas())));
        return;
    }
    for (DocTab* t : doc_tabs_)
        if (canvas::Canvas* c = t->canvas()) c->update();
    if (tab_) show_prompt("Sprawdzanie konturów wyłączone.");
}

void MainWindow::toggle_bg(bool on) {
    // The active tab's layer list is refreshed as well, since its swatches show the background.
    set_look(doc_tabs_, &canvas::Look::dark_bg, on);
    if (tab_) refresh_layers();
}

// Handles a canvas's request by word; anything but "check" and "fill" is ignored. trigger() flips
// a checkable action, so the same request switches the view on and, sent again, off.
void MainWindow::view_toggle(const QString& what) {
    // Triggered, so the action's tick and its effect change together.
    if (what == "check")
        acts_->a_check->trigger();
    else if (what == "fill")
        acts_->a_fill->trigger();
}

}  // namespace vm
