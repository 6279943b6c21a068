// The crash handling inside one process: the error dialog, the showing step
// and the recovery steps; the Polish catalogue; the widget spy and the Qt
// message handler. (The hooks themselves run in tests/crash_inject.)
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLibraryInfo>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTranslator>
#include <QWidget>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/geom/num.h"
#include "core/services/errlog.h"
#include "gui/crash.h"
#include "gui/error_dialog.h"
#include "gui/i18n.h"
#include "gui/qt_log.h"
#include "gui/qtdiag.h"
#include "support/data_folder.h"
#include "support/paths.h"
#include "support/process.h"

namespace vm {
namespace {

namespace fs = std::filesystem;

QString qs(const char* s) { return QString::fromUtf8(s); }

std::string read(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Each instantiation is a throw site of its own, so each is a new kind. A
// kind is the throw site with its three callers, so the chain is four calls
// deep to stay the same kind wherever a test raises it (the empty asm keeps
// the calls from becoming jumps).
template <int N>
__attribute__((noinline)) void fail() {
    throw std::runtime_error("błąd nr " + num::int_text(N));
}
template <int N>
__attribute__((noinline)) void fail2() {
    fail<N>();
    asm volatile("" ::: "memory");
}
template <int N>
__attribute__((noinline)) void fail3() {
    fail2<N>();
    asm volatile("" ::: "memory");
}

template <int N>
__attribute__((noinline)) std::exception_ptr thrown() {
    try {
        fail3<N>();
        asm volatile("" ::: "memory");
    } catch (const std::runtime_error&) {
        return std::current_exception();
    }
    return nullptr;
}

void turn_loop() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

void close_open_dialog() {
    if (ErrorDialog* d = crash::open_dialog()) d->primary_button()->click();
    turn_loop();
}

class Crash : public ::testing::Test {
protected:
    void SetUp() override {
        throw_trace::enable_hook();
        close_open_dialog();
    }
    void TearDown() override {
        close_open_dialog();
        crash::set_on_error({});
        errlog::set_context({});
    }
    test::ScopedDataFolder data;
};

TEST_F(Crash, DialogLayoutAndTexts) {
    const std::exception_ptr e = thrown<1>();
    ErrorDialog d(e, throw_trace::of(e));
    EXPECT_EQ(d.windowTitle(), qs("Vellomar — wystąpił błąd"));
    EXPECT_FALSE(d.isModal());
    EXPECT_EQ(d.size(), QSize(560, 230));
    QStringList texts;
    for (QLabel* l : d.findChildren<QLabel*>()) texts << l->text();
    ASSERT_GE(texts.size(), 4);
    EXPECT_EQ(texts[0], qs("W programie wystąpił błąd."));
    QLabel* heading = d.findChildren<QLabel*>()[0];
    EXPECT_TRUE(heading->font().bold());
    EXPECT_EQ(heading->font().pixelSize(), 13);
    EXPECT_EQ(texts[1], qs("Rysunek nie został utracony — program działa dalej.<br>"
                           "Polecenie, które było w toku, zostało przerwane. Na wszelki wypadek "
                           "<b>zapisz rysunek (Ctrl+S)</b>.<br><br>"
                           "Pomóż nam to naprawić: wyślij plik logu do Halvern (www.halvern.pl → Kontakt)<br>"
                           "i napisz w dwóch zdaniach, co właśnie robiłeś."));
    EXPECT_EQ(texts[2], qs("Plik logu: <code>") + QString::fromStdString((data.path() / "vellomar_log.txt").string()) +
                            qs("</code>"));
    EXPECT_TRUE(d.findChildren<QLabel*>()[2]->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_TRUE(d.more_label()->isHidden());
    EXPECT_TRUE(d.details()->isHidden());
    EXPECT_TRUE(d.details()->isReadOnly());
    EXPECT_GE(d.details()->minimumHeight(), 170);
    EXPECT_TRUE(d.details()->toPlainText().endsWith(qs("std::runtime_error: błąd nr 1")));
    struct Button {
        QPushButton* b;
        const char* text;
        const char* tip;
    };
    const Button buttons[] = {
        {d.details_button(), "Szczegóły ▾", "Opis techniczny błędu (dla Halvern)"},
        {d.copy_button(), "Kopiuj opis", "Opis błędu do schowka — wklej do wiadomości e-mail"},
        {d.log_button(), "Pokaż plik logu", "Otwiera folder z plikiem vellomar_log.txt"},
        {d.primary_button(), "Pracuj dalej", ""},
    };
    for (const Button& b : buttons) {
        EXPECT_EQ(b.b->text(), qs(b.text));
        EXPECT_EQ(b.b->toolTip(), qs(b.tip));
    }
    EXPECT_EQ(d.primary_button()->objectName(), qs("btn_primary"));
    EXPECT_TRUE(d.primary_button()->isDefault());
}

TEST_F(Crash, DetailsCopyAndLaterErrors) {
    errlog::set_context([] { return std::string("plik: (nowy) · obiektów: 3"); });
    const std::exception_ptr e = thrown<2>();
    ErrorDialog d(e, throw_trace::of(e));
    d.details_button()->click();
    EXPECT_FALSE(d.details()->isHidden());
    EXPECT_EQ(d.details_button()->text(), qs("Szczegóły ▴"));
    EXPECT_EQ(d.size(), QSize(560, 480));
    d.details_button()->click();
    EXPECT_TRUE(d.details()->isHidden());
    EXPECT_EQ(d.details_button()->text(), qs("Szczegóły ▾"));
    EXPECT_EQ(d.size(), QSize(560, 230));

    const QString want = QString::fromStdString(errlog::session_header()) + qs("\nStan: plik: (nowy) · obiektów: 3\n\n") +
                         d.details()->toPlainText() + qs("\n\nPlik logu: ") +
                         QString::fromStdString((data.path() / "vellomar_log.txt").string());
    EXPECT_EQ(d.text_for_clipboard(), want);
    d.copy_button()->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), want);
    EXPECT_EQ(d.copy_button()->text(), qs("Skopiowano ✓"));

    d.add_more(1);
    d.add_more(2);
    EXPECT_FALSE(d.more_label()->isHidden());
    EXPECT_EQ(d.more_label()->text(), qs("W międzyczasie wystąpiło jeszcze 3 błędów — wszystkie są w pliku logu."));
    EXPECT_EQ(d.more(), 3);

    errlog::set_context({});
    EXPECT_TRUE(d.text_for_clipboard().startsWith(QString::fromStdString(errlog::session_header()) + qs("\n\n")));
}

TEST_F(Crash, OneDialogPerNewKindAndRedLineForTheRest) {
    const int before = crash::errors_count();
    // Two new kinds before the loop turns: one dialog, for the first.
    crash::handle_exception(thrown<10>());
    crash::handle_exception(thrown<11>());
    EXPECT_EQ(crash::open_dialog(), nullptr);
    turn_loop();
    ErrorDialog* d = crash::open_dialog();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->isVisible());
    // Closing the main window ends the program even with the dialog open.
    EXPECT_FALSE(d->testAttribute(Qt::WA_QuitOnClose));
    EXPECT_TRUE(d->details()->toPlainText().endsWith(qs("błąd nr 10")));
    EXPECT_EQ(d->more(), 1);
    // A repeat of a known kind changes nothing in the dialog; a new kind adds one.
    crash::handle_exception(thrown<10>());
    turn_loop();
    EXPECT_EQ(d->more(), 1);
    crash::handle_exception(thrown<12>());
    turn_loop();
    EXPECT_EQ(crash::open_dialog(), d);
    EXPECT_EQ(d->more(), 2);
    EXPECT_EQ(crash::errors_count(), before + 4);
    // After "Pracuj dalej" a new kind opens a new dialog; a kind shown before never does.
    d->primary_button()->click();
    turn_loop();
    EXPECT_EQ(crash::open_dialog(), nullptr);
    crash::handle_exception(thrown<11>());
    turn_loop();
    EXPECT_EQ(crash::open_dialog(), nullptr);
    crash::handle_exception(thrown<13>());
    turn_loop();
    ASSERT_NE(crash::open_dialog(), nullptr);
    EXPECT_TRUE(crash::open_dialog()->details()->toPlainText().endsWith(qs("błąd nr 13")));
    EXPECT_EQ(crash::open_dialog()->more(), 0);
}

TEST_F(Crash, RecoveryStepsRunInOrderAndSurviveAFailingOne) {
    std::vector<std::string> ran;
    crash::set_on_error([&] { ran.push_back("okno"); });
    {
        const crash::RecoveryStep a = crash::add_recovery([&] { ran.push_back("płótno"); });
        const crash::RecoveryStep b = crash::add_recovery([&] {
            ran.push_back("zepsuty");
            throw std::runtime_error("w odzyskiwaniu");
        });
        crash::RecoveryStep c = crash::add_recovery([&] { ran.push_back("autozapis"); });
        crash::handle_exception(thrown<20>());
        EXPECT_EQ(ran, (std::vector<std::string>{"płótno", "zepsuty", "autozapis", "okno"}));
        ran.clear();
        crash::RecoveryStep moved = std::move(c);
        crash::handle_exception(thrown<21>());
        EXPECT_EQ(ran, (std::vector<std::string>{"płótno", "zepsuty", "autozapis", "okno"}));
    }
    ran.clear();
    crash::set_on_error([&] { ran.push_back("nowe okno"); });
    crash::handle_exception(thrown<22>());
    EXPECT_EQ(ran, std::vector<std::string>{"nowe okno"});
}

TEST_F(Crash, RepeatsAreLoggedThreeTimes) {
    for (int i = 0; i < 5; ++i) crash::handle_exception(thrown<30>());
    const std::string log = read(data.path() / "vellomar_log.txt");
    EXPECT_NE(log.find("ERROR  Nieprzechwycony błąd: std::runtime_error: błąd nr 30\n"), std::string::npos);
    EXPECT_NE(log.find("ERROR  Nieprzechwycony błąd (powtórzenie 2): std::runtime_error: błąd nr 30\n"), std::string::npos);
    EXPECT_NE(log.find("ERROR  Nieprzechwycony błąd (powtórzenie 3): std::runtime_error: błąd nr 30\n"), std::string::npos);
    EXPECT_EQ(log.find("powtórzenie 4"), std::string::npos);
}

// --- the Polish catalogue ---

struct CatalogueCase {
    std::vector<int> present;  // which of the four search folders hold the catalogue
    int from;                  // the one it is loaded from, -1: none
};

TEST(I18n, SearchOrder) {
    const fs::path shipped = fs::path(test::source_dir()) / "assets" / "qtbase_pl.qm";
    ASSERT_TRUE(fs::exists(shipped));
    const CatalogueCase cases[] = {
        {{0, 1, 2, 3}, 0}, {{1, 2, 3}, 1}, {{2, 3}, 2}, {{3}, 3}, {{}, -1}, {{0, 3}, 0},
    };
    for (const CatalogueCase& c : cases) {
        const test::TempFolder tmp;
        QStringList folders;
        for (int i = 0; i < 4; ++i) {
            const fs::path dir = tmp.path() / ("d" + num::int_text(i));
            fs::create_directories(dir);
            folders << QString::fromStdString(dir.string());
        }
        for (int i : c.present) fs::copy_file(shipped, tmp.path() / ("d" + num::int_text(i)) / "qtbase_pl.qm");
        folders.insert(1, QString());  // an unknown folder is passed over
        QObject owner;
        QString from;
        QTranslator* t = i18n::load_first(&owner, folders, &from);
        if (c.from < 0) {
            EXPECT_EQ(t, nullptr);
            continue;
        }
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(from, folders[c.from == 0 ? 0 : c.from + 1]);
        EXPECT_EQ(owner.children().size(), 1);  // translators that found nothing are not kept
    }
}

TEST(I18n, ShippedCatalogueTranslatesStandardTexts) {
    QTranslator t;
    ASSERT_TRUE(t.load(i18n::catalogue(), QString::fromStdString((fs::path(test::source_dir()) / "assets").string())));
    EXPECT_EQ(t.language(), qs("pl"));
    struct Case {
        const char* context;
        const char* source;
        const char* want;
    };
    const Case cases[] = {
        {"QPlatformTheme", "Cancel", "Anuluj"}, {"QPlatformTheme", "&Yes", "&Tak"},
        {"QPlatformTheme", "&No", "&Nie"},      {"QPlatformTheme", "Save", "Zapisz"},
        {"QPlatformTheme", "OK", "OK"},         {"QLineEdit", "Select All", "Zaznacz wszystko"},
        {"QWidgetTextControl", "&Paste", "&Wklej"}, {"QLineEdit", "Cancel", ""},
        {"QPlatformTheme", "Nieznany", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(t.translate(c.context, c.source), qs(c.want)) << c.context << " " << c.source;
}

TEST(I18n, ShippedCatalogueIsTheCompiledSource) {
    const test::TempFolder tmp;
    const fs::path src = fs::path(test::source_dir());
    const fs::path out = tmp.path() / "qtbase_pl.qm";
    const test::Ran r = test::run("/usr/bin/python3 '" + (src / "scripts" / "make-qm.py").string() + "' '" +
                                  (src / "assets" / "qtbase_pl.ts").string() + "' '" + out.string() + "'");
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(read(out), read(src / "assets" / "qtbase_pl.qm"));
}

TEST(I18n, FoldersAndOneInstallPerProcess) {
    const QStringList d = i18n::dirs();
    ASSERT_EQ(d.size(), 4);
    EXPECT_EQ(d[0], QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    EXPECT_TRUE(fs::equivalent(i18n::base_folder(), fs::path(test::source_dir())));
    EXPECT_TRUE(d[1].endsWith(qs("/translations")));
    EXPECT_TRUE(d[2].endsWith(qs("/assets")));
    EXPECT_TRUE(d[3].endsWith(qs("/i18n")));
    EXPECT_EQ(i18n::catalogue(), qs("qtbase_pl"));
    ASSERT_TRUE(i18n::install());
    const int children = qApp->children().size();
    EXPECT_TRUE(i18n::install(qApp));
    EXPECT_EQ(qApp->children().size(), children);
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), qs("Anuluj"));
}

// --- the widget spy ---

TEST(QtDiag, RecordsTheLastPaintedWidgetWhileRunning) {
    QWidget parent;
    auto* label = new QLabel(qs("x"), &parent);
    label->setObjectName(qs("podglad"));
    QWidget lonely;
    lonely.setObjectName(qs("samotny"));
    EXPECT_EQ(qtdiag::describe(QEvent::Paint, label), "Paint: QLabel#podglad (rodzic: QWidget#)");
    EXPECT_EQ(qtdiag::describe(QEvent::Show, &lonely), "Show: QWidget#samotny (rodzic: -#)");
    EXPECT_EQ(qtdiag::describe(QEvent::FontChange, &parent), "FontChange: QWidget# (rodzic: -#)");

    qtdiag::stop();  // without start: nothing happens
    EXPECT_FALSE(qtdiag::running());
    qtdiag::start();
    qtdiag::start();
    EXPECT_TRUE(qtdiag::running());
    parent.resize(100, 40);
    parent.show();
    turn_loop();
    label->repaint();
    EXPECT_EQ(qtdiag::last(), "Paint: QLabel#podglad (rodzic: QWidget#)");
    qtdiag::stop();  // one stop removes the one filter
    EXPECT_FALSE(qtdiag::running());
    lonely.show();
    turn_loop();
    EXPECT_EQ(qtdiag::last(), "Paint: QLabel#podglad (rodzic: QWidget#)");  // kept after stop
}

// --- the Qt message handler ---

TEST(QtLog, FontWarningsGoToTheReportTwicePerPlace) {
    const test::ScopedDataFolder data;
    const QString warning = qs("QFont::setPointSizeF: Point size <= 0 (0.000000), must be greater than 0");
    for (int i = 0; i < 3; ++i) qt_log::handle(QtWarningMsg, QMessageLogContext(), warning);
    const std::string report = read(data.path() / "qt_ostrzezenia.log");
    ASSERT_EQ(report.rfind("Vellomar — ostrzeżenia Qt o rozmiarze czcionki (wyślij ten plik)\n\n", 0), 0u) << report;
    const std::string hyphens = "\n" + std::string(70, '-') + "\n";
    std::size_t blocks = 0;
    for (std::size_t at = report.find(hyphens); at != std::string::npos; at = report.find(hyphens, at + 1)) ++blocks;
    EXPECT_EQ(blocks, 2u) << report;
    const std::string last = qtdiag::last();
    const std::string block_start = warning.toStdString() + "\nostatnie zdarzenie: " + (last.empty() ? "-" : last) + "\n";
    EXPECT_NE(report.find(block_start), std::string::npos) << report;
    // The stack follows, two lines a frame, beginning with the caller of the handler.
    const std::size_t stack = report.find(block_start) + block_start.size();
    const std::string first_frame = report.substr(stack, report.find('\n', stack) - stack);
    EXPECT_NE(first_frame.find("QtLog_FontWarnings"), std::string::npos) << report;
    EXPECT_EQ(report.find("qt_log::"), std::string::npos) << report;
    EXPECT_NE(report.find("\n    tests_gui\n", stack), std::string::npos) << report;

    qt_log::handle(QtCriticalMsg, QMessageLogContext(), qs("coś poważnego"));
    qt_log::handle(QtWarningMsg, QMessageLogContext(), qs("zwykłe ostrzeżenie"));
    const std::string log = read(data.path() / "vellomar_log.txt");
    EXPECT_NE(log.find("ERROR  Qt: coś poważnego\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("zwykłe ostrzeżenie"), std::string::npos);
}

}  // namespace
}  // namespace vm
