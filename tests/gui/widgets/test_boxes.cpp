// The one module through which boxes are shown: an answerer sees what a user
// would read (title, texts, translated button texts in layout order, default
// and escape buttons) and presses a button by its text or standard name;
// nothing pressed means the box was closed. Input boxes hand back the typed
// value. The desktop function is replaceable the same way.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QPushButton>

#include "gui/widgets/boxes.h"
#include "gui/widgets/desktop.h"

namespace vm::boxes {
namespace {

struct Answering {
    std::vector<Shown> seen;
    std::vector<Answer> queue;
    Answering() {
        testing::set_answerer([this](const Shown& s) {
            seen.push_back(s);
            if (queue.empty()) return Answer{};
            const QString pressed = queue.front().value_or(QString());
            const bool closed = !queue.front().has_value();
            queue.erase(queue.begin());
            return closed ? Answer{} : Answer{pressed};
        });
    }
    ~Answering() { testing::set_answerer({}); }
};

TEST(Boxes, CustomButtonsArePressedByText) {
    Answering a;
    a.queue = {QString("Nadpisz")};
    QMessageBox box(QMessageBox::Question, "Zapisz", "Nadpisać plik?", QMessageBox::NoButton);
    box.setInformativeText("Wersja: DXF 2000");
    QPushButton* over = box.addButton("Nadpisz", QMessageBox::AcceptRole);
    box.addButton("Zapisz jako…", QMessageBox::ActionRole);
    QPushButton* cancel = box.addButton("Anuluj", QMessageBox::RejectRole);
    box.setDefaultButton(over);
    EXPECT_EQ(exec(box), over);
    ASSERT_EQ(a.seen.size(), 1u);
    EXPECT_EQ(a.seen[0].title, "Zapisz");
    EXPECT_EQ(a.seen[0].informative, "Wersja: DXF 2000");
    EXPECT_EQ(a.seen[0].buttons.size(), 3);
    EXPECT_TRUE(a.seen[0].buttons.contains("Nadpisz"));
    EXPECT_EQ(a.seen[0].default_button, "Nadpisz");
    EXPECT_EQ(a.seen[0].escape_button, "Anuluj");
    // Closing presses the escape button; an unknown answer closes too.
    EXPECT_EQ(exec(box), cancel);
    a.queue = {QString("Nie ma takiego")};
    EXPECT_EQ(exec(box), cancel);
}

TEST(Boxes, StandardButtonsByNameAndEscape) {
    Answering a;
    a.queue = {QString("discard"), std::nullopt, QString("ok")};
    const auto buttons = QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel;
    EXPECT_EQ(question(nullptr, "Niezapisane zmiany", "Zapisać?", buttons), QMessageBox::Discard);
    EXPECT_EQ(question(nullptr, "Niezapisane zmiany", "Zapisać?", buttons), QMessageBox::Cancel);
    EXPECT_EQ(critical(nullptr, "Błąd zapisu", "Nie udało się zapisać:", "dysk pełny"), QMessageBox::Ok);
    ASSERT_EQ(a.seen.size(), 3u);
    EXPECT_EQ(a.seen[2].text, "Nie udało się zapisać:");
    EXPECT_EQ(a.seen[2].informative, "dysk pełny");
    EXPECT_EQ(a.seen[2].buttons.size(), 1);
}

TEST(Boxes, InputsHandBackTheTypedValue) {
    Answering a;
    a.queue = {QString("Nowy folder (2)"), std::nullopt, QString("300"), QString("#C8410A"), QString("B")};
    EXPECT_EQ(get_text(nullptr, "Nowy folder", "Nazwa:", "Nowy folder"), QString("Nowy folder (2)"));
    EXPECT_EQ(get_text(nullptr, "Nowy folder", "Nazwa:"), std::nullopt);
    EXPECT_EQ(get_int(nullptr, "Kolor ACI", "Numer:", 1, 1, 255), 255);  // clamped as the spin box does
    const auto c = get_color(nullptr, Qt::white, "Kolor");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->name().toUpper(), "#C8410A");
    EXPECT_EQ(get_item(nullptr, "Warstwa", "Warstwa:", {"A", "B"}, 0), QString("B"));
    EXPECT_EQ(a.seen[0].kind, Kind::Text);
    EXPECT_EQ(a.seen[0].informative, "Nowy folder");
    EXPECT_EQ(a.seen[3].informative, "#FFFFFF");
    EXPECT_EQ(a.seen[4].buttons, QStringList({"A", "B"}));
}

TEST(Desktop, HandlerSeesTheLink) {
    QList<QUrl> seen;
    desktop::testing::set_handler([&](const QUrl& u) {
        seen << u;
        return true;
    });
    EXPECT_TRUE(desktop::open_url(QUrl("https://example.org/x")));
    desktop::testing::set_handler({});
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].toString(), "https://example.org/x");
}

}  // namespace
}  // namespace vm::boxes
