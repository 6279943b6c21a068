// The text and laser-text dialog driven with real keys and clicks: number
// reading (non-finite numbers refused), validation with OK and the red
// label, the remembered values read back from the settings file written,
// loading an edited entity, the bridge placeholder and the controls enabled
// by mode, the information label with its warnings, the preview's pixels,
// the 120 ms quiet before a preview, stencil-font links and the palette
// inserting at the cursor.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <cmath>
#include <filesystem>

#include "core/font_services.h"
#include "core/geosx.h"
#include "gui/dialogs/symbol_picker.h"
#include "gui/dialogs/text_dialog.h"
#include "support/fake_fonts.h"
#include "support/paths.h"
#include "support/pixels.h"
#include "support/settings_store.h"
#include "support/ui_events.h"

namespace vm::dialogs {
namespace {

template <class W>
W* child(const QWidget& d, const char* name) {
    W* w = d.findChild<W*>(name);
    EXPECT_TRUE(w) << name;
    return w;
}
QLineEdit* field(const QWidget& d, const char* name) { return child<QLineEdit>(d, name); }
QComboBox* list(const QWidget& d, const char* name) { return child<QComboBox>(d, name); }
QPlainTextEdit* content(const QWidget& d) { return child<QPlainTextEdit>(d, "content"); }

// The field a form row holds, by its label.
QWidget* row_field(const QWidget& d, const QString& label) {
    for (QFormLayout* f : d.findChildren<QFormLayout*>()) {
        for (int r = 0; r < f->rowCount(); ++r) {
            auto* l = qobject_cast<QLabel*>(
                f->itemAt(r, QFormLayout::LabelRole) ? f->itemAt(r, QFormLayout::LabelRole)->widget() : nullptr);
            if (l && l->text() == label) {
                QLayoutItem* it = f->itemAt(r, QFormLayout::FieldRole);
                if (it->widget()) return it->widget();
                if (it->layout() && it->layout()->count()) return it->layout()->itemAt(0)->widget();
            }
        }
    }
    return nullptr;
}

// A dialog opened as the user sees it; the preview follows at once when
// `quick` (the 120 ms delay has a test of its own).
struct Opened {
    TextDialog d;
    Opened(bool laser = false, const Text* ent = nullptr, double height = 5.0, bool quick = true)
        : d(nullptr, laser, ent, height) {
        if (quick) d.preview_timer().setInterval(0);
        d.show();
        settle();
    }
    void settle() {
        QTest::qWaitFor([&] { return !d.preview_timer().isActive(); }, 2000);
        QApplication::processEvents();
    }
    void retype(const char* name, const QString& text) {
        test::retype(field(d, name), text);
        settle();
    }
    void choose(const char* name, const QString& text) {
        EXPECT_TRUE(test::choose(list(d, name), text));
        settle();
    }
    QString info() const { return d.info().text(); }
    bool red() const { return info().contains("<span style='color:#C0392B'><b>Popraw wartości</b>"); }
};

class TextDialogTest : public ::testing::Test {
protected:
    test::ScopedSettingsStore store;
};

TEST(TextDialogNumbers, ReadingAndWriting) {
    const std::pair<const char*, std::optional<double>> reads[] = {
        {"3,5", 3.5}, {" 2.25 ", 2.25}, {"+5", 5.0},      {"-0,5", -0.5}, {"1e3", 1000.0},
        {"abc", {}},  {"", {}},         {"1,2,3", {}},    {"inf", {}},    {"-inf", {}},
        {"nan", {}},  {"1e999", {}},    {"Infinity", {}}, {"12 mm", {}},  {"\u00a07\u00a0", 7.0},
    };
    for (auto [text, want] : reads) EXPECT_EQ(read_number(QString::fromUtf8(text)), want) << text;
    const std::pair<double, const char*> writes[] = {
        {3.5, "3,5"}, {20, "20"}, {-0.001, "0"}, {-0.0, "0"}, {1.25, "1,25"}, {-3.14159, "-3,14"}, {0.1 + 0.2, "0,3"},
    };
    for (auto [v, want] : writes) EXPECT_EQ(number_text(v), QString::fromUtf8(want)) << v;
}

TEST_F(TextDialogTest, ValidationDisablesOkWithTheRedLabel) {
    struct Case {
        bool laser;
        const char* field;
        const char* typed;
        std::optional<double> value;  // the value of that key, nothing = invalid
        const char* key;
    };
    const Case cases[] = {
        {false, "height", "0", {}, "height"},
        {false, "height", "-1", {}, "height"},
        {false, "height", "abc", {}, "height"},
        {false, "height", "inf", {}, "height"},  // refused, not left to the laser text and the renderer
        {false, "height", "nan", {}, "height"},
        {false, "height", "1e999", {}, "height"},
        {false, "height", "12,5", 12.5, "height"},
        {false, "height", " 7 ", 7.0, "height"},
        {false, "rotation", "x", {}, "rotation"},
        {false, "rotation", "", 0.0, "rotation"},
        {false, "rotation", "450", 90.0, "rotation"},
        {false, "rotation", "-90", 270.0, "rotation"},
        {false, "rotation", "360", 0.0, "rotation"},
        {false, "rotation", "-1e999", {}, "rotation"},
        {true, "spacing", "-90", {}, "spacing"},
        {true, "spacing", "-89,5", -89.5, "spacing"},
        {true, "spacing", "", 0.0, "spacing"},
        {true, "spacing", "nan", {}, "spacing"},
        {true, "bridge", "-1", {}, "bridge"},
        {true, "bridge", "", 0.0, "bridge"},
        {true, "bridge", "0,5", 0.5, "bridge"},
        {true, "bridge", "inf", {}, "bridge"},
        {true, "bar", "-0,5", {}, "bar"},
        {true, "bar", "3", 3.0, "bar"},
        {true, "height", "-20", {}, "height"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " = \"" + c.typed + "\"");
        Opened o(c.laser);
        if (std::string(c.field) == "bar") o.choose("mode", "Litery jako detale (bez mostków)");
        o.retype(c.field, QString::fromUtf8(c.typed));
        const auto v = o.d.values();
        EXPECT_EQ(v.has_value(), c.value.has_value());
        EXPECT_EQ(o.d.ok_button().isEnabled(), c.value.has_value());
        EXPECT_EQ(o.red(), !c.value.has_value()) << o.info().toStdString();
        EXPECT_EQ(o.d.entity() != nullptr, c.value.has_value());
        if (v) EXPECT_EQ(v->json().at(c.key).get<double>(), *c.value);
        // Enter does nothing while a number is wrong; it accepts otherwise.
        test::key(field(o.d, c.field), Qt::Key_Return);
        EXPECT_EQ(o.d.result() == QDialog::Accepted, c.value.has_value());
    }
}

TEST_F(TextDialogTest, BlankContentKeepsOkDisabledAndTheLabelEmpty) {
    Opened o;
    test::type(content(o.d), " \n  \n");
    o.settle();
    ASSERT_TRUE(o.d.values()) << "the numbers are fine";
    EXPECT_FALSE(o.d.ok_button().isEnabled());
    EXPECT_EQ(o.info(), "");
    o.d.accept();  // even when asked directly
    EXPECT_TRUE(o.d.isVisible());
    EXPECT_NE(o.d.result(), QDialog::Accepted);
    EXPECT_FALSE(store.exists()) << "nothing remembered";
    test::type(content(o.d), "A\n\n");
    o.settle();
    EXPECT_EQ(o.d.values()->text, " \n  \nA") << "trailing line feeds dropped, nothing else";
}

TEST_F(TextDialogTest, TitlesButtonsAndLayout) {
    Text plain;
    LaserText laser;
    struct Case {
        bool laser_flag;
        const Text* ent;
        const char* title;
        const char* ok;
    };
    const Case cases[] = {
        {false, nullptr, "Tekst", "Wstaw"},
        {true, nullptr, "Tekst laserowy", "Wstaw"},
        {false, &plain, "Edycja: Tekst", "Zapisz"},
        {false, &laser, "Edycja: Tekst laserowy", "Zapisz"},  // the entity decides
    };
    for (const Case& c : cases) {
        Opened o(c.laser_flag, c.ent);
        EXPECT_EQ(o.d.windowTitle(), QString::fromUtf8(c.title));
        EXPECT_EQ(o.d.ok_button().text(), QString::fromUtf8(c.ok));
        EXPECT_EQ(o.d.ok_button().objectName(), "btn_primary");
        EXPECT_TRUE(child<QPushButton>(o.d, "cancel")->text() == "Anuluj");
        EXPECT_EQ(o.d.size(), QSize(900, 440));
        EXPECT_EQ(o.d.findChild<QGroupBox*>("laser_group") != nullptr, o.d.laser());
        EXPECT_EQ(o.d.findChild<QLineEdit*>("spacing") != nullptr, o.d.laser());
    }

    Opened o(true);
    bool head = false;
    for (QLabel* l : o.d.findChildren<QLabel*>())
        head = head || l->text() == "<b>Treść</b>  <span style='color:#8A8680'>(Enter — nowa linia)</span>";
    EXPECT_TRUE(head);
    EXPECT_EQ(content(o.d)->height(), 72);
    EXPECT_EQ(content(o.d)->textCursor().selectedText(), "NAPIS") << "focus in the content, all selected";
    EXPECT_TRUE(content(o.d)->hasFocus());
    test::key(content(o.d), Qt::Key_Tab);
    EXPECT_FALSE(content(o.d)->hasFocus()) << "Tab moves the focus";
    EXPECT_EQ(content(o.d)->toPlainText(), "NAPIS");

    EXPECT_EQ(list(o.d, "font")->minimumWidth(), 200);
    for (const char* name : {"bold", "italic"}) {
        auto* b = child<QPushButton>(o.d, name);
        EXPECT_EQ(b->width(), 32);
        EXPECT_TRUE(b->isCheckable());
    }
    EXPECT_EQ(child<QPushButton>(o.d, "bold")->toolTip(), "Pogrubienie");
    EXPECT_EQ(child<QPushButton>(o.d, "italic")->toolTip(), "Kursywa");
    EXPECT_TRUE(child<QPushButton>(o.d, "italic")->font().italic());

    struct Row {
        const char* label;
        const char* name;
        const char* tip;
    };
    const Row rows[] = {
        {"Czcionka:", "font", nullptr},
        {"Wysokość [mm]:", "height", "Wysokość wielkiej litery „H” [mm]"},
        {"Obrót [°]:", "rotation", nullptr},
        {"Wyrównanie:", "halign", nullptr},
        {"Odstęp liter [%]:", "spacing",
         "Dodatkowy odstęp między literami [% szerokości], np. 10 — litery się nie stykają"},
        {"Rodzaj:", "mode",
         "Wycinany w blasze: środki liter (O, A, B, 8) trzymają się arkusza na mostkach.\nLitery jako detale: "
         "każda litera wypada jako osobny element, otwory zostają."},
        {"Mostek [mm]:", "bridge", "Szerokość mostka [mm]. Puste = auto (8% wysokości, 1–5 mm)"},
        {"Mostki na wysepkę:", "bridges", nullptr},
        {"Kierunek mostków:", "bridge_dir", nullptr},
        {"Listwa łącząca [mm]:", "bar",
         "Listwa pod literami łącząca je w jeden detal [mm pod linią bazową]. Puste = brak"},
    };
    for (const Row& r : rows) {
        QWidget* f = row_field(o.d, QString::fromUtf8(r.label));
        ASSERT_TRUE(f) << r.label;
        EXPECT_EQ(f->objectName(), r.name);
        if (r.tip) EXPECT_EQ(f->toolTip(), QString::fromUtf8(r.tip)) << r.label;
    }
    EXPECT_EQ(child<QGroupBox>(o.d, "laser_group")->title(), "Cięcie laserem");
    auto items = [](QComboBox* c) {
        QStringList out;
        for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
        return out;
    };
    EXPECT_EQ(items(list(o.d, "halign")), (QStringList{"Do lewej", "Do środka", "Do prawej"}));
    EXPECT_EQ(items(list(o.d, "mode")),
              (QStringList{"Napis wycinany w blasze (mostki)", "Litery jako detale (bez mostków)"}));
    EXPECT_EQ(items(list(o.d, "bridges")), (QStringList{"2 — góra i dół", "1 — tylko góra"}));
    EXPECT_EQ(items(list(o.d, "bridge_dir")), (QStringList{"Auto", "Pion", "Poziom"}));

    // The lists take the wheel only while they have the focus.
    for (const char* name : {"halign", "bridges", "bridge_dir", "font", "mode"}) {  // mode last: it disables others
        QComboBox* c = list(o.d, name);
        test::focus(content(o.d));
        const int before = c->currentIndex();
        test::wheel(c, -120);
        EXPECT_EQ(c->currentIndex(), before) << name;
        test::focus(c);
        test::wheel(c, before + 1 < c->count() ? -120 : 120);
        EXPECT_NE(c->currentIndex(), before) << name << ": focused, it takes the wheel";
    }
}

TEST_F(TextDialogTest, RememberedValuesWrittenOnAcceptReadForANewText) {
    {
        Opened o(false, nullptr, 7.0);
        EXPECT_EQ(content(o.d)->toPlainText(), "Tekst");
        EXPECT_EQ(list(o.d, "font")->currentText(), "Arial");
        EXPECT_EQ(field(o.d, "height")->text(), "7") << "the caller's height while none is remembered";
        EXPECT_EQ(field(o.d, "rotation")->text(), "0");
        EXPECT_EQ(list(o.d, "halign")->currentText(), "Do lewej");
        EXPECT_FALSE(child<QPushButton>(o.d, "bold")->isChecked());
        test::type(content(o.d), "Płyta\nA2");
        o.retype("height", "12,5");
        o.retype("rotation", "30");
        o.choose("halign", "Do środka");
        test::click(child<QPushButton>(o.d, "italic"));
        test::click(&o.d.ok_button());
        ASSERT_EQ(o.d.result(), QDialog::Accepted);
    }
    EXPECT_EQ(store.stored("text/height"), "12.5");
    EXPECT_EQ(store.stored("text/halign"), "1");
    EXPECT_EQ(store.stored("text/italic"), "true");
    EXPECT_EQ(store.stored("text/bold"), "false");
    EXPECT_EQ(store.stored("text/font"), "Arial");
    EXPECT_EQ(store.stored("text/text"), "Płyta\\nA2");
    EXPECT_EQ(store.stored("text/rotation"), std::nullopt) << "the rotation is never remembered";
    EXPECT_EQ(store.stored("ltext/height"), std::nullopt) << "laser text keeps its own";
    {
        Opened o(false, nullptr, 9.0);
        EXPECT_EQ(content(o.d)->toPlainText(), "Płyta\nA2");
        EXPECT_EQ(field(o.d, "height")->text(), "12,5") << "the remembered height wins over the caller's";
        EXPECT_EQ(field(o.d, "rotation")->text(), "0");
        EXPECT_EQ(list(o.d, "halign")->currentText(), "Do środka");
        EXPECT_TRUE(child<QPushButton>(o.d, "italic")->isChecked());
        test::click(child<QPushButton>(o.d, "cancel"));
    }
    // Cancel remembers nothing.
    {
        Opened o(false);
        o.retype("height", "99");
        test::click(child<QPushButton>(o.d, "cancel"));
    }
    EXPECT_EQ(store.stored("text/height"), "12.5");

    {
        Opened o(true);
        EXPECT_EQ(content(o.d)->toPlainText(), "NAPIS");
        EXPECT_EQ(field(o.d, "height")->text(), "20");
        EXPECT_TRUE(child<QPushButton>(o.d, "bold")->isChecked());
        EXPECT_EQ(list(o.d, "mode")->currentIndex(), 0);
        EXPECT_EQ(list(o.d, "bridges")->currentText(), "2 — góra i dół");
        EXPECT_EQ(list(o.d, "bridge_dir")->currentText(), "Auto");
        for (const char* f : {"spacing", "bridge", "bar"}) EXPECT_EQ(field(o.d, f)->text(), "") << f;
        o.retype("spacing", "10");
        o.retype("bridge", "1,5");
        o.choose("bridges", "1 — tylko góra");
        o.choose("bridge_dir", "Pion");
        o.choose("mode", "Litery jako detale (bez mostków)");
        o.retype("bar", "2,25");
        test::click(&o.d.ok_button());
        ASSERT_EQ(o.d.result(), QDialog::Accepted);
    }
    const std::pair<const char*, const char*> laser_keys[] = {
        {"ltext/text", "NAPIS"}, {"ltext/height", "20"}, {"ltext/bold", "true"},    {"ltext/mode", "outline"},
        {"ltext/bridge", "1.5"}, {"ltext/bridges", "1"}, {"ltext/bridge_dir", "v"}, {"ltext/spacing", "10"},
        {"ltext/bar", "2.25"},   {"ltext/halign", "0"},
    };
    for (auto [key, want] : laser_keys) EXPECT_EQ(store.stored(key), want) << key;
    Opened o(true);
    EXPECT_EQ(list(o.d, "mode")->currentText(), "Litery jako detale (bez mostków)");
    EXPECT_EQ(field(o.d, "bridge")->text(), "1,5");
    EXPECT_EQ(field(o.d, "bar")->text(), "2,25");
    EXPECT_EQ(field(o.d, "spacing")->text(), "10");
    EXPECT_EQ(list(o.d, "bridges")->currentText(), "1 — tylko góra");
    EXPECT_EQ(list(o.d, "bridge_dir")->currentText(), "Pion");
}

TEST_F(TextDialogTest, StoredValuesAreReadWithTheirDefaults) {
    struct Case {
        const char* key;
        QVariant stored;
        const char* control;
        const char* shown;  // the control's text or, for the buttons, "on"/"off"
    };
    const Case cases[] = {
        {"text/height", "abc", "height", "5"},
        {"text/height", "inf", "height", "5"},
        {"text/halign", 9, "halign", "Do prawej"},
        {"text/halign", -4, "halign", "Do lewej"},
        {"text/bold", "TRUE", "bold", "on"},
        {"text/bold", "1", "bold", "on"},
        {"text/bold", "tak", "bold", "off"},
        {"ltext/mode", "zigzag", "mode", "Napis wycinany w blasze (mostki)"},
        {"ltext/bridges", 5, "bridges", "2 — góra i dół"},
        {"ltext/bridge_dir", "h", "bridge_dir", "Poziom"},
        {"ltext/bridge_dir", "diagonal", "bridge_dir", "Auto"},
        {"ltext/font", "", "font", "Arial"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        {
            QSettings s("Halvern", "Ostranvelde");
            s.clear();
            s.setValue(c.key, c.stored);
        }
        Opened o(QString(c.key).startsWith("ltext"));
        QWidget* w = o.d.findChild<QWidget*>(c.control);
        ASSERT_TRUE(w);
        QString shown;
        if (auto* f = qobject_cast<QLineEdit*>(w))
            shown = f->text();
        else if (auto* l = qobject_cast<QComboBox*>(w))
            shown = l->currentText();
        else if (auto* b = qobject_cast<QPushButton*>(w))
            shown = b->isChecked() ? "on" : "off";
        EXPECT_EQ(shown, QString::fromUtf8(c.shown));
    }
}

TEST_F(TextDialogTest, EditingLoadsTheEntityAndOverwritesTheRememberedValues) {
    QSettings("Halvern", "Ostranvelde").setValue("ltext/height", "33");
    LaserText e;
    e.text = "B8";
    e.font = "";
    e.height = 12.345;
    e.rotation = 45;
    e.halign = HAlign::Right;
    e.valign = VAlign::Middle;
    e.mode = LaserMode::Outline;
    e.bridge = 2.5;
    e.bridges = 1;
    e.bridge_dir = BridgeDir::Horizontal;
    e.spacing = 0;
    e.bar = 0;
    e.bold = false;
    Opened o(false, &e);
    EXPECT_TRUE(o.d.laser());
    EXPECT_EQ(content(o.d)->toPlainText(), "B8");
    EXPECT_EQ(list(o.d, "font")->currentText(), "Arial") << "an empty family shows as Arial";
    EXPECT_EQ(field(o.d, "height")->text(), "12,35") << "the entity, not the remembered 33";
    EXPECT_EQ(field(o.d, "rotation")->text(), "45");
    EXPECT_EQ(list(o.d, "halign")->currentText(), "Do prawej");
    EXPECT_EQ(list(o.d, "mode")->currentText(), "Litery jako detale (bez mostków)");
    EXPECT_EQ(field(o.d, "bridge")->text(), "2,5");
    EXPECT_EQ(list(o.d, "bridges")->currentText(), "1 — tylko góra");
    EXPECT_EQ(list(o.d, "bridge_dir")->currentText(), "Poziom");
    EXPECT_EQ(field(o.d, "spacing")->text(), "");
    EXPECT_EQ(field(o.d, "bar")->text(), "");
    EXPECT_FALSE(child<QPushButton>(o.d, "bold")->isChecked());

    const auto ent = o.d.entity();
    ASSERT_TRUE(ent);
    ASSERT_EQ(ent->kind(), Kind::LaserText);
    EXPECT_EQ(ent->valign, VAlign::Middle) << "the edited entity's vertical alignment kept";
    EXPECT_EQ(ent->pos, (Pt{0, 0}));
    EXPECT_EQ(ent->font, "Arial");
    EXPECT_EQ(static_cast<const LaserText&>(*ent).bridge_dir, BridgeDir::Horizontal);
    const auto keys = [](const nlohmann::ordered_json& j) {
        std::vector<std::string> out;
        for (auto it = j.begin(); it != j.end(); ++it) out.push_back(it.key());
        return out;
    };
    EXPECT_EQ(keys(o.d.values()->json()),
              (std::vector<std::string>{"text", "font", "bold", "italic", "height", "rotation", "halign", "spacing",
                                        "mode", "bridge", "bridges", "bridge_dir", "bar"}));
    // The values laid over the entity's state give the edit the caller pushes.
    auto edited = std::static_pointer_cast<LaserText>(e.clone());
    edited->set_state_json(o.d.values()->json());
    EXPECT_EQ(edited->height, 12.35);
    EXPECT_EQ(edited->valign, VAlign::Middle);
    test::click(&o.d.ok_button());
    EXPECT_EQ(store.stored("ltext/height"), "12.35");
    EXPECT_EQ(store.stored("ltext/mode"), "outline");

    Text plain;
    plain.text = "x";
    plain.valign = VAlign::Top;
    Opened p(false, &plain);
    EXPECT_FALSE(p.d.laser());
    EXPECT_EQ(p.d.values()->json().size(), 7u) << "a plain text has no laser keys";
    EXPECT_EQ(p.d.entity()->kind(), Kind::Text);
    EXPECT_EQ(p.d.entity()->valign, VAlign::Top);
    Opened fresh(false);
    EXPECT_EQ(fresh.d.entity()->valign, VAlign::Baseline) << "a new text keeps the class default";
}

TEST_F(TextDialogTest, BridgePlaceholderAndControlsByMode) {
    {
        Opened o(true);
        QLineEdit* bridge = field(o.d, "bridge");
        struct Step {
            const char* height;
            const char* placeholder;
        };
        for (const Step& s :
             {Step{"20", "auto (1,6)"}, Step{"50", "auto (4)"}, Step{"100", "auto (5)"}, Step{"5", "auto (1)"},
              Step{"abc", "auto"}, Step{"0", "auto"}, Step{"17,5", "auto (1,4)"}}) {
            o.retype("height", s.height);
            EXPECT_EQ(bridge->placeholderText(), QString::fromUtf8(s.placeholder)) << s.height;
        }
        // Typed and cleared: the last automatic text stays, the empty field is automatic.
        o.retype("bridge", "3");
        o.retype("bridge", "");
        o.retype("height", "50");
        EXPECT_EQ(bridge->placeholderText(), "auto (1,4)");
        EXPECT_EQ(o.d.values()->laser->bridge, 0.0);
    }
    {
        LaserText e;
        e.bridge = 2;
        Opened o(true, &e);
        o.retype("height", "50");
        EXPECT_EQ(field(o.d, "bridge")->placeholderText(), "") << "a loaded bridge is the user's";
    }
    Opened o(true);
    o.retype("bridge", "2");
    o.retype("bar", "");
    struct Mode {
        const char* label;
        bool stencil;
    };
    for (const Mode& m :
         {Mode{"Litery jako detale (bez mostków)", false}, Mode{"Napis wycinany w blasze (mostki)", true}}) {
        o.choose("mode", QString::fromUtf8(m.label));
        for (const char* name : {"bridge", "bridges", "bridge_dir"})
            EXPECT_EQ(o.d.findChild<QWidget*>(name)->isEnabled(), m.stencil) << name;
        EXPECT_EQ(field(o.d, "bar")->isEnabled(), !m.stencil);
        const auto v = o.d.values();
        ASSERT_TRUE(v);
        EXPECT_EQ(v->laser->bridge, 2.0) << "returned whatever the mode";
        EXPECT_EQ(v->laser->mode, m.stencil ? LaserMode::Stencil : LaserMode::Outline);
    }
}

TEST_F(TextDialogTest, InformationLabel) {
    Opened o(true);
    const auto e = std::static_pointer_cast<LaserText>(o.d.entity());
    const Box b = e->bbox();
    const QString size =
        "Gabaryt: <b>" + number_text(b.xmax - b.xmin) + " × " + number_text(b.ymax - b.ymin) + "</b> mm";
    EXPECT_EQ(o.info(),
              size + " · konturów: <b>" + QString::number(e->contours().size()) + "</b> · mostek: <b>1,6</b> mm");
    EXPECT_GT(e->contours().size(), 5u);
    o.retype("bridge", "0,5");
    EXPECT_TRUE(o.info().endsWith(
        "<br><span style='color:#C0392B'><b>Uwaga:</b> mostek poniżej 1 mm może się przepalić</span>"));
    o.choose("mode", "Litery jako detale (bez mostków)");
    EXPECT_FALSE(o.info().contains("mostek")) << o.info().toStdString();
    EXPECT_TRUE(o.info().contains("konturów: <b>"));

    Opened plain(false);
    EXPECT_TRUE(plain.info().startsWith("Gabaryt: <b>"));
    EXPECT_FALSE(plain.info().contains("·"));
}

TEST_F(TextDialogTest, WarningsWithoutFontsAndForIslandsLeft) {
    {
        const ScopedFontServices none(nullptr);
        Opened o(true);
        o.retype("bridge", "0,5");
        EXPECT_TRUE(o.info().contains("konturów: <b>0</b>"));
        EXPECT_TRUE(
            o.info().endsWith("<b>Uwaga:</b> mostek poniżej 1 mm może się przepalić; brak dostępu do czcionek — "
                              "kontury niedostępne</span>"))
            << o.info().toStdString();
        o.choose("mode", "Litery jako detale (bez mostków)");
        EXPECT_TRUE(o.info().contains("brak dostępu do czcionek")) << "in any mode";
    }
    // A letter whose hole is far too small for a bridge.
    auto font = std::make_shared<test::FakeFonts>();
    font->outline = [](std::string_view, double) {
        const double e = 1e-8;
        return GlyphOutline{
            geosx::polygon({{0, 0}, {0.5, 0}, {0.5, 1}, {0, 1}, {0, 0}},
                           {{{0.2, 0.5}, {0.2, 0.5 + e}, {0.2 + e, 0.5 + e}, {0.2 + e, 0.5}, {0.2, 0.5}}}),
            0.5};
    };
    const ScopedFontServices use(font);
    Opened o(true);
    test::type(content(o.d), "I");
    o.settle();
    EXPECT_TRUE(o.info().contains("<b>Uwaga:</b> wysepek bez mostka: 1 — zmień kierunek albo szerokość mostka</span>"))
        << o.info().toStdString();
}

TEST_F(TextDialogTest, PreviewWaitsForQuietBeforeBuilding) {
    Opened o(true, nullptr, 5.0, /*quick=*/false);
    EXPECT_EQ(o.d.preview_timer().interval(), 120);
    EXPECT_TRUE(o.d.preview_timer().isSingleShot());
    const Text* shown = o.d.preview().entity();
    ASSERT_TRUE(shown) << "the preview is there at once when the dialog opens";
    test::type(content(o.d), "ABC");
    QTest::keyClicks(field(o.d, "height"), "5");
    EXPECT_TRUE(o.d.preview_timer().isActive());
    EXPECT_EQ(o.d.preview().entity(), shown) << "no preview per keystroke";
    o.settle();
    ASSERT_NE(o.d.preview().entity(), shown);
    EXPECT_EQ(o.d.preview().entity()->text, "ABC");
    EXPECT_EQ(o.d.preview().entity()->height, 205.0);
}

TEST_F(TextDialogTest, PreviewPixels) {
    const QColor sheet("#C8C4BC"), cut("#C8410A"), cross("#2FB8E8");
    // Pixels of a colour within a tolerance that allows the blend of
    // antialiased edges; the cross is the only blue of the picture.
    auto count = [](const QImage& img, const QColor& c) {
        const bool blue = c == QColor("#2FB8E8");
        int n = 0;
        for (int y = 0; y < img.height(); ++y) {
            for (int x = 0; x < img.width(); ++x) {
                const QColor p = img.pixelColor(x, y);
                n += blue ? (p.blue() > p.red() + 60 && p.blue() > 150)
                          : (std::abs(p.red() - c.red()) <= 12 && std::abs(p.green() - c.green()) <= 12 &&
                             std::abs(p.blue() - c.blue()) <= 12);
            }
        }
        return n;
    };
    struct Case {
        bool laser;
        const char* mode;
        QColor background, letters;
        const char* png;
    };
    const Case cases[] = {
        {true, "Napis wycinany w blasze (mostki)", sheet, Qt::white, "text_dialog_stencil.png"},
        {true, "Litery jako detale (bez mostków)", Qt::white, sheet, "text_dialog_outline.png"},
        {false, nullptr, Qt::white, QColor("#1A1814"), "text_dialog_plain.png"},
    };
    const std::filesystem::path out = std::filesystem::path(test::binary_dir()) / "test_output";
    std::filesystem::create_directories(out);
    for (const Case& c : cases) {
        Opened o(c.laser);
        if (c.mode) o.choose("mode", QString::fromUtf8(c.mode));
        // The whole dialog, for a person to look at.
        o.d.grab().save(QString::fromStdString((out / c.png).string()));
        const QImage img = o.d.preview().grab().toImage();
        SCOPED_TRACE(c.mode ? c.mode : "plain");
        EXPECT_TRUE(test::near_color(img.pixelColor(5, 5), c.background));
        EXPECT_TRUE(test::near_color(img.pixelColor(0, img.height() / 2), QColor("#D4CFC8"))) << "the frame";
        EXPECT_GT(count(img, c.letters), 200);
        EXPECT_EQ(count(img, cut) > 50, c.laser) << "cut lines only for laser contours";
        EXPECT_GT(count(img, cross), 8) << "the insertion point";
    }
    Opened o(false);
    test::retype(content(o.d), "");
    o.settle();
    const QImage empty = o.d.preview().grab().toImage();
    EXPECT_GT(count(empty, QColor("#8A8680")), 20) << "„Wpisz treść”";
    EXPECT_EQ(count(empty, cross), 0);
}

TEST_F(TextDialogTest, StencilFontLinks) {
    testing::set_families([] {
        return QStringList{"DejaVu Sans", "Big Shoulders Stencil Text", "My stencil", "Gunplay", "Allerta Stencil",
                           "Stencil"};
    });
    {
        Opened o(true);
        QWidget* row = child<QWidget>(o.d, "stencil_links");
        QStringList shown;
        QList<QLabel*> links;
        for (QLabel* l : row->findChildren<QLabel*>()) {
            shown << l->text();
            if (l->text().contains("<a ")) links << l;
        }
        EXPECT_EQ(shown.first(), "Szablonowe w systemie: ");
        ASSERT_EQ(links.size(), 4) << "the first four";
        const QStringList want{"Stencil", "Allerta Stencil", "Gunplay", "Big Shoulders Stencil Text"};
        for (int i = 0; i < 4; ++i) EXPECT_TRUE(links[i]->text().contains(">" + want[i] + "</a>"));
        EXPECT_EQ(shown.count(" · "), 3);
        test::click_link(links[2]);
        o.settle();
        EXPECT_EQ(list(o.d, "font")->currentText(), "Gunplay");
        EXPECT_EQ(o.d.values()->font, "Gunplay");
    }
    testing::set_families([] { return QStringList{"DejaVu Sans", "Liberation Sans"}; });
    {
        Opened o(false);
        EXPECT_EQ(o.d.findChild<QWidget*>("stencil_links"), nullptr) << "only when stencil fonts are installed";
    }
    testing::set_families({});
}

TEST_F(TextDialogTest, PalettePickInsertsAtTheCursor) {
    Opened o(true);
    QPlainTextEdit* editor = content(o.d);
    test::focus(editor);
    test::key(editor, Qt::Key_Home);
    test::key(editor, Qt::Key_Right);
    test::key(editor, Qt::Key_Right);
    auto* button = child<QToolButton>(o.d, "symbols");
    EXPECT_EQ(button->text(), "Znaki ▾");
    QString tip;
    test::when_modal([&] {
        auto* grid = button->menu()->findChild<symbol_picker::SymbolGrid*>();
        ASSERT_TRUE(grid);
        for (QToolButton* b : grid->findChildren<QToolButton*>())
            if (b->text() == "→") {
                tip = b->toolTip();
                test::click(b);
            }
    });
    test::click(button);
    EXPECT_EQ(tip, "w prawo  (U+2192)");
    EXPECT_EQ(editor->toPlainText(), "NA→PIS");
    EXPECT_EQ(o.d.focusWidget(), editor) << "the editor has the focus back";
    o.settle();
    EXPECT_EQ(o.d.values()->text, "NA→PIS");
}

}  // namespace
}  // namespace vm::dialogs
