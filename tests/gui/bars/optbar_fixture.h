// The real tool options bar in a shown, active window with a stand-in for
// the drawing (a focus target outside the bar), its ten signals recorded by
// QSignalSpy, and controls found as a user finds them: by their text, by the
// label before them, or by the state key they carry.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gui/bars/optbar/tool_options_bar.h"
#include "gui/widgets/flow_layout.h"

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace vm::optbar::testing {

using Log = std::vector<std::string>;

inline std::string num_text(double v) { return QString::number(v, 'g', 17).toStdString(); }

// One line per signal sent, "name arg arg", grouped by signal in the order
// of the bar's signal table (order across different signals is not kept).
struct Spies {
    ToolOptionsBar* bar;
    QSignalSpy vector{bar, &ToolOptionsBar::vector_requested};
    QSignalSpy command{bar, &ToolOptionsBar::command_text};
    QSignalSpy direction{bar, &ToolOptionsBar::dim_direction};
    QSignalSpy layer{bar, &ToolOptionsBar::layer_changed};
    QSignalSpy color{bar, &ToolOptionsBar::color_changed};
    QSignalSpy linetype{bar, &ToolOptionsBar::linetype_changed};
    QSignalSpy param{bar, &ToolOptionsBar::param_changed};
    QSignalSpy toggle{bar, &ToolOptionsBar::toggle_requested};
    QSignalSpy execute{bar, &ToolOptionsBar::execute_requested};
    QSignalSpy cancel{bar, &ToolOptionsBar::cancel_requested};

    explicit Spies(ToolOptionsBar* b) : bar(b) {}

    Log take() {
        Log out;
        for (const auto& a : vector)
            out.push_back("vector " + num_text(a[0].toDouble()) + " " + num_text(a[1].toDouble()));
        for (const auto& a : command) out.push_back("command " + a[0].toString().toStdString());
        for (const auto& a : direction) {
            const auto v = qvariant_cast<std::optional<double>>(a[0]);
            out.push_back("direction " + (v ? num_text(*v) : std::string("none")));
        }
        for (const auto& a : layer) out.push_back("layer " + a[0].toString().toStdString());
        for (const auto& a : color) {
            const auto v = qvariant_cast<colors::Color>(a[0]);
            out.push_back("color " + (v ? std::to_string(*v) : std::string("bylayer")));
        }
        for (const auto& a : linetype) {
            const auto v = qvariant_cast<std::optional<std::string>>(a[0]);
            out.push_back("linetype " + v.value_or("bylayer"));
        }
        for (const auto& a : param)
            out.push_back("param " + a[0].toString().toStdString() + " " + a[1].toString().toStdString());
        for (const auto& a : toggle)
            out.push_back("toggle " + a[0].toString().toStdString() + (a[1].toBool() ? " on" : " off"));
        for (qsizetype i = 0; i < execute.size(); ++i) out.push_back("execute");
        for (qsizetype i = 0; i < cancel.size(); ++i) out.push_back("cancel");
        for (QSignalSpy* s :
             {&vector, &command, &direction, &layer, &color, &linetype, &param, &toggle, &execute, &cancel})
            s->clear();
        return out;
    }
};

struct BarFixture {
    QWidget host;
    ToolOptionsBar* bar = new ToolOptionsBar(&host);
    QLineEdit* drawing = new QLineEdit(&host);  // the drawing: takes the focus on a click
    std::unique_ptr<Spies> spies = std::make_unique<Spies>(bar);

    explicit BarFixture(int width = 1400) {
        host.resize(std::max(width, 200), 400);
        bar->setGeometry(0, 0, width, bar->height());
        drawing->setGeometry(0, 300, 100, 24);
        host.show();
        QApplication::setActiveWindow(&host);
        (void)QTest::qWaitForWindowActive(&host);
    }

    // As the window does it: the new controls show on the next turn of the
    // event loop.
    void tool(const QString& key, const OptState& state = {}, std::optional<double> dir = std::nullopt) {
        bar->set_tool(key, dir, state);
        QApplication::processEvents();
    }
    void sync(const OptState& state, std::optional<double> dir = std::nullopt) { bar->sync(dir, state); }
    void width(int w) {
        bar->resize(w, bar->height());
        QApplication::processEvents();
    }
    Log take() { return spies->take(); }

    // The bar's present widgets in layout order.
    std::vector<QWidget*> widgets() const {
        std::vector<QWidget*> out;
        for (int i = 0; i < bar->flow().count(); ++i)
            if (QWidget* w = bar->flow().itemAt(i)->widget()) out.push_back(w);
        return out;
    }
    // Present as the flow layout counts them: not hidden on purpose (a
    // widget just added is shown by the toolkit a moment later).
    static bool shown(QWidget* w) { return !(w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide)); }
    std::vector<QWidget*> visible() const {
        std::vector<QWidget*> out;
        for (QWidget* w : widgets())
            if (shown(w)) out.push_back(w);
        return out;
    }
    static QString text(QWidget* w) {
        if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
        if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
        return {};
    }
    // Texts of the visible labels and buttons after the header.
    QStringList texts() const {
        QStringList out;
        for (QWidget* w : visible())
            if (w->objectName() != "tname" && w->objectName() != "hint" && !text(w).isEmpty()) out << text(w);
        return out;
    }
    QLabel* title() const { return bar->findChild<QLabel*>("tname"); }
    QLabel* hint() const { return bar->findChild<QLabel*>("hint"); }

    QPushButton* button(const QString& t) const {
        for (QWidget* w : widgets())
            if (auto* b = qobject_cast<QPushButton*>(w); b && b->text() == t) return b;
        ADD_FAILURE() << "no button " << t.toStdString();
        return nullptr;
    }
    QLabel* label(const QString& t) const {
        for (QWidget* w : widgets())
            if (auto* l = qobject_cast<QLabel*>(w); l && l->text() == t) return l;
        ADD_FAILURE() << "no label " << t.toStdString();
        return nullptr;
    }
    // The control right after the label with this text.
    template <class T = QLineEdit>
    T* after(const QString& label_text) const {
        const auto ws = widgets();
        for (std::size_t i = 0; i + 1 < ws.size(); ++i)
            if (auto* l = qobject_cast<QLabel*>(ws[i]); l && l->text() == label_text)
                if (auto* t = qobject_cast<T*>(ws[i + 1])) return t;
        ADD_FAILURE() << "no control after " << label_text.toStdString();
        return nullptr;
    }
    // The control carrying a state key (`@key` of the drivers).
    template <class T = QLineEdit>
    T* at_key(const QString& key) const {
        for (QWidget* w : widgets())
            if (w->property("key").toString() == key)
                if (auto* t = qobject_cast<T*>(w)) return t;
        ADD_FAILURE() << "no control @" << key.toStdString();
        return nullptr;
    }

    // A user's actions.
    void click(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton); }
    void type(QWidget* w, const QString& keys) {
        w->setFocus(Qt::MouseFocusReason);
        QTest::keyClicks(w, keys);
    }
    void set(QLineEdit* f, const QString& keys) {
        f->setFocus(Qt::MouseFocusReason);
        f->selectAll();
        if (keys.isEmpty())
            QTest::keyClick(f, Qt::Key_Backspace);
        else
            QTest::keyClicks(f, keys);
    }
    void enter(QWidget* w) { QTest::keyClick(w, Qt::Key_Return); }
    void esc(QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); }
    // A click on the drawing: the field loses the focus.
    void click_drawing() {
        QTest::mouseClick(drawing, Qt::LeftButton);
        drawing->setFocus(Qt::MouseFocusReason);
        QApplication::processEvents();
    }
    // A list entry picked as a user picks it: the popup opened, the row clicked.
    void choose(QComboBox* c, int row) {
        c->showPopup();
        QAbstractItemView* v = c->view();
        const QRect r = v->visualRect(v->model()->index(row, 0));
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, r.center());
        QApplication::processEvents();
    }
};

inline void type_enter(BarFixture& f, QLineEdit* e, const QString& t) {
    f.set(e, t);
    f.enter(e);
}

// One row of a sending table: a fresh bar shows `key` with `state`, the
// user acts, and exactly the expected signals go out.
struct Case {
    std::string name;
    QString key;
    OptState state;
    std::function<void(BarFixture&)> act;
    Log expect;
};

inline void run(const std::vector<Case>& cases, int width = 1400) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BarFixture f(width);
        f.tool(c.key, c.state);
        c.act(f);
        EXPECT_EQ(f.take(), c.expect);
    }
}

}  // namespace vm::optbar::testing
