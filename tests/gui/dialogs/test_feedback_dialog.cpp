// The program's feedback dialog: the message with its attachments
// (`build_message`, `log_excerpt` on a log in a temporary data folder), the
// layout's fixed texts, and the failure box whose text carries the
// service's own code as plain text. A user's steps are driven through
// `vmprobe dialog feedback` (tests/tools/).
#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <fstream>

#include "core/services/app_config.h"
#include "core/services/errlog.h"
#include "gui/dialogs/feedback_dialog.h"
#include "gui/halvern/net.h"
#include "gui/widgets/boxes.h"
#include "support/data_folder.h"
#include "tests/gui/halvern/halvern_fixture.h"

namespace vm::dialogs {
namespace {

QString repeat(const QString& s, int n) {
    QString out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

std::size_t length(const QString& s) { return s.toStdU32String().size(); }

TEST(FeedbackMessage, AttachmentsWithinTheLimit) {
    const QString text = repeat("t", 3000), state = repeat("s", 200);
    QString log;
    for (int i = 0; i < 1600; ++i) log += QChar('a' + i % 26);
    const QString m = build_message(text, log, state);
    EXPECT_EQ(length(m), 3900u);
    const QString state_part = "\n\n--- stan programu ---\n" + state;
    EXPECT_EQ(length(state_part), 224u);
    const QString heading = "\n\n--- log (koniec vellomar_log.txt) ---\n";
    EXPECT_EQ(length(heading), 40u);
    EXPECT_EQ(m, text + state_part + heading + log.right(636));

    // Less room than 200: the log left out, the rest cut to 3900.
    const QString long_text = repeat("u", 3700);
    const QString m2 = build_message(long_text, log, state);
    EXPECT_EQ(m2, (long_text + state_part).left(3900));
    EXPECT_FALSE(m2.contains("--- log"));

    const struct {
        QString text, log, context, message;
    } cases[] = {
        {"  opis  ", "", "", "opis"},
        {"", "", "", ""},
        {"opis", "", "  plik.dxf  \n", "opis\n\n--- stan programu ---\nplik.dxf"},
        {"opis", "wiersz\n", "", "opis\n\n--- log (koniec vellomar_log.txt) ---\nwiersz\n"},
        {"", "", "stan", "\n\n--- stan programu ---\nstan"},
        // Characters beyond the 16-bit range count once.
        {repeat("🐞", 4000), "", "", repeat("🐞", 3900)},
    };
    for (const auto& c : cases) EXPECT_EQ(build_message(c.text, c.log, c.context), c.message) << c.text.left(20).toStdString();
}

TEST(FeedbackMessage, LogExcerptStartsAtAWholeLine) {
    test::ScopedDataFolder data;
    const auto write_log = [&](const std::string& text) {
        std::ofstream(errlog::log_path(), std::ios::binary | std::ios::trunc) << text;
    };
    write_log("");
    EXPECT_EQ(log_excerpt(), "");
    write_log("  jeden\ndwa  \n\n");
    EXPECT_EQ(log_excerpt(), "jeden\ndwa");
    // Longer than n: the first, partial line dropped when its end is near.
    const std::string lines = std::string(3000, 'x') + "\n" + std::string(50, 'p') + "\n" + std::string(100, 'z');
    write_log(lines);
    EXPECT_EQ(log_excerpt(100).toStdString(), std::string(99, 'z').insert(0, "z"));
    const QString e = log_excerpt(120);  // 19 'p' then the line feed: dropped
    EXPECT_EQ(e.toStdString(), std::string(100, 'z'));
    // A line feed beyond the first 200 characters: nothing dropped.
    write_log(std::string(300, 'a') + "\n" + std::string(10, 'b'));
    EXPECT_EQ(log_excerpt(250).toStdString(), std::string(239, 'a') + "\n" + std::string(10, 'b'));
    // Polish letters are characters, not bytes.
    write_log(std::string(500, 'q') + "\nżółć");
    EXPECT_EQ(log_excerpt(4), "żółć");
}

TEST(FeedbackDialogLayout, TitlesAndFixedTexts) {
    test::ScopedDataFolder data;
    VellomarFeedbackDialog d;
    EXPECT_EQ(d.windowTitle(), "Zgłoś błąd / zaproponuj zmianę — Vellomar");
    EXPECT_GE(d.minimumWidth(), 480);
    EXPECT_EQ(d.ftype(), "bug");
    QStringList labels;
    for (QLabel* l : d.findChildren<QLabel*>()) labels << l->text();
    const QString all = labels.join("\n");
    EXPECT_TRUE(all.contains("<b>Pomóż rozwijać Vellomar.</b><br>Brakuje formatu, coś nie działa albo masz pomysł? "
                             "Napisz — czytam każde zgłoszenie."));
    EXPECT_TRUE(all.contains(
        QString::fromStdString("Dołączane automatycznie: Vellomar " + app_config::app_version() + ", ")));
    EXPECT_TRUE(all.contains(".<br>Log i stan programu — tylko gdy je zaznaczysz (log może zawierać nazwy folderów z "
                             "Twoimi rysunkami). Żadnych plików rysunków."));
    EXPECT_TRUE(all.contains("mailto:"));
    auto* text = d.findChild<QPlainTextEdit*>();
    ASSERT_TRUE(text);
    EXPECT_GE(text->minimumHeight(), 130);
    QPushButton* send = nullptr;
    for (QPushButton* b : d.findChildren<QPushButton*>())
        if (b->text() == "Wyślij") send = b;
    ASSERT_TRUE(send);
    EXPECT_EQ(send->objectName(), "btn_primary");

    halvern::FeedbackDialog base(nullptr, "VELLOMAR", "Vellomar", "0.53", "nieznany");
    EXPECT_EQ(base.windowTitle(), "Zgłoś pomysł lub błąd — Vellomar");
    EXPECT_EQ(base.ftype(), "idea");  // an unknown code: the first type
}

class FeedbackDialogSend : public test::HalvernServer {};

// The service's error code reaches the user as plain text, never as markup.
TEST_F(FeedbackDialogSend, TheServicesCodeIsShownAsPlainText) {
    test::ScopedDataFolder data;
    halvern::Site s = halvern::site();
    s.feedback_url = QString::fromStdString(
        server().url("/api/feedback.php?body=" + test::query_value(R"({"error": "<img src=x><b>ZŁY</b>"})")));
    test::ScopedSite site(s);
    std::vector<boxes::Shown> shown;
    boxes::testing::set_answerer([&](const boxes::Shown& b) -> boxes::Answer {
        shown.push_back(b);
        return QString("ok");
    });
    VellomarFeedbackDialog d;
    d.findChild<QPlainTextEdit*>()->setPlainText("Coś nie działa");
    for (QPushButton* b : d.findChildren<QPushButton*>())
        if (b->text() == "Wyślij") b->click();
    EXPECT_TRUE(d.sending());
    for (int i = 0; i < 2000 && d.sending(); ++i) QTest::qWait(10);
    boxes::testing::set_answerer({});
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "Nie wysłano");
    EXPECT_EQ(shown[0].text,
              "Serwer odrzucił zgłoszenie (<img src=x><b>ZŁY</b>).\n\nTreść zgłoszenia została w oknie.");
    EXPECT_FALSE(shown[0].rich);
}

}  // namespace
}  // namespace vm::dialogs
