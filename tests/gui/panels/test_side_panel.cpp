// The side panel host: pages by key, configure and the temporary tab, tab
// texts and tooltips, the pin; the icon strip; the slide-out controller
// (placement on both sides, stickiness, each rule that keeps the overlay,
// the repeated hide attempt); the settings dialog. Driven through real
// clicks, keys and pointer positions on the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDialogButtonBox>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>
#include <string>
#include <vector>

#include "gui/panels/auto_hide.h"
#include "gui/panels/panel_settings.h"
#include "gui/panels/side_panel.h"
#include "gui/widgets/icons.h"
#include "support/qt_print.h"

namespace vm::panels {
namespace {

QString qstr(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// A panel with all five pages registered in the window's order.
struct Panel {
    SidePanel p;
    std::vector<QString> changes;
    Panel() {
        for (const PageInfo& i : PAGES) p.add_page(qstr(i.key), new QLabel(qstr(i.title)), qstr(i.icon), qstr(i.title));
        QObject::connect(&p, &SidePanel::key_changed, [this](const QString& k) { changes.push_back(k); });
        p.resize(400, 500);
        p.show();
    }
    QStringList texts() const {
        QStringList out;
        for (int i = 0; i < p.tabs()->count(); ++i) out << p.tabs()->tabText(i);
        return out;
    }
    QStringList tips() const {
        QStringList out;
        for (int i = 0; i < p.tabs()->count(); ++i) out << p.tabs()->tabToolTip(i);
        return out;
    }
    void click_tab(int i) {
        QTabBar* bar = p.tabs()->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
    }
};

const QStringList ALL{"props", "layers", "parts", "library", "calc"};

TEST(SidePanel, AddPageWaitsForConfigureAndRegistersInOrder) {
    Panel t;
    EXPECT_EQ(t.p.tabs()->count(), 0);
    EXPECT_EQ(t.p.keys(), ALL);
    EXPECT_EQ(t.p.order(), ALL);
    EXPECT_EQ(t.p.visible(), ALL);
    EXPECT_EQ(t.p.title("calc"), "Kalkulator");
    EXPECT_EQ(t.p.title("nieznany"), "nieznany");
    EXPECT_FALSE(t.p.current_key());
    t.p.configure(t.p.order(), t.p.visible());
    EXPECT_EQ(t.p.shown_keys(), ALL);
    EXPECT_EQ(t.p.current_key(), "props");
    EXPECT_EQ(t.changes, std::vector<QString>{"props"});
    EXPECT_FALSE(t.p.key_at(7));
    EXPECT_EQ(t.p.key_at(2), "parts");
}

TEST(SidePanel, TabWidgetLook) {
    Panel t;
    QTabWidget* tabs = t.p.tabs();
    EXPECT_TRUE(tabs->documentMode());
    EXPECT_FALSE(tabs->usesScrollButtons());
    EXPECT_FALSE(tabs->tabBar()->expanding());
    EXPECT_EQ(tabs->iconSize(), QSize(18, 18));
    EXPECT_EQ(tabs->minimumWidth(), 310);
    EXPECT_EQ(tabs->cornerWidget(Qt::TopRightCorner), t.p.pin());
    t.p.configure({}, ALL);
    for (int i = 0; i < tabs->count(); ++i)
        EXPECT_EQ(icons::name_of(tabs->tabIcon(i)), PAGES[static_cast<std::size_t>(i)].key);
}

TEST(SidePanel, ConfigureCases) {
    struct Case {
        const char* what;
        QStringList order, visible;
        QStringList want_order, want_shown;
    };
    const std::vector<Case> cases{
        {"a stranger dropped, the rest appended in registration order",
         {"calc", "nieznany"},
         {"calc"},
         {"calc", "props", "layers", "parts", "library"},
         {"calc"}},
        {"nothing visible: the first of the order alone",
         {"library", "parts"},
         {},
         {"library", "parts", "props", "layers", "calc"},
         {"library"}},
        {"visible follows the order, not its own",
         {"calc", "parts", "props"},
         {"props", "calc", "zzz"},
         {"calc", "parts", "props", "layers", "library"},
         {"calc", "props"}},
        {"a repeated key counts once",
         {"parts", "parts"},
         ALL,
         {"parts", "props", "layers", "library", "calc"},
         {"parts", "props", "layers", "library", "calc"}},
    };
    for (const Case& c : cases) {
        Panel t;
        t.p.configure(c.order, c.visible);
        EXPECT_EQ(t.p.order(), c.want_order) << c.what;
        EXPECT_EQ(t.p.visible(), c.want_shown) << c.what;
        EXPECT_EQ(t.p.shown_keys(), c.want_shown) << c.what;
        EXPECT_EQ(t.p.current_key(), c.want_shown.front()) << c.what;
        EXPECT_EQ(t.changes.back(), c.want_shown.front()) << c.what;
        EXPECT_EQ(t.texts().front(), t.p.title(c.want_shown.front())) << c.what;
    }
}

TEST(SidePanel, ConfigureKeepsTheCurrentPageAndAlwaysSignals) {
    Panel t;
    t.p.configure({}, ALL);
    t.click_tab(3);
    ASSERT_EQ(t.p.current_key(), "library");
    t.changes.clear();
    t.p.configure({"calc", "library"}, {"calc", "library", "parts"});
    EXPECT_EQ(t.p.current_key(), "library");
    EXPECT_EQ(t.changes, std::vector<QString>{"library"}) << "one key_changed, at the end";
    t.changes.clear();
    t.p.configure(t.p.order(), t.p.visible());
    EXPECT_EQ(t.changes, std::vector<QString>{"library"}) << "sent even when nothing changed";
    t.p.configure(t.p.order(), {"parts"});
    EXPECT_EQ(t.p.current_key(), "parts") << "a page no longer shown gives way to the first tab";
}

TEST(SidePanel, OnlyTheCurrentTabCarriesTextAllCarryTooltips) {
    Panel t;
    t.p.configure({}, ALL);
    EXPECT_EQ(t.texts(), (QStringList{"Właściwości", "", "", "", ""}));
    EXPECT_EQ(t.tips(), (QStringList{"Właściwości", "Warstwy", "Detale", "Biblioteka", "Kalkulator"}));
    t.changes.clear();
    t.click_tab(4);
    EXPECT_EQ(t.texts(), (QStringList{"", "", "", "", "Kalkulator"}));
    EXPECT_EQ(t.changes, std::vector<QString>{"calc"});
    EXPECT_EQ(t.p.current_key(), "calc");
}

TEST(SidePanel, ShowKeyOfASwitchedOffPageIsATemporaryTab) {
    Panel t;
    t.p.configure({}, {"props", "parts"});
    const QString note = qstr(TEMP_NOTE);
    t.changes.clear();
    EXPECT_FALSE(t.p.show_key("nieznany"));
    EXPECT_TRUE(t.changes.empty());
    EXPECT_EQ(t.p.shown_keys(), (QStringList{"props", "parts"}));

    EXPECT_TRUE(t.p.show_key("calc"));
    EXPECT_EQ(t.p.shown_keys(), (QStringList{"props", "parts", "calc"}));
    EXPECT_EQ(t.p.temp(), "calc");
    EXPECT_EQ(t.p.current_key(), "calc");
    EXPECT_EQ(t.changes.back(), "calc");
    EXPECT_EQ(t.tips().back(), "Kalkulator" + note);
    EXPECT_EQ(t.texts(), (QStringList{"", "", "Kalkulator"}));

    // A second switched-off page takes the temporary tab's place.
    EXPECT_TRUE(t.p.show_key("layers"));
    EXPECT_EQ(t.p.shown_keys(), (QStringList{"props", "parts", "layers"}));
    EXPECT_EQ(t.p.temp(), "layers");
    EXPECT_EQ(t.tips().back(), "Warstwy" + note);

    // A shown page through show_key: no temporary tab, the old one goes.
    EXPECT_TRUE(t.p.show_key("parts"));
    EXPECT_EQ(t.p.shown_keys(), (QStringList{"props", "parts"}));
    EXPECT_FALSE(t.p.temp());
    EXPECT_EQ(t.p.current_key(), "parts");

    // Choosing another tab by a click removes the temporary one.
    t.p.show_key("library");
    ASSERT_EQ(t.p.shown_keys().size(), 3);
    t.changes.clear();
    t.click_tab(0);
    EXPECT_EQ(t.p.shown_keys(), (QStringList{"props", "parts"}));
    EXPECT_FALSE(t.p.temp());
    EXPECT_EQ(t.changes, std::vector<QString>{"props"});
    EXPECT_EQ(t.texts(), (QStringList{"Właściwości", ""}));
    EXPECT_EQ(t.tips(), (QStringList{"Właściwości", "Detale"}));

    // configure ends a temporary tab too.
    t.p.show_key("calc");
    t.p.configure(t.p.order(), t.p.visible());
    EXPECT_EQ(t.p.shown_keys(), (QStringList{"props", "parts"}));
    EXPECT_FALSE(t.p.temp());
}

TEST(SidePanel, PinSignalsOnlyOnAUserClick) {
    Panel t;
    t.p.configure({}, ALL);
    QToolButton* pin = t.p.pin();
    std::vector<bool> toggled;
    QObject::connect(&t.p, &SidePanel::lock_toggled, [&](bool on) { toggled.push_back(on); });
    EXPECT_FALSE(t.p.locked()) << "a new panel starts unlocked";
    EXPECT_TRUE(pin->isCheckable());
    EXPECT_TRUE(pin->autoRaise());
    EXPECT_EQ(pin->iconSize(), QSize(16, 16));
    EXPECT_EQ(icons::name_of(pin->icon()), "pin_off");
    EXPECT_EQ(pin->toolTip(), qstr(PIN_FREE_TIP));

    t.p.set_locked(true);
    EXPECT_TRUE(toggled.empty());
    EXPECT_TRUE(t.p.locked());
    EXPECT_EQ(icons::name_of(pin->icon()), "pin");
    EXPECT_EQ(pin->toolTip(), qstr(PIN_LOCKED_TIP));

    QTest::mouseClick(pin, Qt::LeftButton);
    EXPECT_EQ(toggled, std::vector<bool>{false});
    EXPECT_EQ(icons::name_of(pin->icon()), "pin_off");
    EXPECT_EQ(pin->toolTip(), qstr(PIN_FREE_TIP));
    QTest::mouseClick(pin, Qt::LeftButton);
    EXPECT_EQ(toggled, (std::vector<bool>{false, true}));
    EXPECT_EQ(pin->toolTip(), qstr(PIN_LOCKED_TIP));
}

// ---- strip -----------------------------------------------------------------

std::vector<PanelStrip::Item> strip_items(const QStringList& keys) {
    std::vector<PanelStrip::Item> out;
    for (const PageInfo& i : PAGES)
        if (keys.contains(qstr(i.key))) out.push_back({qstr(i.key), qstr(i.icon), qstr(i.title)});
    return out;
}

void send_enter(QWidget* w) {
    QEnterEvent e(QPointF(2, 2), QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(w, &e);
}

void send_leave(QWidget* w) {
    QEvent e(QEvent::Leave);
    QApplication::sendEvent(w, &e);
}

TEST(PanelStrip, ButtonsHoverClickAndMarks) {
    PanelStrip s;
    EXPECT_EQ(s.objectName(), "panelstrip");
    EXPECT_EQ(s.width(), STRIP_W);
    EXPECT_EQ(s.minimumWidth(), STRIP_W);
    EXPECT_EQ(s.maximumWidth(), STRIP_W);
    std::vector<QString> hovered;
    QObject::connect(&s, &PanelStrip::hovered, [&](const QString& k) { hovered.push_back(k); });
    s.set_keys(strip_items({"props", "parts", "calc"}));
    s.resize(STRIP_W, 400);
    s.show();
    ASSERT_EQ(s.buttons().size(), 3u);
    QToolButton* calc = s.button("calc");
    ASSERT_TRUE(calc);
    EXPECT_EQ(calc->toolTip(), "Kalkulator");
    EXPECT_EQ(icons::name_of(calc->icon()), "calc");
    EXPECT_EQ(calc->iconSize(), QSize(18, 18));
    EXPECT_TRUE(calc->isCheckable());
    EXPECT_LT(s.button("props")->y(), s.button("parts")->y());
    EXPECT_LT(s.button("parts")->y(), calc->y());

    send_enter(s.button("parts"));
    QTest::mouseClick(calc, Qt::LeftButton);
    EXPECT_EQ(hovered, (std::vector<QString>{"parts", "calc"}));

    s.mark("parts");
    EXPECT_TRUE(s.button("parts")->isChecked());
    EXPECT_FALSE(calc->isChecked());
    s.mark(std::nullopt);
    for (const auto& [k, b] : s.buttons()) EXPECT_FALSE(b->isChecked()) << k.toStdString();

    // Rebuilt: the old buttons neither stay nor speak.
    QPointer<QToolButton> old = calc;
    s.set_keys(strip_items({"layers"}));
    EXPECT_EQ(s.buttons().size(), 1u);
    EXPECT_FALSE(s.button("calc"));
    hovered.clear();
    if (old) send_enter(old);
    EXPECT_TRUE(hovered.empty());
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(old);
}

// ---- auto-hide ---------------------------------------------------------------

// The drawing row of the window in small: a drawing and the strip side by
// side, the overlay a free child above them.
struct Row {
    QWidget host;
    QWidget* drawing = nullptr;
    PanelStrip* strip = nullptr;
    QWidget* overlay = nullptr;
    QLineEdit* field = nullptr;
    QComboBox* combo = nullptr;
    QPushButton* button = nullptr;
    bool busy = false;
    std::unique_ptr<AutoHide> ah;

    explicit Row(int w, const QString& side = "right") {
        auto* lay = new QHBoxLayout(&host);
        lay->setContentsMargins(0, 0, 0, 0);
        lay->setSpacing(0);
        drawing = new QWidget(&host);
        strip = new PanelStrip(&host);
        strip->set_keys(strip_items(ALL));
        if (side == "left") lay->addWidget(strip);
        lay->addWidget(drawing, 1);
        if (side != "left") lay->addWidget(strip);
        overlay = new QWidget(&host);
        auto* v = new QVBoxLayout(overlay);
        field = new QLineEdit(overlay);
        combo = new QComboBox(overlay);
        combo->addItems({"a", "b", "c"});
        button = new QPushButton("x", overlay);
        v->addWidget(field);
        v->addWidget(combo);
        v->addWidget(button);
        overlay->hide();
        ah = std::make_unique<AutoHide>(&host, overlay, strip, [this] { return busy; });
        ah->side = side;
        host.move(50, 60);
        host.resize(w, 400);
        host.show();
        host.activateWindow();
        QApplication::setActiveWindow(&host);
        drawing->setFocusPolicy(Qt::StrongFocus);
        drawing->setFocus();  // as the canvas has it
        QCursor::setPos(far());
    }
    QPoint far() const { return host.mapToGlobal(QPoint(-500, -500)); }
    QPoint inside(QWidget* w) const { return w->mapToGlobal(QPoint(w->width() / 2, w->height() / 2)); }
};

TEST(AutoHide, PlacesTheOverlayBesideTheStripOnEitherSide) {
    struct Case {
        const char* side;
        int host_w, width, want_w;
    };
    const std::vector<Case> cases{
        {"right", 1000, 330, 330}, {"right", 300, 330, 232}, {"right", 200, 330, 200}, {"right", 1000, 250, 250},
        {"left", 1000, 330, 330},  {"left", 300, 330, 232},  {"left", 200, 330, 200},
    };
    for (const Case& c : cases) {
        Row r(c.host_w, c.side);
        r.ah->width = c.width;
        r.ah->show();
        const QRect g = r.overlay->geometry();
        const std::string what = std::string(c.side) + " " + std::to_string(c.host_w);
        EXPECT_EQ(g.width(), c.want_w) << what;
        EXPECT_EQ(g.y(), 0) << what;
        EXPECT_EQ(g.height(), 400) << what;
        if (std::string(c.side) == "left") {
            EXPECT_EQ(r.strip->x(), 0) << what;
            EXPECT_EQ(g.x(), STRIP_W) << what << ": starts right of the strip";
        } else {
            EXPECT_EQ(r.strip->x(), c.host_w - STRIP_W) << what;
            EXPECT_EQ(g.right() + 1, r.strip->x()) << what << ": ends where the strip begins";
        }
        EXPECT_TRUE(r.ah->is_shown());
    }
}

TEST(AutoHide, TheOverlayIsNeverNarrowerThanItsPagesNeedWhileTheRowHasRoom) {
    for (int host_w : {1000, 420, 300}) {
        Row r(host_w);
        r.field->setMinimumWidth(300);  // as the side panel's pages need 310
        const int need = r.overlay->minimumSizeHint().width();
        ASSERT_GT(need, 300);
        r.ah->width = 250;  // a stored width below it
        r.ah->show();
        const int room = host_w - STRIP_W - AutoHide::HOST_MARGIN;
        // As wide as the pages need, or as the row has room for.
        EXPECT_EQ(r.overlay->width(), std::max(std::min(250, std::max(room, 200)), std::min(need, room))) << host_w;
        if (room >= need) {
            EXPECT_EQ(r.overlay->width(), need) << host_w;
        }
    }
}

TEST(AutoHide, ShowRaisesAboveTheDrawingAndHideStopsEverything) {
    Row r(800);
    r.ah->show();
    EXPECT_TRUE(r.overlay->isVisible());
    // Raised: the overlay, not the drawing, is what lies under its middle.
    QWidget* top = r.host.childAt(r.overlay->geometry().center());
    EXPECT_TRUE(top == r.overlay || r.overlay->isAncestorOf(top));
    send_leave(r.overlay);
    EXPECT_TRUE(r.ah->timer()->isActive());
    EXPECT_EQ(r.ah->timer()->interval(), HIDE_MS);
    r.ah->hide();
    EXPECT_FALSE(r.ah->timer()->isActive());
    EXPECT_FALSE(r.ah->is_shown());
}

TEST(AutoHide, StickyStaysUntilThePointerHasBeenInAndOut) {
    Row r(800);
    r.ah->show(true);
    EXPECT_TRUE(r.ah->sticky());
    r.ah->show();
    EXPECT_TRUE(r.ah->sticky()) << "a plain show keeps an earlier sticky state";
    send_leave(r.overlay);
    EXPECT_FALSE(r.ah->timer()->isActive());
    r.ah->try_hide();
    EXPECT_TRUE(r.ah->is_shown()) << "the pointer is elsewhere, yet a sticky overlay stays";
    EXPECT_FALSE(r.ah->timer()->isActive()) << "and no attempt follows";

    send_enter(r.strip);
    EXPECT_FALSE(r.ah->sticky());
    send_leave(r.strip);
    EXPECT_TRUE(r.ah->timer()->isActive());
    r.ah->try_hide();
    EXPECT_FALSE(r.ah->is_shown());

    r.ah->show(true);
    r.ah->hide();
    EXPECT_FALSE(r.ah->sticky()) << "hide ends stickiness";
}

TEST(AutoHide, EachMustStayRuleKeepsTheOverlayAndTheAttemptRepeats) {
    Row r(800);
    r.strip->mark("calc");
    r.ah->show();
    send_enter(r.overlay);
    EXPECT_FALSE(r.ah->timer()->isActive());
    send_leave(r.overlay);
    ASSERT_TRUE(r.ah->timer()->isActive());
    EXPECT_FALSE(r.ah->must_stay()) << "nothing holds it yet";

    struct Rule {
        const char* what;
        std::function<void()> on, off;
    };
    const std::vector<Rule> rules{
        {"pointer over the overlay", [&] { QCursor::setPos(r.inside(r.overlay)); }, [&] { QCursor::setPos(r.far()); }},
        {"pointer over the strip", [&] { QCursor::setPos(r.inside(r.strip)); }, [&] { QCursor::setPos(r.far()); }},
        {"an open drop-down list", [&] { r.combo->showPopup(); }, [&] { r.combo->hidePopup(); }},
        {"a focused line edit", [&] { r.field->setFocus(); }, [&] { r.button->setFocus(); }},
        {"a focused combo box", [&] { r.combo->setFocus(); }, [&] { r.drawing->setFocus(); }},
        {"busy", [&] { r.busy = true; }, [&] { r.busy = false; }},
    };
    for (const Rule& rule : rules) {
        rule.on();
        QApplication::processEvents();
        EXPECT_TRUE(r.ah->must_stay()) << rule.what;
        r.ah->try_hide();
        EXPECT_TRUE(r.ah->is_shown()) << rule.what;
        EXPECT_TRUE(r.ah->timer()->isActive()) << rule.what << ": tried again";
        EXPECT_EQ(r.ah->timer()->interval(), HIDE_MS) << rule.what;
        EXPECT_TRUE(r.strip->button("calc")->isChecked()) << rule.what;
        rule.off();
        QApplication::processEvents();
        EXPECT_FALSE(r.ah->must_stay()) << rule.what << " ended";
    }
    // A focused button of the overlay is no reason to stay; the first
    // attempt after all rules ended hides the overlay and clears the marks.
    r.button->setFocus();
    ASSERT_TRUE(r.button->hasFocus());
    r.ah->try_hide();
    EXPECT_FALSE(r.ah->is_shown());
    EXPECT_FALSE(r.ah->timer()->isActive());
    EXPECT_FALSE(r.strip->button("calc")->isChecked());
    EXPECT_FALSE(r.ah->must_stay()) << "a hidden overlay never must stay";
}

TEST(AutoHide, TheTimerHidesTheOverlayOnItsOwn) {
    Row r(800);
    r.ah->show();
    send_leave(r.overlay);
    ASSERT_TRUE(r.ah->timer()->isActive());
    // Only the event loop runs the timer: the overlay goes without a call.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !r.ah->is_shown(); }, 5000));
}

TEST(AutoHide, AStripHiddenFromViewHoldsNothing) {
    Row r(800);
    r.ah->show();
    QCursor::setPos(r.inside(r.strip));
    EXPECT_TRUE(r.ah->must_stay());
    r.strip->hide();
    EXPECT_FALSE(r.ah->must_stay());
}

// ---- settings dialog ---------------------------------------------------------

QStringList list_titles(const QListWidget* l) {
    QStringList out;
    for (int i = 0; i < l->count(); ++i) out << l->item(i)->text();
    return out;
}

TEST(PanelSettingsDialog, FormFromThePanel) {
    Panel t;
    t.p.configure({"calc", "props"}, {"calc", "parts"});
    PanelSettingsDialog d(t.p, "left", false);
    EXPECT_EQ(d.windowTitle(), "Panel boczny");
    EXPECT_EQ(d.minimumWidth(), 380);
    QListWidget* l = d.list();
    EXPECT_EQ(list_titles(l), (QStringList{"Kalkulator", "Właściwości", "Warstwy", "Detale", "Biblioteka"}));
    EXPECT_EQ(l->currentRow(), 0);
    EXPECT_EQ(l->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(l->item(1)->checkState(), Qt::Unchecked);
    EXPECT_EQ(l->item(3)->checkState(), Qt::Checked);
    EXPECT_EQ(icons::name_of(l->item(0)->icon()), "calc");
    EXPECT_EQ(d.up_button()->text(), "↑");
    EXPECT_EQ(d.down_button()->text(), "↓");
    EXPECT_EQ(d.up_button()->width(), 40);
    EXPECT_TRUE(d.left_button()->isChecked());
    EXPECT_EQ(d.left_button()->text(), "lewa");
    EXPECT_EQ(d.right_button()->text(), "prawa");
    EXPECT_FALSE(d.lock_box()->isChecked());
    EXPECT_EQ(d.lock_box()->text(), "Zablokuj panel boczny (stały — bez autoukrywania)");
    EXPECT_EQ(d.lock_box()->toolTip(),
              "Odznaczone: przy krawędzi zostaje pasek z ikonami, najechanie wysuwa panel "
              "nad rysunek, zjechanie chowa. To samo robi pinezka w nagłówku panelu.");
    auto* box = d.findChild<QDialogButtonBox*>();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->button(QDialogButtonBox::Cancel)->text(), "Anuluj");
    bool note = false;
    for (const QLabel* lab : d.findChildren<QLabel*>())
        if (lab->text() ==
            "Wyłączona zakładka pokaże się na chwilę, gdy jej polecenie zostanie użyte "
            "(LA, Ctrl+B, Ctrl+D…).") {
            note = true;
            EXPECT_TRUE(lab->wordWrap());
            EXPECT_TRUE(lab->styleSheet().contains("#8A8680"));
        }
    EXPECT_TRUE(note);
    PanelSettingsDialog d2(t.p, "right", true);
    EXPECT_TRUE(d2.right_button()->isChecked());
    EXPECT_TRUE(d2.lock_box()->isChecked());
    PanelSettingsDialog d3(t.p, "cokolwiek", true);
    EXPECT_TRUE(d3.right_button()->isChecked());
}

TEST(PanelSettingsDialog, ArrowsChecksSideLockAndResult) {
    Panel t;
    t.p.configure({}, ALL);
    PanelSettingsDialog d(t.p, "right", true);
    d.show();
    QListWidget* l = d.list();
    QTest::mouseClick(d.up_button(), Qt::LeftButton);  // at the top: nothing
    EXPECT_EQ(d.result_cfg().order, ALL);
    QTest::mouseClick(d.down_button(), Qt::LeftButton);
    QTest::mouseClick(d.down_button(), Qt::LeftButton);
    EXPECT_EQ(d.result_cfg().order, (QStringList{"layers", "parts", "props", "library", "calc"}));
    EXPECT_EQ(l->currentRow(), 2) << "the moved entry stays current";
    l->setCurrentRow(4);
    QTest::mouseClick(d.down_button(), Qt::LeftButton);  // at the bottom: nothing
    QTest::mouseClick(d.up_button(), Qt::LeftButton);
    EXPECT_EQ(d.result_cfg().order, (QStringList{"layers", "parts", "props", "calc", "library"}));
    // Space ticks and unticks the current entry, as a user does.
    l->setFocus();
    QTest::keyClick(l, Qt::Key_Space);
    EXPECT_EQ(d.result_cfg().visible, (QStringList{"layers", "parts", "props", "library"}));
    QTest::mouseClick(d.left_button(), Qt::LeftButton);
    QTest::mouseClick(d.lock_box(), Qt::LeftButton);
    const PanelConfig cfg = d.result_cfg();
    EXPECT_EQ(cfg.side, "left");
    EXPECT_FALSE(cfg.locked);
    EXPECT_FALSE(d.right_button()->isChecked()) << "the sides are exclusive";
}

TEST(PanelSettingsDialog, OkWithNothingCheckedIsRefused) {
    Panel t;
    t.p.configure({}, {"parts"});
    PanelSettingsDialog d(t.p, "right", true);
    d.show();
    d.activateWindow();
    QApplication::setActiveWindow(&d);
    QListWidget* l = d.list();
    l->setCurrentRow(2);
    l->setFocus();
    QTest::keyClick(l, Qt::Key_Space);  // parts unticked: nothing shown
    ASSERT_TRUE(d.result_cfg().visible.isEmpty());
    auto* box = d.findChild<QDialogButtonBox*>();
    box->button(QDialogButtonBox::Ok)->setFocus();
    QTest::mouseClick(box->button(QDialogButtonBox::Ok), Qt::LeftButton);
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_TRUE(l->hasFocus()) << "the list takes the focus";
    QTest::keyClick(l, Qt::Key_Space);
    QTest::mouseClick(box->button(QDialogButtonBox::Ok), Qt::LeftButton);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.result_cfg().visible, QStringList{"parts"});
}

TEST(PanelSettingsDialog, CancelLeavesThePanelAsItWas) {
    Panel t;
    t.p.configure({}, ALL);
    PanelSettingsDialog d(t.p, "right", true);
    d.show();
    QTest::mouseClick(d.down_button(), Qt::LeftButton);
    auto* box = d.findChild<QDialogButtonBox*>();
    QTest::mouseClick(box->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_EQ(t.p.order(), ALL);
}

}  // namespace
}  // namespace vm::panels
