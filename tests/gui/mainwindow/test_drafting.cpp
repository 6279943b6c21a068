// The drafting controls of the window: the status bar's left part, the state
// toggles, the colour and linetype of new objects, the dimension scale and
// precision (never an undo step), the options bar's requests reaching the
// canvas with the focus back on the drawing, the contour check and fill as
// typed commands, the dialog flows of texts, dimension values and leaders,
// and the settings read with their checks.
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QWheelEvent>

#include <fstream>

#include "core/model/dimension.h"
#include "core/model/sheets.h"
#include "core/services/app_config.h"
#include "engine/modtools/mod_opts.h"
#include "gui/bars/optbar/tool_options_bar.h"
#include "gui/canvas/dim.h"
#include "gui/canvas/draw.h"
#include "gui/canvas/modify.h"
#include "gui/cmdline/command_line.h"
#include "gui/dialogs/leader_dialog.h"
#include "gui/dialogs/text_dialog.h"
#include "gui/mainwindow/window_fixture.h"
#include "gui/panels/props/props_panel.h"
#include "gui/widgets/color_picker.h"
#include "gui/widgets/linetype_picker.h"

namespace vm::test {
namespace {

class Drafting : public FileFlowsTest {
protected:
    void type_cmd(const QString& text) {
        w->command_line().setText(text);
        w->on_command();
        turn();
    }
    // A user's choice of an entry of a status-bar combo by its text.
    static void choose(QComboBox* cb, const QString& text) {
        const int i = cb->findText(text);
        ASSERT_GE(i, 0) << text.toStdString();
        cb->setCurrentIndex(i);
        emit cb->activated(i);
        turn();
    }
    // A square with one corner opened by 0.5 mm.
    void open_square() {
        add({std::make_shared<Line>(Pt{0, 0}, Pt{100, 0}), std::make_shared<Line>(Pt{100, 0}, Pt{100, 100}),
             std::make_shared<Line>(Pt{100, 100}, Pt{0, 100}), std::make_shared<Line>(Pt{0, 100}, Pt{0, 0.5})});
    }
    // The window's focus child: after a modal dialog the window gets it
    // back once it is active again.
    bool canvas_focused() const { return w->focusWidget() == &w->canvas(); }
};

TEST_F(Drafting, TheStatusBarsLeftPartStartsAsTheWindowsState) {
    EXPECT_EQ(w->lbl_xy->text(), "X: 0.00  Y: 0.00");
    const std::vector<std::tuple<QPushButton*, QString, bool>> buttons{{w->btn_osnap, "OBIEKT [F3]", true},
                                                                       {w->btn_ortho, "ORTO [F8]", false},
                                                                       {w->btn_polar, "BIEGUN [F10]", true},
                                                                       {w->btn_track, "ŚLEDZENIE [F11]", true},
                                                                       {w->btn_dyn, "DYN [F12]", true}};
    for (const auto& [b, text, on] : buttons) {
        EXPECT_EQ(b->text(), text);
        EXPECT_EQ(b->isChecked(), on) << text.toStdString();
        EXPECT_EQ(b->styleSheet(), "padding:2px 8px; font-size:10px;");
    }
    QStringList scales;
    for (int i = 0; i < w->cb_scale->count(); ++i) scales << w->cb_scale->itemText(i);
    EXPECT_EQ(scales, QStringList({"10:1", "5:1", "2:1", "1:1", "1:2", "1:5", "1:10", "1:20", "1:50", "1:100", "1:200",
                                   "1:500"}));
    QStringList decs;
    for (int i = 0; i < w->cb_dec->count(); ++i) decs << w->cb_dec->itemText(i);
    EXPECT_EQ(decs, QStringList({"1", "0,1", "0,01", "0,001", "0,0001"}));
    EXPECT_EQ(w->cb_dec->currentIndex(), 2);
    // In its full look: a window too narrow for the whole row shows the
    // pickers' pictures only.
    w->resize(1920, 900);
    turn();
    ASSERT_FALSE(w->cb_lt->picture_only());
    EXPECT_EQ(w->cb_lt->minimumWidth(), 125);
    EXPECT_EQ(w->cb_scale->toolTip(), "Skala rysunku — od niej zależy wielkość tekstu i strzałek wymiarów");
    // The cursor's place; the wheel over a combo changes nothing.
    emit w->canvas().cursor_moved(-12.345, 7);
    EXPECT_EQ(w->lbl_xy->text(), "X: -12.35  Y: 7.00");
    const int before = w->cb_scale->currentIndex();
    QWheelEvent wheel(QPointF(5, 5), w->cb_scale->mapToGlobal(QPointF(5, 5)), {}, QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w->cb_scale, &wheel);
    EXPECT_EQ(w->cb_scale->currentIndex(), before);
    EXPECT_EQ(undo().count(), 0);
}

TEST_F(Drafting, TheButtonsSetTheActiveCanvasAndFollowItsKeys) {
    canvas::Canvas& c = w->canvas();
    w->btn_ortho->click();
    EXPECT_TRUE(c.aids.ortho);
    w->btn_osnap->click();
    EXPECT_FALSE(c.aids.osnap);
    // The canvas's own switch (F8 typed as ORTO) shows on the button after the prompt.
    w->run("toggle:ortho");
    turn();
    EXPECT_FALSE(c.aids.ortho);
    EXPECT_FALSE(w->btn_ortho->isChecked());
    // A new tab takes the buttons' states.
    DocTab* t = w->new_file();
    EXPECT_FALSE(t->canvas()->aids.osnap);
    EXPECT_FALSE(t->canvas()->aids.ortho);
    w->btn_dyn->click();
    EXPECT_FALSE(t->canvas()->aids.dyn);
    EXPECT_TRUE(canvas_focused());
}

TEST_F(Drafting, ByLayerColourNamesTheLayersColour) {
    choose(w->cb_color, "DuWarstwy");
    EXPECT_EQ(prompt(), "Kolor nowych obiektów: DuWarstwy (warstwa „0”: Biały / czarny)");
    EXPECT_FALSE(w->cur_color.has_value());
    EXPECT_FALSE(w->canvas().look.cur_color.has_value());
    EXPECT_EQ(w->settings().value("cur_color").toInt(), -1);
    EXPECT_TRUE(canvas_focused());
    choose(w->cb_color, widgets::item_text(1));
    EXPECT_EQ(prompt(), "Kolor nowych obiektów: " + widgets::aci_label(1));
    EXPECT_EQ(w->settings().value("cur_color").toInt(), 1);
    // The options bar's list sends the same.
    emit w->optbar().color_changed(3);
    EXPECT_EQ(w->cb_color->aci(), colors::Color(3));
}

TEST_F(Drafting, LinetypePromptNamesWhereSelectedObjectsChange) {
    w->set_cur_linetype(std::string("HIDDEN"));
    EXPECT_EQ(w->canvas().look.cur_linetype, std::optional<std::string>("HIDDEN"));
    EXPECT_EQ(w->settings().value("cur_linetype").toString(), "HIDDEN");
    EXPECT_TRUE(prompt().startsWith("Typ linii nowych obiektów: "));
    EXPECT_TRUE(prompt().endsWith(". Zmiana zaznaczonych — Właściwości → Typ linii."));
    w->set_cur_linetype(std::nullopt);
    EXPECT_TRUE(prompt().contains(" (warstwa „0”: ")) << prompt().toStdString();
    EXPECT_EQ(w->settings().value("cur_linetype").toString(), "");
}

TEST_F(Drafting, ScaleAndPrecisionPushNoUndoStepButAreUnsaved) {
    choose(w->cb_scale, "1:10");
    EXPECT_DOUBLE_EQ(w->doc().dimscale, 10.0);
    EXPECT_FALSE(w->doc().dimscale_auto);
    choose(w->cb_dec, "0,001");
    EXPECT_EQ(w->doc().dim_style->decimals, 3);
    EXPECT_EQ(undo().count(), 0);
    EXPECT_TRUE(undo().isClean());
    EXPECT_TRUE(w->doc_bar().tabText(0).endsWith("*"));
    EXPECT_TRUE(w->windowTitle().contains(" * — ")) << w->windowTitle().toStdString();
}

// On a display the open list holds the keyboard: what a user types just
// after picking, before a busy program has taken the click, is delivered to
// the list's window. Once the list has closed, that goes where the keyboard
// went with the pick: characters to the command line, and Enter no second
// pick of the entry a search of the list found.
TEST_F(Drafting, KeysDeliveredToAListThatHasClosedGoWhereTheKeyboardIs) {
    QComboBox* cb = w->cb_scale;
    QAbstractItemView* entries = cb->view();
    cb->showPopup();
    turn();
    ASSERT_TRUE(entries->isVisible());
    entries->setCurrentIndex(cb->model()->index(cb->findText("1:5"), 0));
    QTest::keyClick(entries, Qt::Key_Return);
    turn();
    ASSERT_FALSE(entries->isVisible());
    EXPECT_EQ(cb->currentText(), "1:5");
    EXPECT_DOUBLE_EQ(w->doc().dimscale, 5.0);
    EXPECT_TRUE(canvas_focused());

    QTest::keyClicks(entries, "50");
    turn();
    EXPECT_EQ(w->command_line().text(), "50");
    // A search of the closed list had moved its current entry; Enter
    // reaches the command line and picks nothing.
    entries->setCurrentIndex(cb->model()->index(cb->findText("1:10"), 0));
    w->command_line().clear();
    QTest::keyClick(entries, Qt::Key_Return);
    turn();
    EXPECT_EQ(cb->currentText(), "1:5");
    EXPECT_DOUBLE_EQ(w->doc().dimscale, 5.0);
    EXPECT_EQ(undo().count(), 0);
}

TEST_F(Drafting, TheScaleComboShowsTheNearestSheetScale) {
    // 1 / k between 1:10 (0.1) and 1:20 (0.05): the nearer, and exactly
    // halfway the larger sheet scale.
    const std::vector<std::pair<double, QString>> cases{{1 / 0.09, "1:10"}, {1 / 0.06, "1:20"}, {1 / 0.075, "1:10"},
                                                        {1.0, "1:1"},       {0.1, "10:1"},      {1000.0, "1:500"}};
    for (const auto& [k, label] : cases) {
        w->doc().set_dimscale(k);
        w->sync_scale_combo();
        EXPECT_EQ(w->cb_scale->currentText(), label) << k;
    }
    EXPECT_EQ(undo().count(), 0);
}

TEST_F(Drafting, TypedCheckAndFillActLikeTheMenu) {
    open_square();
    type_cmd("SPR");
    EXPECT_TRUE(w->acts().a_check->isChecked());
    EXPECT_TRUE(w->canvas().look.show_check);
    EXPECT_TRUE(prompt().startsWith("Sprawdź kontury")) << prompt().toStdString();
    EXPECT_EQ(w->canvas().selected, (std::set<int>{1, 4}));
    type_cmd("SPR");
    EXPECT_FALSE(w->acts().a_check->isChecked());
    EXPECT_EQ(prompt(), "Sprawdzanie konturów wyłączone.");
    type_cmd("WYP");
    EXPECT_TRUE(w->acts().a_fill->isChecked());
    EXPECT_EQ(prompt(), "Wypełnienie: 0 zamkniętych konturów. Kontur bez wypełnienia jest otwarty — SPR pokaże gdzie.");
    w->acts().a_fill->trigger();
    EXPECT_EQ(prompt(), "Wypełnienie wyłączone.");
    EXPECT_EQ(undo().count(), 0);
}

TEST_F(Drafting, TheSixTogglesCarryTheirLabelsAndStates) {
    struct Row {
        QAction* a;
        QString name, text;
        bool on;
    };
    const std::vector<Row> rows{{w->acts().a_drive, "a_drive", "Wymiar steruje geometrią", true},
                                {w->acts().a_bg, "a_bg", "Ciemne tło", true},
                                {w->acts().a_filecol, "a_filecol", "Kolory linii z pliku", true},
                                {w->acts().a_origin, "a_origin", "Pokaż punkt 0,0", true},
                                {w->acts().a_check, "a_check", "Sprawdź kontury\tSPR", false},
                                {w->acts().a_fill, "a_fill", "Wypełnij zamknięte kontury\tWYP", false}};
    for (const Row& r : rows) {
        ASSERT_NE(r.a, nullptr);
        EXPECT_EQ(r.a->objectName(), r.name);
        EXPECT_EQ(r.a->text(), r.text);
        EXPECT_TRUE(r.a->isCheckable());
        EXPECT_EQ(r.a->isChecked(), r.on) << r.name.toStdString();
    }
    // Origin and file colours are stored; the background only changes the view.
    w->acts().a_origin->trigger();
    EXPECT_EQ(prompt(), "Punkt 0,0 ukryty");
    EXPECT_FALSE(w->canvas().look.show_origin);
    EXPECT_EQ(w->settings().value("show_origin").toString(), "false");
    w->acts().a_filecol->trigger();
    EXPECT_EQ(prompt(), "Wszystkie linie jednym kolorem (kolory w pliku bez zmian)");
    w->acts().a_bg->trigger();
    EXPECT_FALSE(w->canvas().look.dark_bg);
    EXPECT_FALSE(w->settings().contains("dark_bg"));
    // Driving dimensions: every tab, the properties page, the store, 5 s.
    DocTab* second = w->new_file();
    w->acts().a_drive->trigger();
    EXPECT_FALSE(canvas::dim_drive(*second->canvas()));
    EXPECT_FALSE(canvas::dim_drive(*w->doc_tabs()[0]->canvas()));
    EXPECT_EQ(status_text(), "Wymiar steruje geometrią: WYŁ — wpisana wartość zmienia tylko tekst");
    EXPECT_EQ(w->settings().value("dim_drive").toString(), "false");
}

TEST_F(Drafting, OffsetValueFromTheBarReachesTheToolAndTheFocusReturns) {
    add({std::make_shared<Line>(Pt{0, 0}, Pt{100, 0})});
    w->run("offset");
    turn();
    QLineEdit* f = nullptr;
    for (QLineEdit* e : w->optbar().findChildren<QLineEdit*>())
        if (e->property("key").toString() == "mod_val" && e->isVisibleTo(&w->optbar())) f = e;
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->text(), "10");
    f->setFocus();
    f->setText("7");
    emit f->returnPressed();
    turn();
    EXPECT_DOUBLE_EQ(canvas::mod_opts(w->canvas()).offset, 7.0);
    EXPECT_TRUE(canvas_focused());
}

TEST_F(Drafting, AVectorWithoutSelectionAsksForOne) {
    add({std::make_shared<Line>(Pt{0, 0}, Pt{100, 0})});
    w->run("stretch");
    turn();
    emit w->optbar().vector_requested(5, 0);
    EXPECT_EQ(prompt(), "Najpierw zaznacz obiekty.");
    EXPECT_EQ(undo().count(), 0);
}

TEST_F(Drafting, TheSquareRectangleTicksTheSquareAction) {
    QAction& rect = *w->acts().f_rect;
    QAction& square = *w->acts().f_square;
    QAction& line = *w->acts().f_line;
    w->run("draw:line");
    ASSERT_TRUE(line.isChecked());
    w->run("draw:square");
    EXPECT_TRUE(square.isChecked());
    EXPECT_FALSE(rect.isChecked());
    EXPECT_FALSE(line.isChecked());
    EXPECT_EQ(w->optbar().tool_key(), "draw:square");
    // Typed KW flips the option back: the rectangle's action follows.
    w->canvas().command("KW");
    turn();
    EXPECT_TRUE(rect.isChecked());
    EXPECT_FALSE(square.isChecked());
    w->run("select");
    EXPECT_FALSE(square.isChecked());
    EXPECT_TRUE(w->acts().a_select->isChecked());
}

TEST_F(Drafting, AnAngularDimensionsValueIsOnlyItsText) {
    add({std::make_shared<Line>(Pt{0, 0}, Pt{10, 0})});
    auto lin = std::make_shared<Dimension>(DimKind::Linear);
    lin->p1 = {0, 0};
    lin->p2 = {10, 0};
    lin->loc = {5, 5};
    const int lin_id = add({lin})[0];
    w->edit_entity_text(lin_id);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "Wartość wymiaru");
    EXPECT_TRUE(shown[0].text.contains("Liczba → geometria dopasuje się do wymiaru")) << shown[0].text.toStdString();
    EXPECT_TRUE(shown[0].text.startsWith("Wartość zmierzona: 10"));
    // The same with the angular kind: always the text-only wording.
    lin->kind = DimKind::Angular;
    w->edit_entity_text(lin_id);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_TRUE(shown[1].text.contains("Liczba = tylko tekst wymiaru.\n<> = wartość zmierzona"))
        << shown[1].text.toStdString();
    EXPECT_FALSE(shown[1].text.contains("geometria"));
    EXPECT_EQ(undo().count(), 0);
}

TEST_F(Drafting, ATypedValueGoesThroughTheDimensionInput) {
    add({std::make_shared<Line>(Pt{0, 0}, Pt{10, 0})});
    auto lin = std::make_shared<Dimension>(DimKind::Linear);
    lin->p1 = {0, 0};
    lin->p2 = {10, 0};
    lin->loc = {5, 5};
    const int id = add({lin})[0];
    answers = {"=20"};
    w->edit_entity_text(id);
    EXPECT_EQ(undo().count(), 1);
    EXPECT_FALSE(status_text().isEmpty());
}

TEST_F(Drafting, ABlankLeaderTextKeepsTheLeader) {
    auto lead = std::make_shared<Dimension>(DimKind::Leader);
    lead->p1 = {0, 0};
    lead->p2 = {10, 10};
    lead->text = "gr. 3";
    const int id = add({lead})[0];
    when_shown<dialogs::LeaderDialog>([](dialogs::LeaderDialog& d) {
        d.editor().setPlainText("   ");
        d.accept();
    });
    w->edit_leader(id);
    EXPECT_EQ(status_text(), "Pusty tekst — odnośnik bez zmian (Delete usuwa odnośnik).");
    EXPECT_EQ(undo().count(), 0);
    when_shown<dialogs::LeaderDialog>([](dialogs::LeaderDialog& d) {
        d.editor().setPlainText("gr. 5");
        d.accept();
    });
    w->edit_leader(id);
    ASSERT_EQ(undo().count(), 1);
    EXPECT_EQ(undo().text(0), "Tekst odnośnika");
    EXPECT_EQ(static_cast<Dimension*>(w->doc().entities.get(id))->text, "gr. 5");
}

TEST_F(Drafting, AOneLineClipboardTextGoesIntoTheCommandLine) {
    QApplication::clipboard()->setText("120;45");
    w->clip("paste");
    EXPECT_EQ(w->command_line().text(), "120;45");
    w->command_line().clear();
    QApplication::clipboard()->setText("120;45\n30;20");
    w->clip("paste");
    EXPECT_EQ(w->command_line().text(), "");
}

TEST_F(Drafting, AnUnchangedDimensionStyleIsNoStep) {
    when_shown<QDialog>([](QDialog& d) { d.accept(); });
    w->open_dimstyle();
    EXPECT_EQ(undo().count(), 0);
    ASSERT_NE(w->dimstyle_dialog(), nullptr);
}

TEST_F(Drafting, TypedTextOpensTheDialogAndPlacesTheText) {
    when_shown<dialogs::TextDialog>([](dialogs::TextDialog& d) {
        d.findChild<QPlainTextEdit*>()->setPlainText("Ala ma kota i psa oraz rybki\ndruga");
        d.accept();
    });
    type_cmd("TEKST");
    EXPECT_EQ(w->canvas().cmd.tool, std::optional<std::string>("insert"));
    EXPECT_TRUE(prompt().contains("tekst „Ala ma kota i psa or”")) << prompt().toStdString();
    w->run("select");
    // Cancelled: nothing runs, the drawing has the keys.
    when_shown<dialogs::TextDialog>([](dialogs::TextDialog& d) { d.reject(); });
    w->text_dialog(true);
    EXPECT_TRUE(w->canvas().idle());
    EXPECT_TRUE(canvas_focused());
    EXPECT_EQ(undo().count(), 0);
}

TEST_F(Drafting, ViewSettingsReachEveryCanvasAndTheScheme) {
    DocTab* second = w->new_file();
    dialogs::ViewConfig cfg = w->view_cfg;
    cfg.line_px = 2.0;
    cfg.bg_dark = "#202428";
    cfg.cmd_scheme = command_table::Scheme::Cad;
    w->apply_view_cfg(cfg);
    EXPECT_EQ(command_table::scheme(), command_table::Scheme::Cad);
    for (DocTab* t : w->doc_tabs()) {
        EXPECT_DOUBLE_EQ(t->canvas()->look.line_px, 2.0);
        EXPECT_EQ(t->canvas()->look.bg_dark, "#202428");
    }
    EXPECT_EQ(second, w->tab());
    // Nothing is stored until the dialog's OK.
    EXPECT_FALSE(w->settings().contains("view_line_px"));
    command_table::set_scheme(command_table::Scheme::Pl);
}

TEST_F(Drafting, TheBarsLayerListAndDigitsTypedOnTheDrawing) {
    w->doc().ensure_layer("A", 1);
    emit w->optbar().layer_changed("A");
    EXPECT_EQ(prompt(), "Warstwa dla nowych obiektów: A");
    EXPECT_EQ(canvas::current_layer(w->canvas()), "A");
    const auto [names, current] = w->optbar().layers_provider();
    EXPECT_EQ(names, QStringList({"0", "A"}));
    EXPECT_EQ(current, "A");
    // During the array a digit typed on the drawing goes into the bar's first field.
    select(add({std::make_shared<Line>(Pt{0, 0}, Pt{10, 0})}));
    w->run("array");
    turn();
    emit w->canvas().optbar_key("5");
    QLineEdit* f = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(w->optbar().isAncestorOf(f));
    EXPECT_EQ(f->text(), "5");
}

TEST_F(Drafting, NewTabsAndOpenedFilesWithoutAStyleTakeTheStoredDefault) {
    dimstyle::DimStyle d;
    d.text_h = 5.0;
    d.decimals = 1;
    w->settings().setValue("dimstyle_default", QString::fromStdString(d.to_json_text()));
    w->new_file();
    EXPECT_DOUBLE_EQ(w->doc().dim_style->text_h, 5.0);
    EXPECT_EQ(w->cb_dec->currentText(), "0,1");
    // A drawing without dimensions takes it when opened; one with its own
    // dimensions keeps its style.
    const fs::path plain = dir() / "plain.dxf";
    {
        std::ofstream(plain) << "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n0\n20\n0\n11\n10\n21\n0\n0\nENDSEC\n0\nEOF\n";
    }
    w->open_file(plain);
    w->finish_reads();
    turn();
    EXPECT_DOUBLE_EQ(w->doc().dim_style->text_h, 5.0);
    EXPECT_EQ(w->doc().entities.size(), 1u);
}

TEST_F(Drafting, AnEditedTextIsOneStepAndAnUnchangedOneNone) {
    auto t = std::make_shared<Text>();
    t->text = "A1";
    t->height = 5;
    t->font = "Arial";
    const int id = add({t})[0];
    when_shown<dialogs::TextDialog>([](dialogs::TextDialog& d) { d.accept(); });
    w->edit_text(id);
    EXPECT_EQ(undo().count(), 0);
    when_shown<dialogs::TextDialog>([](dialogs::TextDialog& d) {
        d.findChild<QPlainTextEdit*>()->setPlainText("B2");
        d.accept();
    });
    w->edit_text(id);
    ASSERT_EQ(undo().count(), 1);
    EXPECT_EQ(undo().text(0), "Tekst");
    EXPECT_EQ(static_cast<const Text*>(w->doc().entities.get(id))->text, "B2");
}

TEST_F(Drafting, AcceptedViewSettingsAreStoredAndSaid) {
    when_shown<dialogs::ViewSettingsDialog>([](dialogs::ViewSettingsDialog& d) { d.accept(); });
    w->view_settings();
    EXPECT_EQ(prompt(), "Rysunek: tło #121212, linia 1.25 px, wygładzanie WŁ · skróty: polskie");
    EXPECT_EQ(w->settings().value("view_bg_dark").toString(), "#121212");
    EXPECT_EQ(w->settings().value("view_fill_color").toInt(), -1);
    EXPECT_EQ(w->settings().value("cmd_scheme").toString(), "pl");
    EXPECT_TRUE(canvas_focused());
}

// Settings read at the start, with their checks: a damaged store never puts
// an invalid colour or pen into the drawing.
class DraftingSettings : public WindowTest {};

TEST_F(DraftingSettings, StoredValuesAreCheckedBeforeUse) {
    struct Case {
        QVariant color, line_px, bg;
        colors::Color want_color;
        double want_px;
        std::string want_bg;
    };
    const std::vector<Case> cases{
        {999, 0, "nic", 7, 1.25, "#121212"},     {-5, "2.5", "#202020", std::nullopt, 2.5, "#202020"},
        {"czerwony", 9, "", 7, 1.25, "#121212"}, {0, "nan", "#zzzzzz", 7, 1.25, "#121212"},
        {3, 0.5, "#ffffff", 3, 0.5, "#ffffff"},  {"1e30", 4, "#121212", 7, 4.0, "#121212"},
    };
    for (const Case& c : cases) {
        {
            QSettings s(qs(app_config::BRAND), qs(app_config::SETTINGS_APP));
            s.setValue("cur_color", c.color);
            s.setValue("view_line_px", c.line_px);
            s.setValue("view_bg_dark", c.bg);
        }
        open();
        EXPECT_EQ(w->cur_color, c.want_color) << c.color.toString().toStdString();
        EXPECT_EQ(w->canvas().look.cur_color, c.want_color);
        EXPECT_DOUBLE_EQ(w->canvas().look.line_px, c.want_px) << c.line_px.toString().toStdString();
        EXPECT_EQ(w->canvas().look.bg_dark, c.want_bg) << c.bg.toString().toStdString();
        w.reset();
    }
}

TEST_F(DraftingSettings, TheSchemeAndSwitchesComeFromTheStore) {
    {
        QSettings s(qs(app_config::BRAND), qs(app_config::SETTINGS_APP));
        s.setValue("cmd_scheme", "cad");
        s.setValue("dim_drive", "0");
        s.setValue("show_origin", "FALSE");
        s.setValue("file_colors", "1");
        s.setValue("view_antialias", "no");
        s.setValue("view_fill_color", 3);
    }
    open();
    EXPECT_EQ(command_table::scheme(), command_table::Scheme::Cad);
    EXPECT_FALSE(w->acts().a_drive->isChecked());
    EXPECT_FALSE(canvas::dim_drive(w->canvas()));
    EXPECT_FALSE(w->props_panel().dim_drive);
    EXPECT_FALSE(w->canvas().look.show_origin);
    EXPECT_TRUE(w->canvas().look.file_colors);
    EXPECT_FALSE(w->canvas().look.antialias);
    EXPECT_EQ(w->canvas().look.fill_color, colors::Color(3));
    command_table::set_scheme(command_table::Scheme::Pl);
}

}  // namespace
}  // namespace vm::test
