// The library page: the tree (families in order with pictures, "Moje DXF"
// with its folders and files, nothing read to fill it), the search, the
// folder for adding a selection, the form by parameter kind with its error
// line, the DXF cache, the info line, the insertion names, the help box and
// the part picture.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <chrono>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/library/families.h"
#include "core/model/document.h"
#include "core/model/entities.h"
#include "fileio/dxf_writer.h"
#include "gui/panels/library/library_panel.h"
#include "gui/panels/library/render_thumb.h"
#include "gui/reading/file_read.h"
#include "gui/widgets/boxes.h"
#include "support/data_folder.h"
#include "support/files.h"
#include "support/pixels.h"
#include "support/qt_print.h"

namespace vm::panels {
namespace {

namespace fs = std::filesystem;

// A DXF file of one line from (x, 0) to (x + len, 0).
void write_line_dxf(const fs::path& path, double len, double x = 0.0) {
    Document d;
    d.add(std::make_shared<Line>(Pt{x, 0}, Pt{x + len, 5}));
    fs::create_directories(path.parent_path());
    dxf_writer::export_dxf(d, path.string(), "R2010");
}

struct Page {
    test::TempFolder tmp;
    std::unique_ptr<LibraryPanel> p;
    std::vector<std::pair<std::size_t, QString>> inserted;
    std::vector<QString> add_requests;
    int folder_requests = 0;

    explicit Page(bool make = true) {
        if (make) open();
    }
    fs::path lib() const { return tmp.path() / "biblioteka"; }
    void open() {
        p = std::make_unique<LibraryPanel>(lib());
        QObject::connect(p.get(), &LibraryPanel::insert_requested,
                         [this](const library::Part& e, const QString& n) { inserted.emplace_back(e.size(), n); });
        QObject::connect(p.get(), &LibraryPanel::add_selection_requested,
                         [this](const QString& f) { add_requests.push_back(f); });
        QObject::connect(p.get(), &LibraryPanel::folder_change_requested, [this] { ++folder_requests; });
        p->resize(330, 800);
        p->show();
    }
    QTreeWidget* tree() const { return p->tree(); }
    QTreeWidgetItem* top(const QString& text) const {
        for (int i = 0; i < tree()->topLevelItemCount(); ++i)
            if (tree()->topLevelItem(i)->text(0) == text) return tree()->topLevelItem(i);
        return nullptr;
    }
    QTreeWidgetItem* row(const QString& text) const {
        const auto found = tree()->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.front();
    }
    // Texts of the visible rows, depth-first, indented by depth.
    QStringList visible() const {
        QStringList out;
        std::function<void(QTreeWidgetItem*, int)> go = [&](QTreeWidgetItem* it, int depth) {
            if (it->isHidden()) return;
            out.push_back(QString(depth * 2, ' ') + it->text(0));
            for (int i = 0; i < it->childCount(); ++i) go(it->child(i), depth + 1);
        };
        for (int i = 0; i < tree()->topLevelItemCount(); ++i) go(tree()->topLevelItem(i), 0);
        return out;
    }
};

QString qs(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

TEST(LibraryPanel, TheTreeListsTheFamiliesByCategoryAndAnEmptyFolder) {
    Page pg;
    QTreeWidget* t = pg.tree();
    EXPECT_TRUE(t->isHeaderHidden());
    EXPECT_EQ(t->iconSize(), QSize(28, 20));
    const auto& cats = library::CATEGORIES();
    ASSERT_EQ(t->topLevelItemCount(), static_cast<int>(cats.size()) + 1);
    std::size_t family = 0;
    for (std::size_t c = 0; c < cats.size(); ++c) {
        QTreeWidgetItem* top = t->topLevelItem(static_cast<int>(c));
        EXPECT_EQ(top->text(0), qs(cats[c]));
        EXPECT_TRUE(top->font(0).bold());
        EXPECT_FALSE(top->flags() & Qt::ItemIsSelectable);
        EXPECT_TRUE(top->flags() & Qt::ItemIsEnabled);
        EXPECT_EQ(top->isExpanded(), c == 0) << "only the first category is open";
        for (int i = 0; i < top->childCount(); ++i, ++family) {
            const library::LibItem& item = library::BUILTIN()[family];
            QTreeWidgetItem* r = top->child(i);
            EXPECT_EQ(r->text(0), qs(item.name));
            EXPECT_EQ(r->data(0, LIB_DATA_ROLE).toStringList(), (QStringList{"b", qs(item.key)}));
            EXPECT_FALSE(r->icon(0).isNull()) << item.key;
            EXPECT_EQ(r->toolTip(0), qs(item.tip));
        }
    }
    EXPECT_EQ(family, library::BUILTIN().size()) << "every family, in BUILTIN order";

    QTreeWidgetItem* mine = t->topLevelItem(t->topLevelItemCount() - 1);
    EXPECT_EQ(mine->text(0), "Moje DXF");
    EXPECT_TRUE(mine->font(0).bold());
    EXPECT_FALSE(mine->flags() & Qt::ItemIsSelectable);
    EXPECT_EQ(mine->data(0, LIB_FOLDER_ROLE).toString(), QString::fromStdString(pg.lib().string()));
    EXPECT_TRUE(mine->isExpanded());
    ASSERT_EQ(mine->childCount(), 1);
    QTreeWidgetItem* hint = mine->child(0);
    EXPECT_EQ(hint->text(0), "(pusto — wrzuć pliki DXF do folderu biblioteki)");
    EXPECT_FALSE(hint->flags() & Qt::ItemIsSelectable);
    EXPECT_TRUE(test::near_color(hint->foreground(0).color(), QColor("#8A857D")));
    EXPECT_FALSE(hint->data(0, LIB_DATA_ROLE).isValid());

    // Nothing selected yet.
    EXPECT_EQ(pg.p->preview()->text(), "Wybierz część z listy");
    EXPECT_FALSE(pg.p->insert_button()->isEnabled());
    EXPECT_FALSE(pg.p->base_combo()->isEnabled());
    EXPECT_EQ(pg.p->form()->rowCount(), 0);
}

TEST(LibraryPanel, TheFolderShowsFilesAndSubfoldersWithoutReadingThem) {
    Page pg(false);
    // Not one of these is a DXF drawing: filling the tree must not read them.
    fs::create_directories(pg.lib() / "Kotwy" / "M12");
    test::write_file(pg.lib() / "Zaślepka.dxf", "nie DXF");
    fs::create_directories(pg.lib() / "Kotwy" / "M12");
    test::write_file(pg.lib() / "Kotwy" / "b.DXF", "x");
    test::write_file(pg.lib() / "Kotwy" / "M12" / "a.dxf", "x");
    test::write_file(pg.lib() / "Kotwy" / "notatka.txt", "x");
    pg.open();
    EXPECT_EQ(pg.p->cache().size(), 0u);
    QTreeWidgetItem* mine = pg.top("Moje DXF");
    ASSERT_TRUE(mine);
    const QStringList v = pg.visible();
    const QStringList tail = v.mid(v.indexOf("Moje DXF"));
    EXPECT_EQ(tail, (QStringList{"Moje DXF", "  Zaślepka", "  Kotwy", "    b", "  Kotwy / M12", "    a"}));
    QTreeWidgetItem* kotwy = pg.row("Kotwy");
    ASSERT_TRUE(kotwy);
    EXPECT_FALSE(kotwy->flags() & Qt::ItemIsSelectable);
    EXPECT_TRUE(kotwy->isExpanded());
    EXPECT_EQ(kotwy->data(0, LIB_FOLDER_ROLE).toString(), QString::fromStdString((pg.lib() / "Kotwy").string()));
    QTreeWidgetItem* m12 = pg.row("Kotwy / M12");
    ASSERT_TRUE(m12);
    EXPECT_EQ(m12->data(0, LIB_FOLDER_ROLE).toString(), QString::fromStdString((pg.lib() / "Kotwy" / "M12").string()));
    QTreeWidgetItem* a = pg.row("a");
    ASSERT_TRUE(a);
    const QString a_path = QString::fromStdString((pg.lib() / "Kotwy" / "M12" / "a.dxf").string());
    EXPECT_EQ(a->data(0, LIB_DATA_ROLE).toStringList(), (QStringList{"f", a_path}));
    EXPECT_EQ(a->toolTip(0), a_path);
    EXPECT_FALSE(a->icon(0).isNull());
}

TEST(LibraryPanel, SearchShowsMatchesWithTheirAncestors) {
    Page pg(false);
    fs::create_directories(pg.lib() / "Kotwy");
    test::write_file(pg.lib() / "Kotwy" / "kotwa M12.dxf", "x");
    pg.open();
    QLineEdit* s = pg.p->search();
    EXPECT_EQ(s->placeholderText(), "Szukaj części…");
    EXPECT_TRUE(s->isClearButtonEnabled());

    s->setText("  KOŁNIERZ ");
    EXPECT_EQ(pg.visible(), (QStringList{"Blachy", "  Kołnierz / tarcza z otworami"}));
    EXPECT_TRUE(pg.top("Blachy")->isExpanded());

    // A file's name; its category row and "Moje DXF" open with it.
    pg.row("Kotwy")->setExpanded(false);
    s->setText("m12");
    EXPECT_EQ(pg.visible(), (QStringList{"Moje DXF", "  Kotwy", "    kotwa M12"}));
    EXPECT_TRUE(pg.row("Kotwy")->isExpanded());

    // A category's own name shows it even when none of its rows matches.
    s->setText("profile (");
    EXPECT_EQ(pg.visible(), (QStringList{"Profile (przekroje)"}));

    // Profile rows matching "rura" open the third category; clearing keeps it open.
    EXPECT_FALSE(pg.top("Profile (przekroje)")->isExpanded());
    s->setText("rura");
    EXPECT_EQ(pg.visible(), (QStringList{"Profile (przekroje)", "  Rura okrągła"}));
    s->clear();
    EXPECT_TRUE(pg.top("Profile (przekroje)")->isExpanded());
    EXPECT_FALSE(pg.top("Elementy złączne")->isExpanded());
    EXPECT_EQ(pg.visible().size(), 4 + 21 + 1 + 2);
}

TEST(LibraryPanel, TheFolderForAddingFollowsTheCurrentRow) {
    Page pg(false);
    fs::create_directories(pg.lib() / "Kotwy" / "M12");
    test::write_file(pg.lib() / "top.dxf", "x");
    test::write_file(pg.lib() / "Kotwy" / "M12" / "a.dxf", "x");
    pg.open();
    const fs::path lib = pg.lib();
    EXPECT_EQ(pg.p->current_folder(), lib) << "no row";
    struct Case {
        const char* row;
        fs::path want;
    };
    const std::vector<Case> cases{
        {"Rura okrągła", lib},
        {"Blachy", lib},
        {"Moje DXF", lib},
        {"top", lib},
        {"Kotwy / M12", lib / "Kotwy" / "M12"},
        {"a", lib / "Kotwy" / "M12"},
    };
    for (const Case& c : cases) {
        QTreeWidgetItem* it = pg.row(QString::fromUtf8(c.row));
        ASSERT_TRUE(it) << c.row;
        pg.tree()->setCurrentItem(it);
        EXPECT_EQ(pg.p->current_folder(), c.want) << c.row;
    }
    // The add button asks for the current row's folder.
    pg.tree()->setCurrentItem(pg.row("a"));
    QToolButton* add = nullptr;
    for (QToolButton* b : pg.p->findChildren<QToolButton*>())
        if (b->toolTip() == "Dodaj zaznaczenie z rysunku do biblioteki (zapisze DXF w folderze)") add = b;
    ASSERT_TRUE(add);
    add->click();
    EXPECT_EQ(pg.add_requests, (std::vector<QString>{QString::fromStdString((lib / "Kotwy" / "M12").string())}));
}

TEST(LibraryPanel, TheFormFollowsTheParameterKindsAndShowsValidationErrors) {
    Page pg;
    ASSERT_TRUE(pg.p->select_data({"b", "hole_grid"}));
    EXPECT_TRUE(pg.p->insert_button()->isEnabled());
    ASSERT_EQ(pg.p->form()->rowCount(), 5);
    auto* nx = qobject_cast<QSpinBox*>(pg.p->input("nx"));
    ASSERT_TRUE(nx);
    EXPECT_EQ(nx->minimum(), 1);
    EXPECT_EQ(nx->maximum(), 999);
    EXPECT_EQ(nx->value(), 4);
    EXPECT_TRUE(nx->keyboardTracking());
    auto* d = qobject_cast<QDoubleSpinBox*>(pg.p->input("D"));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->decimals(), 2);
    EXPECT_DOUBLE_EQ(d->minimum(), 0.1);
    EXPECT_DOUBLE_EQ(d->maximum(), 100000.0);
    EXPECT_FALSE(d->keyboardTracking()) << "typing counts when it is finished";
    EXPECT_EQ(d->text(), "10,00") << "decimal comma";
    auto* label = qobject_cast<QLabel*>(pg.p->form()->itemAt(0, QFormLayout::LabelRole)->widget());
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), "Kolumny:");
    // Every change restarts the preview timer.
    pg.p->preview_timer()->stop();
    nx->setValue(5);
    EXPECT_TRUE(pg.p->preview_timer()->isActive());
    const library::Values v = pg.p->values();
    EXPECT_EQ(std::get<long long>(v.at("nx")), 5);
    EXPECT_DOUBLE_EQ(std::get<double>(v.at("D")), 10.0);

    ASSERT_TRUE(pg.p->select_data({"b", "nut_top"}));
    auto* m = qobject_cast<QComboBox*>(pg.p->input("M"));
    ASSERT_TRUE(m) << "a choice";
    EXPECT_EQ(m->currentText(), "M10");
    EXPECT_EQ(std::get<std::string>(pg.p->values().at("M")), "M10");

    // A wall too thick: the error line in bold red, insert off, the picture kept.
    ASSERT_TRUE(pg.p->select_data({"b", "tube"}));
    const QImage before = pg.p->preview()->pixmap().toImage();
    qobject_cast<QDoubleSpinBox*>(pg.p->input("t"))->setValue(30);
    pg.p->update_preview();
    EXPECT_TRUE(pg.p->error_line()->isVisibleTo(pg.p.get()));
    EXPECT_EQ(pg.p->error_line()->text(), "Ścianka za gruba.");
    EXPECT_FALSE(pg.p->insert_button()->isEnabled());
    EXPECT_EQ(pg.p->preview()->pixmap().toImage(), before);
    pg.p->insert_current();
    EXPECT_TRUE(pg.inserted.empty()) << "nothing inserted while the part has an error";
    qobject_cast<QDoubleSpinBox*>(pg.p->input("t"))->setValue(3);
    // The preview follows once its timer has run (late on a loaded machine).
    EXPECT_TRUE(QTest::qWaitFor([&] { return !pg.p->error_line()->isVisibleTo(pg.p.get()); }, 5000));
    EXPECT_TRUE(pg.p->insert_button()->isEnabled());
}

TEST(LibraryPanel, DxfPartsAreCachedByModificationTime) {
    Page pg(false);
    const fs::path f = pg.lib() / "kątownik.dxf";
    write_line_dxf(f, 100, 50);
    // No drawing at all: the reader refuses it.
    test::write_file(pg.lib() / "zły.dxf", "0\nEOF\n");
    dxf_writer::export_dxf(Document{}, (pg.lib() / "pusty.dxf").string(), "R2010");
    pg.open();
    ASSERT_TRUE(pg.p->select_data({"f", QString::fromStdString(f.string())}));
    // Read on a thread of its own: the preview says so until it is read.
    EXPECT_TRUE(pg.p->current_entities().loading);
    EXPECT_TRUE(pg.p->preview()->text().startsWith("Wczytywanie kątownik.dxf… ")) << pg.p->preview()->text().toStdString();
    EXPECT_FALSE(pg.p->insert_button()->isEnabled());
    pg.p->finish_read();
    EXPECT_EQ(pg.p->error_line()->isVisibleTo(pg.p.get()), false) << pg.p->error_line()->text().toStdString();
    EXPECT_TRUE(pg.p->insert_button()->isEnabled());
    LibraryPanel::Current a = pg.p->current_entities();
    ASSERT_TRUE(a.entities);
    EXPECT_EQ(a.name, "kątownik");
    ASSERT_EQ(a.entities->size(), 1u);
    EXPECT_EQ(library::bbox_of(*a.entities)->xmax, 100) << "lower left corner at the origin";
    EXPECT_GE(a.entities->front()->id, 0) << "the source's id";
    EXPECT_EQ(pg.p->cache().size(), 1u);

    // Other contents under the same time: the cached part is reused.
    const auto t0 = fs::last_write_time(f);
    write_line_dxf(f, 300);
    fs::last_write_time(f, t0);
    LibraryPanel::Current b = pg.p->current_entities();
    ASSERT_TRUE(b.entities);
    EXPECT_EQ(library::bbox_of(*b.entities)->xmax, 100);
    EXPECT_NE(b.entities->front().get(), a.entities->front().get()) << "new entities for every call";

    // Touched: read again.
    fs::last_write_time(f, t0 + std::chrono::seconds(5));
    EXPECT_TRUE(pg.p->current_entities().loading);
    pg.p->finish_read();
    LibraryPanel::Current c = pg.p->current_entities();
    ASSERT_TRUE(c.entities);
    EXPECT_EQ(library::bbox_of(*c.entities)->xmax, 300);

    // Gone since the scan.
    fs::remove(f);
    LibraryPanel::Current gone = pg.p->current_entities();
    EXPECT_FALSE(gone.entities);
    EXPECT_EQ(gone.error, "Plik jest pusty albo nie zawiera obsługiwanej geometrii.");

    ASSERT_TRUE(pg.p->select_data({"f", QString::fromStdString((pg.lib() / "pusty.dxf").string())}));
    pg.p->finish_read();
    EXPECT_EQ(pg.p->error_line()->text(), "Plik jest pusty albo nie zawiera obsługiwanej geometrii.");
    EXPECT_FALSE(pg.p->insert_button()->isEnabled());
    ASSERT_TRUE(pg.p->select_data({"f", QString::fromStdString((pg.lib() / "zły.dxf").string())}));
    pg.p->finish_read();
    EXPECT_TRUE(pg.p->error_line()->text().startsWith("Nie udało się wczytać pliku: "))
        << pg.p->error_line()->text().toStdString();

    // A new folder forgets the cache.
    pg.p->set_folder(pg.tmp.path() / "inna");
    EXPECT_EQ(pg.p->cache().size(), 0u);
}

// The reads held at the test's latch for as long as it lives, so a read is
// still running whenever the test stops it.
struct HeldReads {
    HeldReads() { reading::testing::hold_reads(true); }
    ~HeldReads() { reading::testing::hold_reads(false); }
    HeldReads(const HeldReads&) = delete;
    HeldReads& operator=(const HeldReads&) = delete;
};

TEST(LibraryPanel, APartIsReadOnAThreadOfItsOwnAndEscOrTheButtonStopsIt) {
    Page pg(false);
    const fs::path f = pg.lib() / "wspornik.dxf";
    write_line_dxf(f, 80);
    pg.open();
    for (bool esc : {true, false}) {
        SCOPED_TRACE(esc ? "Esc" : "button");
        {
            const HeldReads held;
            ASSERT_TRUE(pg.p->select_data({"b", "tube"}));
            ASSERT_TRUE(pg.p->select_data({"f", QString::fromStdString(f.string())}));
            ASSERT_TRUE(pg.p->reading());
            EXPECT_TRUE(pg.p->stop_button()->isVisibleTo(pg.p.get()));
            if (esc)
                QTest::keyClick(pg.tree(), Qt::Key_Escape);
            else
                pg.p->stop_button()->click();
        }
        // Stopped while it was held, the read ends stopped though let go.
        pg.p->finish_read();
        EXPECT_EQ(pg.p->error_line()->text(), "Przerwano wczytywanie pliku wspornik.dxf.");
        EXPECT_FALSE(pg.p->insert_button()->isEnabled());
        EXPECT_FALSE(pg.p->stop_button()->isVisibleTo(pg.p.get()));
        // Not started again by itself: another look at the same file says so.
        pg.p->update_preview();
        EXPECT_FALSE(pg.p->reading());
    }
    // Chosen again: read.
    ASSERT_TRUE(pg.p->select_data({"b", "tube"}));
    ASSERT_TRUE(pg.p->select_data({"f", QString::fromStdString(f.string())}));
    pg.p->finish_read();
    EXPECT_FALSE(pg.p->error_line()->isVisibleTo(pg.p.get()));
    EXPECT_TRUE(pg.p->info()->text().startsWith("Gabaryt <b>80 × ")) << pg.p->info()->text().toStdString();
    EXPECT_TRUE(pg.p->info()->text().contains("obiektów: 1 ")) << pg.p->info()->text().toStdString();
}

TEST(LibraryPanel, TheInsertionPointMovesTheCrossNotThePart) {
    // The preview of a part with "środek" equals the picture of the part
    // moved so that its centre lies at the origin.
    Page pg;
    ASSERT_TRUE(pg.p->select_data({"b", "tube"}));
    pg.p->base_combo()->setCurrentText("środek");
    pg.p->update_preview();
    const QImage shown = pg.p->preview()->pixmap().toImage();
    const LibraryPanel::Current cur = pg.p->current_entities();
    ASSERT_TRUE(cur.entities);
    const int w = std::max(120, pg.p->preview()->width() - 4);
    const QImage moved = render_thumb(*cur.entities, w, 166, nullptr, true);
    ASSERT_EQ(shown.size(), moved.size());
    long long differ = 0;
    for (int y = 0; y < moved.height(); ++y)
        for (int x = 0; x < moved.width(); ++x) differ += shown.pixel(x, y) != moved.pixel(x, y);
    EXPECT_LT(differ, moved.width() * moved.height() / 500) << "the same picture, up to rounding";
}

TEST(LibraryPanel, AFileWithNoBytesIsEmptyNotDamaged) {
    // A file of no bytes (or of blanks only) says what a drawing without
    // entities says; a file with other text is still a failed reading.
    Page pg(false);
    fs::create_directories(pg.lib());
    test::write_file(pg.lib() / "zero.dxf", "");
    test::write_file(pg.lib() / "puste_linie.dxf", "\n  \r\n\t\n");
    test::write_file(pg.lib() / "tekst.dxf", "nie DXF");
    pg.open();
    struct Case {
        const char* file;
        bool empty;
    };
    for (const Case c : {Case{"zero.dxf", true}, Case{"puste_linie.dxf", true}, Case{"tekst.dxf", false}}) {
        ASSERT_TRUE(pg.p->select_data({"f", QString::fromStdString((pg.lib() / c.file).string())})) << c.file;
        pg.p->finish_read();
        const QString shown = pg.p->error_line()->text();
        if (c.empty)
            EXPECT_EQ(shown, "Plik jest pusty albo nie zawiera obsługiwanej geometrii.") << c.file;
        else
            EXPECT_TRUE(shown.startsWith("Nie udało się wczytać pliku: ")) << c.file << " " << shown.toStdString();
        EXPECT_TRUE(pg.p->error_line()->isVisibleTo(pg.p.get())) << c.file;
        EXPECT_FALSE(pg.p->insert_button()->isEnabled()) << c.file;
    }
}

TEST(LibraryPanel, InsertionNamesAndInsertionPointWords) {
    EXPECT_EQ(short_number(48.3), "48,3");
    EXPECT_EQ(short_number(200.0), "200");
    EXPECT_EQ(short_number(8.456), "8,46");
    EXPECT_EQ(short_number(-0.001), "0");

    Page pg(false);
    write_line_dxf(pg.lib() / "blacha.dxf", 40);
    pg.open();
    struct Case {
        const char* key;
        const char* name;
    };
    for (const Case& c :
         {Case{"tube", "Rura okrągła (48,3×3,2)"}, Case{"hole_grid", "Szyk otworów (siatka) (50)"},
          Case{"plate_holes", "Płyta z otworami w narożach (200×150)"},
          Case{"nut_top", "Nakrętka 6-kt. (widok z góry) (M10)"}, Case{"hex_hole", "Otwór sześciokątny (17)"}}) {
        ASSERT_TRUE(pg.p->select_data({"b", c.key}));
        pg.p->insert_button()->click();
        ASSERT_FALSE(pg.inserted.empty());
        EXPECT_EQ(pg.inserted.back().second, QString::fromUtf8(c.name));
    }

    // The words after the orange cross.
    ASSERT_TRUE(pg.p->select_data({"b", "hole_grid"}));
    EXPECT_TRUE(pg.p->info()->text().contains("✚</span> środek pierwszego otworu"))
        << pg.p->info()->text().toStdString();
    EXPECT_TRUE(pg.p->info()->text().startsWith("Gabaryt <b>160 × 60</b> · obiektów: 8 · wstawienie: "))
        << pg.p->info()->text().toStdString();
    pg.p->base_combo()->setCurrentText("środek");
    pg.p->update_preview();
    EXPECT_TRUE(pg.p->info()->text().contains("#C8410A\">✚</span> środek")) << pg.p->info()->text().toStdString();
    EXPECT_FALSE(pg.p->info()->text().contains("pierwszego"));
    // The part handed out is centred.
    LibraryPanel::Current cur = pg.p->current_entities();
    const Box b = *library::bbox_of(*cur.entities);
    EXPECT_NEAR(b.xmin + b.xmax, 0.0, 1e-9);
    EXPECT_NEAR(b.ymin + b.ymax, 0.0, 1e-9);
    // A family's note in italics.
    ASSERT_TRUE(pg.p->select_data({"b", "nut_top"}));
    EXPECT_TRUE(pg.p->info()->text().endsWith("<br><i>Klucz s wg ISO 4032.</i>"));

    pg.p->base_combo()->setCurrentText("domyślny");
    ASSERT_TRUE(pg.p->select_data({"f", QString::fromStdString((pg.lib() / "blacha.dxf").string())}));
    // A double click while the file is read inserts it once it is read.
    pg.inserted.clear();
    pg.tree()->itemDoubleClicked(pg.row("blacha"), 0);
    EXPECT_TRUE(pg.inserted.empty());
    pg.p->finish_read();
    EXPECT_TRUE(pg.p->info()->text().contains("✚</span> lewy dolny róg"));
    ASSERT_EQ(pg.inserted.size(), 1u);
    pg.inserted.clear();
    pg.tree()->itemDoubleClicked(pg.row("blacha"), 0);
    ASSERT_EQ(pg.inserted.size(), 1u);
    EXPECT_EQ(pg.inserted[0], (std::pair<std::size_t, QString>{1, "blacha"}));
}

TEST(LibraryPanel, RefreshKeepsTheSelectionWithTheDefaults) {
    Page pg;
    ASSERT_TRUE(pg.p->select_data({"b", "tube"}));
    qobject_cast<QDoubleSpinBox*>(pg.p->input("D"))->setValue(60);
    pg.p->base_combo()->setCurrentText("lewy dolny");
    pg.p->refresh();
    ASSERT_TRUE(pg.p->selection());
    EXPECT_EQ(*pg.p->selection(), (LibEntry{"b", "tube"}));
    EXPECT_EQ(pg.tree()->currentItem()->text(0), "Rura okrągła");
    EXPECT_DOUBLE_EQ(qobject_cast<QDoubleSpinBox*>(pg.p->input("D"))->value(), 48.3);
    EXPECT_EQ(pg.p->base_combo()->currentText(), "lewy dolny") << "the insertion point stays";
    EXPECT_FALSE(pg.p->select_data({"b", "nie_ma"}));
    EXPECT_FALSE(pg.p->select_data({"f", "/nie/ma.dxf"}));
}

TEST(LibraryPanel, TheHelpBoxOffersAnotherFolder) {
    Page pg;
    std::vector<boxes::Shown> seen;
    QString answer = "close";
    boxes::testing::set_answerer([&](const boxes::Shown& s) -> boxes::Answer {
        seen.push_back(s);
        return answer;
    });
    pg.p->show_help();
    answer = "Zmień folder…";
    pg.p->show_help();
    boxes::testing::set_answerer({});
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].title, "Biblioteka części");
    EXPECT_TRUE(seen[0].rich);
    EXPECT_TRUE(seen[0].buttons.contains("Zmień folder…"));
    for (const char* part : {"<b>Własne części DXF</b>", "Podfoldery = kategorie.", "<b>+</b>",
                             "zapisuje zaznaczenie z rysunku jako nową część.", "<b>McMaster-Carr</b>",
                             "<b>TraceParts</b>, <b>3D ContentCentral</b>", "„CAD / DXF”", "<b>GrabCAD</b>",
                             "<b>Uwaga na licencje:</b>", "Folder biblioteki:"})
        EXPECT_TRUE(seen[0].text.contains(QString::fromUtf8(part))) << part;
    EXPECT_TRUE(seen[0].text.contains("monospace\">" + QString::fromStdString(pg.lib().string())));
    EXPECT_EQ(pg.folder_requests, 1);
}

TEST(LibraryPanel, TheLayoutOfThePage) {
    Page pg;
    auto* split = pg.p->findChild<QSplitter*>();
    ASSERT_TRUE(split);
    EXPECT_EQ(split->orientation(), Qt::Vertical);
    EXPECT_FALSE(split->childrenCollapsible());
    EXPECT_EQ(pg.p->preview()->height(), 170);
    EXPECT_EQ(pg.p->insert_button()->objectName(), "btn_primary");
    EXPECT_EQ(pg.p->insert_button()->text(), "Wstaw na rysunek");
    QStringList bases;
    for (int i = 0; i < pg.p->base_combo()->count(); ++i) bases << pg.p->base_combo()->itemText(i);
    EXPECT_EQ(bases, (QStringList{"domyślny", "środek", "lewy dolny"}));
    EXPECT_FALSE(pg.p->error_line()->isVisibleTo(pg.p.get()));
    // The preview is as wide as the page allows, at least 120.
    ASSERT_TRUE(pg.p->select_data({"b", "rect_rounded"}));
    const QImage img = pg.p->preview()->pixmap().toImage();
    EXPECT_EQ(img.height(), 2 * 166);
    EXPECT_EQ(img.width(), 2 * std::max(120, pg.p->preview()->width() - 4));
    // A resize restarts the timer.
    pg.p->preview_timer()->stop();
    pg.p->resize(400, 800);
    EXPECT_TRUE(pg.p->preview_timer()->isActive());
}

TEST(RenderThumb, TheTransformCentresTheBoxAndTheCrossMarksTheOrigin) {
    const QTransform xf = thumb_transform(Box{0, 0, 100, 50}, 200, 100);
    // s = min(184 / 100, 84 / 50) = 1.68; centred horizontally.
    EXPECT_NEAR(xf.m11(), 1.68, 1e-12);
    EXPECT_NEAR(xf.m22(), -1.68, 1e-12);
    EXPECT_NEAR(xf.map(QPointF(0, 0)).x(), 8 + (184 - 168) / 2.0, 1e-9);
    EXPECT_NEAR(xf.map(QPointF(0, 0)).y(), 92, 1e-9);
    EXPECT_NEAR(xf.map(QPointF(100, 50)).y(), 8, 1e-9);

    // A square from (20, 20) to (60, 60): with the mark the box takes in the origin.
    library::Part part;
    part.push_back(
        std::make_shared<Polyline>(std::vector<Vertex>{{20, 20, 0}, {60, 20, 0}, {60, 60, 0}, {20, 60, 0}}, true));
    const QImage img = render_thumb(part, 100, 100);
    EXPECT_EQ(img.size(), QSize(200, 200));
    EXPECT_EQ(img.devicePixelRatio(), 2.0);
    const QTransform m = thumb_transform(Box{0, 0, 60, 60}, 100, 100);
    const QPointF o = m.map(QPointF(0, 0));
    EXPECT_TRUE(
        test::color_near(img, int(std::round(o.x()) * 2), int(std::round(o.y()) * 2) - 6, QColor(0xC8, 0x41, 0x0A), 2))
        << "the vertical stroke of the cross";
    const QPointF mid = m.map(QPointF(40, 20));
    EXPECT_TRUE(test::color_near(img, int(mid.x() * 2), int(mid.y() * 2), QColor(0x3A, 0x36, 0x30), 2, 40))
        << "the part's bottom edge";
    EXPECT_TRUE(test::near_color(img.pixelColor(2, 2), Qt::white));

    // Without the mark the square alone fills the picture.
    const QImage bare = render_thumb(part, 100, 100, nullptr, false);
    const QPointF c = thumb_transform(Box{20, 20, 60, 60}, 100, 100).map(QPointF(20, 40));
    EXPECT_NEAR(c.x(), 8, 1e-9);
    EXPECT_TRUE(test::color_near(bare, int(c.x() * 2), int(c.y() * 2), QColor(0x3A, 0x36, 0x30), 2, 40));
    EXPECT_EQ(test::count_near(bare, bare.rect(), QColor(0xC8, 0x41, 0x0A), 20), 0) << "no cross";

    // Nothing to draw: white.
    const QImage blank = render_thumb({}, 28, 20);
    EXPECT_EQ(blank.size(), QSize(56, 40));
    EXPECT_EQ(test::count_near(blank, blank.rect(), Qt::white, 0), 56 * 40);
}

}  // namespace
}  // namespace vm::panels
