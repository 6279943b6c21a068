// The selection export in this process, for what the driver cannot cause:
// a write that fails half-way (the safe save keeps the replaced file whole,
// leaves no temporary file and makes no .bak copy; the dialog stays open)
// and the folder browser opened from "…" (its title and start). The rest is
// tested through the dialog driver (tests/tools/test_export_probe.cpp).
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "core/model/document.h"
#include "core/model/entities.h"
#include "core/services/backup.h"
#include "gui/dialogs/export_dialog.h"
#include "gui/dialogs/file_browser.h"
#include "gui/widgets/boxes.h"
#include "support/data_folder.h"
#include "support/files.h"
#include "support/settings_store.h"

namespace vm::dialogs {
namespace {

namespace fs = std::filesystem;

QString qs(const fs::path& p) { return QString::fromStdString(p.string()); }

struct Boxes {
    std::vector<boxes::Shown> seen;
    std::vector<boxes::Answer> answers;
    Boxes() {
        boxes::testing::set_answerer([this](const boxes::Shown& s) {
            seen.push_back(s);
            if (answers.empty()) return boxes::Answer{};
            boxes::Answer a = answers.front();
            answers.erase(answers.begin());
            return a;
        });
    }
    ~Boxes() { boxes::testing::set_answerer({}); }
};

struct Hook {
    explicit Hook(backup::testing::FaultHook h) { backup::testing::set_fault_hook(std::move(h)); }
    ~Hook() { backup::testing::set_fault_hook({}); }
};

class ExportDialog : public ::testing::Test {
protected:
    test::ScopedUserFolders user;
    fs::path w = user.path() / "w";
    Document doc;
    std::vector<int> ids;

    void SetUp() override {
        fs::create_directories(w);
        for (int i = 0; i < 20; ++i)
            ids.push_back(doc.add(std::make_shared<Line>(Pt{0.0, double(i)}, Pt{100.0, double(i)})));
    }
    void set(ExportSelectionDialog& d, const QString& name) const {
        d.findChild<QLineEdit*>("name")->setText(name);
        d.findChild<QLineEdit*>("folder")->setText(qs(w));
    }
};

// Failing while the new file is written, flushed or put in place.
TEST_F(ExportDialog, AWriteFailingHalfWayLeavesTheReplacedFileWhole) {
    const std::string old = "0\nSECTION\n2\nENTITIES\n0\nENDSEC\n0\nEOF\n";
    using Step = backup::testing::Step;
    for (const Step at : {Step::Write, Step::Sync, Step::Replace}) {
        SCOPED_TRACE(static_cast<int>(at));
        test::write_file(w / "detal.dxf", old);
        Boxes b;
        b.answers = {QString("yes")};
        bool failed = false;
        Hook hook([&](Step s, std::uint64_t) {
            if (s != at) return 0;
            failed = true;
            return ENOSPC;
        });
        ExportSelectionDialog d(doc, ids);
        set(d, "detal");
        d.accept();
        EXPECT_TRUE(failed);
        EXPECT_EQ(d.result(), QDialog::Rejected);  // never accepted
        ASSERT_EQ(b.seen.size(), 2u);
        EXPECT_EQ(b.seen[0].title, "Plik istnieje");
        EXPECT_EQ(b.seen[1].title, "Błąd zapisu");
        EXPECT_TRUE(b.seen[1].text.startsWith("Nie udało się zapisać:\n" + qs(w / "detal.dxf") + "\n\n"));
        EXPECT_EQ(test::read_all(w / "detal.dxf"), old);
        EXPECT_EQ(test::names_in(w), std::vector<std::string>{"detal.dxf"});  // no temporary file, no .bak
        EXPECT_FALSE(d.saved_path());
        EXPECT_FALSE(d.saved_count());

        // Without the fault the same dialog writes the file.
        backup::testing::set_fault_hook({});
        b.answers = {QString("yes")};
        d.accept();
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_EQ(d.saved_path(), qs(w / "detal.dxf"));
        EXPECT_EQ(d.saved_count(), ids.size());
        EXPECT_NE(test::read_all(w / "detal.dxf"), old);
        EXPECT_EQ(test::names_in(w), std::vector<std::string>{"detal.dxf"});
    }
}

TEST_F(ExportDialog, TheFolderButtonOpensTheFolderBrowserAtTheField) {
    fs::create_directories(w / "cel");
    ExportSelectionDialog d(doc, ids);
    auto* folder = d.findChild<QLineEdit*>("folder");
    folder->setText(qs(w));
    QString title, start;
    QTimer::singleShot(0, [&] {
        auto* browser = qobject_cast<FileBrowserDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(browser);
        title = browser->windowTitle();
        start = browser->cur_dir().value_or("");
        browser->navigate(qs(w / "cel"));
        browser->findChild<QPushButton*>("btn_primary")->click();
    });
    d.findChild<QPushButton*>("browse")->click();
    EXPECT_EQ(title, "Folder zapisu");
    EXPECT_EQ(start, qs(w));
    EXPECT_EQ(folder->text(), qs(w / "cel"));
}

}  // namespace
}  // namespace vm::dialogs
