// The shared pieces of the file, autosave and recovery tests: the real
// window with its boxes answered from a queue, files read back with
// python3-ezdxf, modal dialogs acted on once shown.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QStatusBar>
#include <QTimer>
#include <QUndoStack>

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/model/entities.h"
#include "engine/commands/entity_cmds.h"
#include "engine/qt/undo_adapter.h"
#include "gui/canvas/canvas.h"
#include "gui/dialogs/save_dialog.h"
#include "gui/mainwindow/autosave.h"
#include "gui/mainwindow/main_window.h"
#include "gui/widgets/boxes.h"
#include "support/data_folder.h"
#include "support/files.h"
#include "support/paths.h"
#include "support/process.h"
#include "support/window_fixture.h"

namespace vm::test {

namespace fs = std::filesystem;

inline QString qs(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// One line more in the tab's drawing, as an undo step.
inline void draw_line(DocTab* t, double x = 0) {
    qt_undo::push(*t->undo(), std::make_unique<AddEntitiesCmd>(
                                  t->doc(), std::vector<EntityPtr>{std::make_shared<Line>(Pt{x, 0}, Pt{x + 10, 5})}));
}

// python3-ezdxf's view of DXF files, one line each: "$ACADVER entities", or
// the error; one interpreter for all of them.
inline std::vector<std::string> ezdxf_views(const std::vector<fs::path>& files) {
    std::string cmd =
        "/usr/bin/python3 -c \"import ezdxf,sys\nfor f in sys.argv[1:]:\n try:\n  d=ezdxf.readfile(f); "
        "print(d.dxfversion, len(d.modelspace()))\n except Exception as e: print('error', e)\"";
    for (const fs::path& f : files) cmd += " '" + f.string() + "'";
    std::vector<std::string> out;
    std::istringstream lines(run(cmd + " 2>&1").out);
    for (std::string l; std::getline(lines, l);) out.push_back(l);
    return out;
}
inline std::string ezdxf_view(const fs::path& f) {
    const auto v = ezdxf_views({f});
    return v.size() == 1 ? v[0] : std::string("?");
}

// Acts on the next modal dialog of type D once it is shown (a timer looks
// for it while the caller's exec runs).
template <class D>
void when_shown(std::function<void(D&)> act, int tries = 200) {
    // Each look arms the next one itself: nothing holds itself alive, so the
    // look ends with the dialog or the tries.
    QTimer::singleShot(20, [act = std::move(act), tries]() mutable {
        if (auto* d = dynamic_cast<D*>(QApplication::activeModalWidget())) {
            act(*d);
            return;
        }
        if (tries > 0) when_shown<D>(std::move(act), tries - 1);
    });
}

// The save-as dialog the next time it is shown: its start target is kept,
// then `act` fills it in (or nothing: cancelled).
inline void answer_save_as(std::optional<QString>* start, std::function<void(dialogs::SaveAsDialog&)> act = {}) {
    when_shown<dialogs::SaveAsDialog>([=](dialogs::SaveAsDialog& d) {
        if (start) *start = d.target_path();
        if (!act) return d.reject();
        act(d);
    });
}

// Fills the save-as dialog in and presses its save button.
inline std::function<void(dialogs::SaveAsDialog&)> save_as_file(const fs::path& p, const char* format,
                                                                bool contours = false) {
    return [=](dialogs::SaveAsDialog& d) {
        d.findChild<QRadioButton*>(QString("fmt_") + format)->setChecked(true);
        d.ch_contours()->setChecked(contours);
        d.findChild<QLineEdit*>("name_field")->setText(QString::fromStdString(p.string()));
        for (QPushButton* b : d.findChildren<QPushButton*>())
            if (b->text().startsWith("Zapisz ")) return b->click();
        d.reject();
    };
}

// The shared window (support/window_fixture.h), shown, with its boxes
// answered from `answers` and kept in `shown`.
class FileFlowsTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        boxes::testing::set_answerer([this](const boxes::Shown& s) -> boxes::Answer {
            shown.push_back(s);
            if (answers.empty()) return std::nullopt;
            const QString a = answers.front();
            answers.pop_front();
            return a;
        });
        open();
        hold_start_check();
    }
    // The window's own check at start would find the copies a test makes:
    // the tests call the check themselves.
    void hold_start_check() {
        if (AutosaveSession* s = w->autosave_session(); s && s->start_check) s->start_check->stop();
    }
    void TearDown() override {
        WindowTest::TearDown();
        boxes::testing::set_answerer({});
    }

    fs::path dir() const { return data_.path(); }
    fs::path autosave_dir() const { return data_.path() / "autozapis"; }
    // The example plate (DXF 2000) copied into the test's folder.
    fs::path plate_copy(const std::string& name = "plate.dxf") const {
        const fs::path p = dir() / name;
        fs::copy_file(fs::path(source_dir()) / "examples" / "plate.dxf", p, fs::copy_options::overwrite_existing);
        return p;
    }
    QStringList tab_texts() const {
        QStringList out;
        for (int i = 0; i < w->doc_bar().count(); ++i) out << w->doc_bar().tabText(i);
        return out;
    }
    QString prompt() const { return w->prompt_line().text(); }
    QString status_text() const { return w->statusBar()->currentMessage(); }

    std::deque<QString> answers;
    std::vector<boxes::Shown> shown;
};

}  // namespace vm::test
