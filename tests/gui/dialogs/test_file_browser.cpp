// The file browser in this process: its path and number rules, the three
// functions run modally (answered from a timer as a user would answer), and
// what the driver cannot reach: a long history with folders deleted under
// it, and the list's header sorted downwards. The browser's other behaviour
// is tested through the dialog driver (tests/tools/test_browser_probe.cpp).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTime>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QTreeWidget>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>

#include "gui/dialogs/file_browser.h"
#include "gui/dialogs/file_dialogs.h"
#include "gui/qtdiag.h"
#include "gui/thumbs/thumb_loader.h"
#include "support/data_folder.h"
#include "support/files.h"
#include "support/pixels.h"
#include "support/settings_store.h"

namespace vm::dialogs {
namespace {

namespace fs = std::filesystem;

QString qs(const fs::path& p) { return QString::fromStdString(p.string()); }

TEST(BrowserPaths, ParentFoldersFollowTheWindowsAndTheOtherRules) {
    // A parent of nullopt means that there is nowhere to go up to: the path is a root, or a bare
    // name without a folder part.
    struct Case {
        const char* path;
        PathRules rules;
        std::optional<const char*> parent;
    };
    // Trailing separators are ignored before the last part is cut off, so "C:\a\\" gives the same
    // parent as "C:\a". A drive or share root keeps its closing backslash as a result, yet has no
    // parent itself. Under the Posix rules a backslash is an ordinary character, which makes "a\b"
    // a single name.
    const Case cases[] = {
        {"C:\\a\\b", PathRules::Windows, "C:\\a"},
        {"C:\\a", PathRules::Windows, "C:\\"},
        {"C:\\a\\\\", PathRules::Windows, "C:\\"},
        {"C:/a/b/", PathRules::Windows, "C:/a"},
        {"C:\\", PathRules::Windows, std::nullopt},
        {"C:", PathRules::Windows, std::nullopt},
        {"", PathRules::Windows, std::nullopt},
        {"a", PathRules::Windows, std::nullopt},
        {"\\\\serwer", PathRules::Windows, std::nullopt},
        {"\\\\serwer\\dział", PathRules::Windows, std::nullopt},
        {"\\\\serwer\\dział\\a", PathRules::Windows, "\\\\serwer\\dział\\"},
        {"\\\\serwer\\dział\\a\\b", PathRules::Windows, "\\\\serwer\\dział\\a"},
        {"\\a", PathRules::Windows, "\\"},
        {"/home/ala", PathRules::Posix, "/home"},
        {"/home/ala//", PathRules::Posix, "/home"},
        {"/a", PathRules::Posix, "/"},
        {"/", PathRules::Posix, std::nullopt},
        {"//", PathRules::Posix, std::nullopt},
        {"", PathRules::Posix, std::nullopt},
        {"plik", PathRules::Posix, std::nullopt},
        {"a\\b", PathRules::Posix, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto got = parent_dir(QString::fromUtf8(c.path), c.rules);
        // The message after EXPECT_FALSE is evaluated only when the check fails, which is when
        // `got` holds a value, so dereferencing it there never meets an empty optional.
        if (c.parent)
            EXPECT_EQ(got, QString::fromUtf8(*c.parent)) << c.path;
        else
            EXPECT_FALSE(got) << c.path << " -> " << got->toStdString();
    }
}

TEST(BrowserPaths, SizesTimesAndRefusedCharacters) {
    // The unit is chosen before rounding: 1048575 is one byte short of a megabyte, so it stays in
    // KB and rounds up to 1024. Kilobytes are rounded to whole numbers (1536 / 1024 = 1.5, shown
    // as 2), megabytes to one decimal with a comma (40000001 / 1048576 = 38.147, shown as 38,1).
    const std::pair<long long, const char*> sizes[] = {
        {0, "0 B"},           {1023, "1023 B"},    {1024, "1 KB"},      {1536, "2 KB"},
        {1048575, "1024 KB"}, {1048576, "1,0 MB"}, {1572864, "1,5 MB"}, {40000001, "38,1 MB"},
    };
    for (const auto& [n, text] : sizes) EXPECT_EQ(fmt_size(n), QString::fromUtf8(text)) << n;
    const double t = 1772716020;  // 2026-03-05 13:07 UTC
    // The expected text is built in local time, so the check holds in whatever time zone the tests
    // run.
    EXPECT_EQ(fmt_time(t), QDateTime::fromSecsSinceEpoch(qint64(t)).toString("yyyy-MM-dd HH:mm"));
    EXPECT_EQ(fmt_time(t).size(), 16);
    // A time that no date can express, or that is not a number, gives an empty text instead of a
    // wrong date.
    EXPECT_EQ(fmt_time(1e300), "");
    EXPECT_EQ(fmt_time(std::numeric_limits<double>::quiet_NaN()), "");
    EXPECT_EQ(bad_chars_text(), "< > : \" / \\ | ? *");
    // One name for each of the nine characters in the text above, so the message shown and the
    // check cannot drift apart unnoticed.
    for (const char* bad : {"a<b", "a>b", "a:b", "a\"b", "a/b", "a\\b", "a|b", "a?b", "a*b"})
        EXPECT_TRUE(has_bad_char(bad));
    EXPECT_FALSE(has_bad_char("część (2).dxf"));
    // Outer blanks go first and then the quotes, even when doubled or unbalanced; the space inside
    // the path stays.
    EXPECT_EQ(trim_typed("  \"\"/a b\"  "), "/a b");
    EXPECT_EQ(last_component("/a/b//"), "b");
    // A root has no last part to cut out, so it stands for itself and the result is not empty.
    EXPECT_EQ(last_component("/"), "/");
}

// A settings store, a data folder and a home of the test's own.
class Browser : public ::testing::Test {
protected:
    // Must stay declared before `w`, whose initialiser calls user.path(); members are initialised
    // in the order of declaration.
    test::ScopedUserFolders user;
    fs::path w = user.path() / "w";

    void SetUp() override {
        fs::create_directories(w / "sub");
        test::write_file(w / "a.dxf", "0\nEOF\n");
    }

    // Runs `answer` on the modal browser the call opens, as soon as it is up.
    template <class Call>
    auto modal(Call call, std::function<void(FileBrowserDialog&)> answer) {
        // Stays false if the answer never gets its browser, which makes the check after the call
        // fail. The second timer captures this and `answer` by reference, so `call` has to run an
        // event loop before it returns.
        bool spied = false;
        // A browser left open by a failed answer is closed, not waited for.
        QTimer::singleShot(20000, [] {
            // Captures nothing, because it can fire after modal() has returned; with no modal
            // widget up it does nothing.
            if (QWidget* w = QApplication::activeModalWidget()) w->close();
        });
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<FileBrowserDialog*>(QApplication::activeModalWidget());
            // A failed ASSERT leaves only this lambda, not the test; the browser, if any, then
            // waits for the 20 second timer.
            ASSERT_TRUE(d);
            spied = qtdiag::running();
            answer(*d);
        });
        auto result = call();
        EXPECT_TRUE(spied);               // the diagnostics run while the loop runs...
        EXPECT_FALSE(qtdiag::running());  // ...and only then
        return result;
    }
    // Both widgets are found by object name, so the tests depend on those names. click() does
    // nothing on a disabled button, in which case the browser stays open until the timer closes
    // it.
    static void type_and_ok(FileBrowserDialog& d, const QString& name) {
        d.findChild<QLineEdit*>("name_field")->setText(name);
        d.findChild<QPushButton*>("btn_primary")->click();
    }
};

TEST_F(Browser, TheThreeFunctionsReturnTheChoiceOrNothing) {
    const auto opened = modal([&] { return open_file_dialog(nullptr, {.start = qs(w)}); },
                              [](FileBrowserDialog& d) {
                                  EXPECT_EQ(d.windowTitle(), "Otwórz rysunek");
                                  type_and_ok(d, "a.dxf");
                              });
    EXPECT_EQ(opened, qs(w / "a.dxf"));
    const auto saved = modal([&] { return save_file_dialog(nullptr, {.start = qs(w), .ext = ".pdf"}); },
                             [](FileBrowserDialog& d) {
                                 EXPECT_EQ(d.windowTitle(), "Zapisz");
                                 EXPECT_EQ(d.exts(), QStringList{".pdf"});
                                 type_and_ok(d, "arkusz.PDF");
                             });
    // The typed ".PDF" counts as the wanted extension: it is rewritten as ".pdf", not followed by
    // a second one.
    EXPECT_EQ(saved, qs(w / "arkusz.pdf"));
    // The dialog only chooses a path; creating the file is left to the caller.
    EXPECT_FALSE(fs::exists(w / "arkusz.pdf"));
    const auto folder = modal([&] { return folder_dialog(nullptr, {.start = qs(w / "sub")}); },
                              [](FileBrowserDialog& d) {
                                  EXPECT_EQ(d.windowTitle(), "Wybierz folder");
                                  EXPECT_TRUE(d.exts().isEmpty());
                                  EXPECT_EQ(d.findChild<QPushButton*>("btn_primary")->text(), "Wybierz ten folder");
                                  d.findChild<QPushButton*>("btn_primary")->click();
                              });
    EXPECT_EQ(folder, qs(w / "sub"));
    const auto none =
        modal([&] { return open_file_dialog(nullptr, {.start = qs(w)}); }, [](FileBrowserDialog& d) { d.reject(); });
    EXPECT_FALSE(none);
    // The folder of the last choice is remembered, newest first.
    QSettings s("Halvern", "Ostranvelde");
    EXPECT_EQ(s.value("last_dir").toString(), qs(w / "sub"));
    // Opening and saving both chose in `w`, which is listed once. The cancelled dialog also
    // started in `w`; had it been recorded, `w` would come first.
    EXPECT_EQ(s.value("recent_dirs").toStringList(), (QStringList{qs(w / "sub"), qs(w)}));
}

TEST_F(Browser, BackKeepsTheLast50StepsAndSkipsFoldersDeletedMeanwhile) {
    for (int i = 0; i < 60; ++i) fs::create_directories(w / ("k" + std::to_string(i)));
    FileBrowserDialog d(nullptr, {.start = qs(w)});
    // Each step stores the folder being left, so 60 steps store w, k0 … k58. Only the newest 50
    // are kept, k9 to k58, and the browser ends in k59.
    for (int i = 0; i < 60; ++i) d.navigate(qs(w / ("k" + std::to_string(i))));
    EXPECT_EQ(d.history().size(), std::size_t(MAX_HISTORY));
    EXPECT_EQ(d.history().front().second, qs(w / "k9"));
    fs::remove(w / "k58");
    fs::remove(w / "k57");
    // A single call passes over both deleted folders, k58 and k57, and lands on the first one that
    // still exists.
    d.go_back();
    EXPECT_EQ(d.cur_dir(), qs(w / "k56"));
    // 47 steps remain, k9 to k55; the other 13 calls meet an empty history and must leave k9
    // shown.
    for (int i = 0; i < 60; ++i) d.go_back();
    EXPECT_EQ(d.cur_dir(), qs(w / "k9"));
    EXPECT_TRUE(d.history().empty());
}

TEST_F(Browser, TheListsHeaderKeepsFoldersAboveFilesInBothDirections) {
    // 106 bytes against the 6 of a.dxf, so the two files differ in size as well as in name.
    test::write_file(w / "zz.dxf", "0\nEOF\n" + std::string(100, '\n'));
    fs::create_directories(w / "aa");
    FileBrowserDialog d(nullptr, {.start = qs(w)});
    d.set_view(BrowserView::List);
    auto* list = d.findChild<QTreeWidget*>("list");
    ASSERT_TRUE(list);
    // Asks the browser for its entries instead of reading the tree's rows, so the checks cover
    // what it reports after each sort.
    const auto order = [&] {
        std::vector<std::string> out;
        for (const BrowserEntry& e : d.shown_entries()) out.push_back(e.name.toStdString());
        return out;
    };
    EXPECT_EQ(order(), (std::vector<std::string>{"aa", "sub", "a.dxf", "zz.dxf"}));
    list->sortByColumn(0, Qt::DescendingOrder);
    EXPECT_EQ(order(), (std::vector<std::string>{"sub", "aa", "zz.dxf", "a.dxf"}));
    list->sortByColumn(2, Qt::DescendingOrder);  // size: folders have none
    // Only the two files' places are checked, since folders have no size to order them by.
    EXPECT_EQ(order()[2], "zz.dxf");
    EXPECT_EQ(order()[3], "a.dxf");
    list->sortByColumn(2, Qt::AscendingOrder);
    EXPECT_EQ(order()[2], "a.dxf");
    EXPECT_EQ(order()[3], "zz.dxf");
}

// What only the widgets show: missing files in grey in the tile and every
// column, icons painted once per kind, the loader's memory forgotten on F5.
TEST_F(Browser, MissingFilesAreGreyIconsArePaintedOnceAndRefreshForgetsTheMemory) {
    // gone.dxf is listed but never created. It comes first both in the file and by its time (5
    // against 4), so it is item 0 below and a.dxf item 1.
    test::write_file(user.data().path() / "ostatnie_pliki.json",
                     "{\"files\":[{\"path\":\"" + (w / "gone.dxf").string() +
                         "\",\"time\":5,\"pinned\":false},"
                         "{\"path\":\"" +
                         (w / "a.dxf").string() + "\",\"time\":4,\"pinned\":false}]}");
    // Declared before the browser, which holds a pointer to it, so that it is destroyed after it.
    thumbs::ThumbLoader loader;
    FileBrowserDialog d(nullptr, {.start = qs(w), .loader = &loader});
    d.show_list(BrowserSource::Recent);
    auto* tiles = d.findChild<QListWidget*>("tiles");
    auto* list = d.findChild<QTreeWidget*>("list");
    ASSERT_EQ(tiles->count(), 2);
    const QColor grey("#A09B94");
    EXPECT_EQ(tiles->item(0)->foreground().color(), grey);
    EXPECT_NE(tiles->item(1)->foreground().color(), grey);
    for (int c = 0; c < 5; ++c) EXPECT_EQ(list->topLevelItem(0)->foreground(c).color(), grey) << c;
    EXPECT_EQ(list->topLevelItem(0)->text(1), fmt_time(5));  // a missing file's last use

    // The painted icons: an orange band on a file, a grey one on a missing
    // file, the folder's front; one picture per kind.
    const QImage file = FileBrowserDialog::paint_icon("file:dxf").pixmap(TILE_PX).toImage();
    const QImage gone = FileBrowserDialog::paint_icon("missing:dxf").pixmap(TILE_PX).toImage();
    const QImage folder = FileBrowserDialog::paint_icon("folder").pixmap(TILE_PX).toImage();
    using test::near_color;
    EXPECT_TRUE(near_color(file.pixelColor(24, 72), QColor("#C8410A")));  // the band, left of the text
    EXPECT_TRUE(near_color(gone.pixelColor(24, 72), QColor("#BDB7AE")));
    EXPECT_TRUE(near_color(file.pixelColor(64, 30), Qt::white));  // the sheet
    EXPECT_TRUE(near_color(folder.pixelColor(64, 80), QColor("#E8834F")));
    EXPECT_EQ(folder.pixelColor(2, 2).alpha(), 0);
    const BrowserEntry a{qs(w / "a.dxf"), "a.dxf"}, b{qs(w / "b.DXF"), "b.DXF"};
    // Copies of one QIcon share a cache key, while icons painted separately get different ones.
    // Equal keys therefore show that both files got the same picture, and that ".DXF" and ".dxf"
    // are one kind.
    EXPECT_EQ(d.entry_icon(a).cacheKey(), d.entry_icon(b).cacheKey());

    // F5 forgets what the loader remembers.
    loader.mem().put("/nie/ma.dxf", {std::string("klucz"), {QImage(), thumbs::Info{}}});
    // The remembered path is not among the files listed, so its loss shows that a refresh clears
    // more than the entries on show.
    d.refresh();
    EXPECT_FALSE(loader.mem().contains("/nie/ma.dxf"));
}

}  // namespace
}  // namespace vm::dialogs
