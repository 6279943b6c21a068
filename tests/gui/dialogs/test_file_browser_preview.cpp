// What the browser shows about each file, in this process: the facts'
// wording, the thumbnail icons pixel by pixel, the preview while a picture
// is being made (the loader's answer waits for the event loop) and after a
// resize, and the context menus of both views entry by entry, separators
// and icons included. The user's side of it runs through the dialog driver
// (tests/tools/test_browser_thumbs_probe.cpp).
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFormLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QUrl>

#include <filesystem>
#include <string>
#include <vector>

#include "core/services/recent.h"
#include "gui/dialogs/file_browser.h"
#include "gui/thumbs/thumb_loader.h"
#include "gui/widgets/desktop.h"
#include "support/data_folder.h"
#include "support/files.h"
#include "support/paths.h"
#include "support/settings_store.h"

namespace vm::dialogs {
namespace {

namespace fs = std::filesystem;

QString qs(const fs::path& p) { return QString::fromStdString(p.string()); }

bool near(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 &&
           std::abs(a.blue() - b.blue()) <= 3 && std::abs(a.alpha() - b.alpha()) <= 3;
}

TEST(BrowserFacts, SizesVersionsAndUnitsAsTheBrowserWritesThem) {
    const std::pair<double, const char*> mm[] = {{170.0, "170"}, {12.34, "12,3"}, {0.0, "0"},    {0.04, "0"},
                                                 {-0.04, "0"},   {99.96, "100"},  {2.06, "2,1"}, {1e6, "1000000"}};
    for (const auto& [v, text] : mm) EXPECT_EQ(fmt_mm(v), QString::fromUtf8(text)) << v;
    const std::pair<const char*, const char*> versions[] = {
        {"R2010", "DXF 2010"},
        {"r2010", "DXF 2010"},
        {"AC1024", "DXF 2010"},
        {"ac1009", "DXF R12"},
        {"R12", "DXF R12"},
        {"R14", "DXF 14"},
        {"R2018", "DXF 2018"},
        {"PDF", "PDF"},
        {"G-code", "G-code"},
        {"PNG", "PNG"},
        {"", ""},
        {"RAW", "RAW"},
    };
    for (const auto& [code, text] : versions) EXPECT_EQ(version_text(code), QString::fromUtf8(text)) << code;
    const std::pair<long long, const char*> units[] = {
        {0, "bez jednostek"},
        {1, "cale (przyjęto mm)"},
        {2, "stopy (przyjęto mm)"},
        {3, "3 (przyjęto mm)"},
        {4, "mm"},
        {5, "cm (przyjęto mm)"},
        {6, "m (przyjęto mm)"},
        {14, "14 (przyjęto mm)"},
        {-1, "-1 (przyjęto mm)"},
    };
    for (const auto& [code, text] : units) EXPECT_EQ(unit_text(code), QString::fromUtf8(text)) << code;
}

// A picture twice as wide as high fitted into px − 4, centred on whole
// pixels, its outer pixels the frame, the rest of the square transparent;
// the same picture when selected.
TEST(BrowserFacts, ThumbnailIconsFitCentreAndFrameThePicture) {
    QImage red(200, 100, QImage::Format_ARGB32);
    red.fill(QColor("#FF0000"));
    struct Case {
        int px, x, y, w, h;
    };
    for (const Case c : {Case{TILE_PX, 2, 33, 124, 62}, Case{ROW_PX, 2, 11, 36, 18}}) {
        SCOPED_TRACE(c.px);
        const QIcon icon = FileBrowserDialog::thumb_icon(red, c.px);
        const QImage img = icon.pixmap(c.px, c.px).toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(img.size(), QSize(c.px, c.px));
        const QColor frame("#D4CFC8");
        for (const QPoint p : {QPoint(c.x, c.y), QPoint(c.x + c.w - 1, c.y), QPoint(c.x, c.y + c.h - 1),
                               QPoint(c.x + c.w - 1, c.y + c.h - 1), QPoint(c.x + c.w / 2, c.y)})
            EXPECT_TRUE(near(img.pixelColor(p), frame)) << p.x() << "," << p.y();
        EXPECT_TRUE(near(img.pixelColor(c.x + 1, c.y + 1), QColor("#FF0000")));
        EXPECT_TRUE(near(img.pixelColor(c.px / 2, c.px / 2), QColor("#FF0000")));
        for (const QPoint p : {QPoint(c.x - 1, c.y + 2), QPoint(c.x + 2, c.y - 1), QPoint(c.x + c.w, c.y + 2),
                               QPoint(c.x + 2, c.y + c.h), QPoint(0, 0)})
            EXPECT_EQ(img.pixelColor(p).alpha(), 0) << p.x() << "," << p.y();
        const QImage selected =
            icon.pixmap(c.px, c.px, QIcon::Selected).toImage().convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(selected, img);
    }
}

// A folder of the test's own: the example plate, a file the loader does
// not take, a file without an extension, a folder.
class BrowserPreview : public ::testing::Test {
protected:
    test::ScopedUserFolders user;
    fs::path w = user.path() / "w";

    void SetUp() override {
        fs::create_directories(w / "sub");
        fs::copy_file(fs::path(test::source_dir()) / "examples" / "plate.dxf", w / "plyta.dxf");
        test::write_file(w / "notatki.txt", "x");
        test::write_file(w / "bez", "x");
    }

    // The value of an information row ("Gabaryt:" …).
    static QString info(const FileBrowserDialog& d, const char* row) {
        for (const QFormLayout* f : d.findChildren<QFormLayout*>())
            for (int r = 0; r < f->rowCount(); ++r) {
                const QLayoutItem* label = f->itemAt(r, QFormLayout::LabelRole);
                const QLayoutItem* field = f->itemAt(r, QFormLayout::FieldRole);
                const auto* l = label ? qobject_cast<QLabel*>(label->widget()) : nullptr;
                const auto* v = field ? qobject_cast<QLabel*>(field->widget()) : nullptr;
                if (l && v && l->text() == QLatin1String(row)) return v->text();
            }
        return "?";
    }
    static QString preview_text(const FileBrowserDialog& d) { return d.findChild<QLabel*>("preview")->text(); }

    // Runs the event loop until the loader has answered for every job it started.
    static void wait_for(thumbs::ThumbLoader& loader, const QString& path) {
        QElapsedTimer clock;
        clock.start();
        while (loader.is_pending(path) && clock.elapsed() < 20000)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        QApplication::processEvents();
    }
};

// An uncached file shows the loading text and is asked for at front
// priority; the answer replaces the text with the picture and the facts.
// A cached file is shown at once, without a job; an unsupported one by its
// extension, without a request.
TEST_F(BrowserPreview, LoadingThenPictureCachedAtOnceAndUnsupportedByExtension) {
    thumbs::ThumbLoader loader;
    BrowserArgs args;
    args.start = qs(w);
    args.exts = {".dxf", ".txt", ""};
    args.loader = &loader;
    FileBrowserDialog d(nullptr, args);
    d.show();
    loader.cancel_pending();  // the listing's requests: the preview's own must start
    const QString plate = qs(w / "plyta.dxf");
    const int before = loader.jobs_started();
    d.show_preview(plate);
    EXPECT_EQ(preview_text(d), "Wczytywanie podglądu…");
    EXPECT_FALSE(d.preview_has_picture());
    EXPECT_TRUE(loader.is_pending(plate));
    EXPECT_EQ(loader.jobs_started(), before + 1);
    EXPECT_EQ(info(d, "Rozmiar:"), fmt_size(static_cast<long long>(fs::file_size(w / "plyta.dxf"))));
    wait_for(loader, plate);
    EXPECT_TRUE(d.preview_has_picture());
    EXPECT_EQ(info(d, "Format:"), "DXF 2000");
    EXPECT_EQ(info(d, "Jednostki:"), "mm");
    EXPECT_NE(info(d, "Gabaryt:"), "");
    ASSERT_TRUE(d.shown_item(plate));
    EXPECT_TRUE(d.shown_item(plate)->picture);
    EXPECT_EQ(d.shown_item(plate)->columns[4], "2000");

    // Known now: shown again without a job, from memory and from the disk.
    loader.mem().clear();
    const int jobs = loader.jobs_started();
    d.show_preview(std::nullopt);
    d.show_preview(plate);
    EXPECT_TRUE(d.preview_has_picture());
    EXPECT_EQ(loader.jobs_started(), jobs);

    d.show_preview(qs(w / "notatki.txt"));
    EXPECT_EQ(preview_text(d), "TXT");
    d.show_preview(qs(w / "bez"));
    EXPECT_EQ(preview_text(d), "plik");
    EXPECT_EQ(loader.jobs_started(), jobs);
    EXPECT_FALSE(loader.is_pending(qs(w / "notatki.txt")));
}

// After a resize the picture is made again on the next turn, to fit the
// area as it is then (here the right pane narrowed to its least width, then
// widened: the plate's picture is bound by the width, then by the height).
TEST_F(BrowserPreview, AfterAResizeThePictureFitsTheNewArea) {
    thumbs::ThumbLoader loader;
    FileBrowserDialog d(nullptr, {.start = qs(w), .loader = &loader});
    d.show();
    auto* splitter = d.findChild<QSplitter*>();
    auto* preview = d.findChild<QLabel*>("preview");
    const int total = splitter->width();
    splitter->setSizes({150, total - 400, 250});
    const QString plate = qs(w / "plyta.dxf");
    d.select_path(plate);
    wait_for(loader, plate);
    ASSERT_TRUE(d.preview_has_picture());
    const QSize narrow = preview->pixmap().size();
    EXPECT_EQ(narrow.width(), preview->width() - 8);
    splitter->setSizes({150, total - 750, 600});
    EXPECT_EQ(preview->pixmap().size(), narrow);  // nothing until the window's size changes
    d.resize(d.width() + 10, d.height());
    QApplication::processEvents();
    QApplication::processEvents();
    const QSize wide = preview->pixmap().size();
    EXPECT_GT(wide.width(), narrow.width());
    EXPECT_EQ(wide.height(), preview->height() - 8);
    EXPECT_LE(wide.width(), preview->width() - 8);
}

// The entries of a context menu: text, shortcut, whether it has an icon; a
// separator as "-".
std::vector<std::string> entries(const QMenu* m) {
    std::vector<std::string> out;
    if (!m) return out;
    for (const QAction* a : m->actions()) {
        if (a->isSeparator()) {
            out.push_back("-");
            continue;
        }
        std::string e = a->text().toStdString();
        if (!a->shortcut().isEmpty()) e += " [" + a->shortcut().toString().toStdString() + "]";
        if (!a->icon().isNull()) e += " *";
        out.push_back(e);
    }
    return out;
}

QAction* action(QMenu* m, const std::string& text) {
    for (QAction* a : m->actions())
        if (a->text().toStdString() == text) return a;
    ADD_FAILURE() << "no entry " << text;
    static QAction none;
    return &none;
}

TEST_F(BrowserPreview, ContextMenusOfEmptySpaceFoldersAndFilesInEachPlace) {
    const QString plate = qs(w / "plyta.dxf");
    const QString gone = qs(w / "gone.dxf");
    const fs::path other = user.path() / "inny";
    fs::create_directories(other);
    fs::copy_file(w / "plyta.dxf", other / "b.dxf");
    {
        recent::RecentFiles r;
        r.add(gone.toStdString());
        r.add(qs(other / "b.dxf").toStdString());
        r.add(plate.toStdString());
        r.set_pinned(plate.toStdString(), true);
    }
    std::vector<QUrl> handed;
    desktop::testing::set_handler([&](const QUrl& u) {
        handed.push_back(u);
        return true;
    });
    thumbs::ThumbLoader loader;
    FileBrowserDialog d(nullptr, {.start = qs(w), .loader = &loader});
    d.show();
    auto* tiles = d.findChild<QListWidget*>("tiles");
    auto* list = d.findChild<QTreeWidget*>("list");
    const auto tile_at = [&](const QString& name) {
        for (int i = 0; i < tiles->count(); ++i)
            if (tiles->item(i)->text().section('\n', 0, 0) == name)
                return tiles->visualItemRect(tiles->item(i)).center();
        ADD_FAILURE() << "no tile " << name.toStdString();
        return QPoint();
    };
    const auto row_at = [&](const QString& name) {
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->text(0) == name) return list->visualItemRect(list->topLevelItem(i)).center();
        ADD_FAILURE() << "no row " << name.toStdString();
        return QPoint();
    };
    const QPoint empty(tiles->viewport()->width() - 5, tiles->viewport()->height() - 5);
    using V = std::vector<std::string>;

    // A folder shown.
    EXPECT_EQ(entries(d.context_menu(BrowserView::Tiles, empty).get()),
              (V{"Nowy folder [Ctrl+Shift+N] *", "Odśwież [F5] *", "-", "Otwórz w Eksploratorze Windows"}));
    EXPECT_EQ(entries(d.context_menu(BrowserView::Tiles, tile_at("sub")).get()),
              (V{"Otwórz folder *", "-", "Nowy folder [Ctrl+Shift+N] *", "Otwórz w Eksploratorze Windows"}));
    EXPECT_EQ(entries(d.context_menu(BrowserView::Tiles, tile_at("plyta.dxf")).get()),
              (V{"Otwórz *", "Odepnij *", "-", "Nowy folder [Ctrl+Shift+N] *", "Otwórz w Eksploratorze Windows"}));
    action(d.context_menu(BrowserView::Tiles, tile_at("sub")).get(), "Otwórz w Eksploratorze Windows")->trigger();
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0], QUrl::fromLocalFile(qs(w / "sub")));
    action(d.context_menu(BrowserView::Tiles, empty).get(), "Otwórz w Eksploratorze Windows")->trigger();
    EXPECT_EQ(handed.back(), QUrl::fromLocalFile(qs(w)));
    // Unpinned from the menu; the preview follows.
    action(d.context_menu(BrowserView::Tiles, tile_at("plyta.dxf")).get(), "Odepnij")->trigger();
    EXPECT_FALSE(d.recent_files().is_pinned(plate.toStdString()));
    EXPECT_EQ(d.previewed_path(), plate);

    // The recent list: no menu on empty space; a file's menu has the list's entries.
    d.show_list(BrowserSource::Recent);
    d.set_view(BrowserView::List);
    EXPECT_EQ(d.context_menu(BrowserView::List, QPoint(list->viewport()->width() - 5, list->viewport()->height() - 5)),
              nullptr);
    EXPECT_EQ(d.context_menu(BrowserView::Tiles, empty), nullptr);
    EXPECT_EQ(entries(d.context_menu(BrowserView::List, row_at("b.dxf")).get()),
              (V{"Otwórz *", "Przypnij *", "Usuń z listy ostatnich", "Pokaż w folderze *", "-",
                 "Otwórz w Eksploratorze Windows", "Usuń z listy nieistniejące pliki"}));
    // A vanished file of an existing folder: the same entries.
    EXPECT_EQ(entries(d.context_menu(BrowserView::List, row_at("gone.dxf")).get()),
              (V{"Otwórz *", "Przypnij *", "Usuń z listy ostatnich", "Pokaż w folderze *", "-",
                 "Otwórz w Eksploratorze Windows", "Usuń z listy nieistniejące pliki"}));
    action(d.context_menu(BrowserView::List, row_at("gone.dxf")).get(), "Usuń z listy nieistniejące pliki")->trigger();
    EXPECT_EQ(d.entries().size(), 2u);
    action(d.context_menu(BrowserView::List, row_at("b.dxf")).get(), "Usuń z listy ostatnich")->trigger();
    ASSERT_EQ(d.entries().size(), 1u);
    EXPECT_EQ(d.entries()[0].name, "plyta.dxf");
    // "Pokaż w folderze": the file's folder shown, the file selected.
    action(d.context_menu(BrowserView::List, row_at("plyta.dxf")).get(), "Pokaż w folderze")->trigger();
    EXPECT_EQ(d.source(), BrowserSource::Dir);
    EXPECT_EQ(d.cur_dir(), qs(w));
    EXPECT_EQ(d.current_path(), plate);

    // The pinned list: pinning from the menu reloads it.
    d.show_list(BrowserSource::Pinned);
    EXPECT_TRUE(d.entries().empty());
    d.navigate(qs(w));
    action(d.context_menu(BrowserView::List, row_at("plyta.dxf")).get(), "Przypnij")->trigger();
    d.show_list(BrowserSource::Pinned);
    ASSERT_EQ(d.entries().size(), 1u);
    EXPECT_EQ(entries(d.context_menu(BrowserView::List, row_at("plyta.dxf")).get()),
              (V{"Otwórz *", "Odepnij *", "Pokaż w folderze *", "-", "Otwórz w Eksploratorze Windows"}));
    action(d.context_menu(BrowserView::List, row_at("plyta.dxf")).get(), "Odepnij")->trigger();
    EXPECT_TRUE(d.entries().empty());
    desktop::testing::set_handler({});
}

// The first entry names what a choice does in each mode; the pin entry
// exists in every mode, the pin button only when opening.
TEST_F(BrowserPreview, TheFirstEntryFollowsTheModeAndThePinButtonOpensOnly) {
    struct Case {
        BrowserMode mode;
        const char* first;
        bool pin;
    };
    for (const Case c :
         {Case{BrowserMode::Open, "Otwórz", true}, Case{BrowserMode::Save, "Zapisz w miejsce tego pliku", false}}) {
        FileBrowserDialog d(nullptr, {.mode = c.mode, .start = qs(w)});
        d.show();
        d.set_view(BrowserView::List);
        auto* list = d.findChild<QTreeWidget*>("list");
        QTreeWidgetItem* row = nullptr;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->text(0) == "plyta.dxf") row = list->topLevelItem(i);
        ASSERT_TRUE(row);
        const auto m = d.context_menu(BrowserView::List, list->visualItemRect(row).center());
        ASSERT_TRUE(m);
        EXPECT_EQ(m->actions().front()->text(), c.first);
        bool pin_button = false;
        for (const QPushButton* b : d.findChildren<QPushButton*>()) pin_button |= b->text() == "Przypnij";
        EXPECT_EQ(pin_button, c.pin);
    }
}

}  // namespace
}  // namespace vm::dialogs
