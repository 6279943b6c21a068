// The print/PDF dialog's pieces that a driver script does not reach: the
// scale index and the plan text, the preview's zoom about the pointer with
// its limits, panning and fitting, and the stored options read at opening.
// A user's steps through the table go through `vmprobe dialog pdf`
// (tests/tools/).
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QSettings>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include "core/model/document.h"
#include "core/model/sheets.h"
#include "gui/dialogs/pdf_dialog.h"
#include "support/settings_store.h"

namespace vm::dialogs {
namespace {

// Checks the free functions behind the scale list and the plan text, then the preview widget
// alone, then the whole dialog over small documents. The preview tests need a planned page, which
// a shared fixture builds from one line; wheel events are sent straight to a widget, so zooming
// and the combo boxes are tested by the same helper. The dialog tests hold a scoped settings
// store, set up before the dialog is built because the options are read while it opens.
TEST(PdfDialog, ScaleIndexFindsOnlyIsoScales) {
    EXPECT_EQ(_scale_index(std::nullopt), 0);
    EXPECT_EQ(_scale_index(0.0), 0);
    EXPECT_EQ(_scale_index(10.0), 1);
    EXPECT_EQ(_scale_index(1.0), 4);
    EXPECT_EQ(_scale_index(0.2), 6);
    // An offset of 5e-10 still counts as 1:5, so scales are compared with a tolerance and a value
    // that went through arithmetic is found again. 1/3 below is no listed scale and gives index 0,
    // the same as no scale at all.
    EXPECT_EQ(_scale_index(0.2 + 5e-10), 6);
    EXPECT_EQ(_scale_index(0.002), 12);
    EXPECT_EQ(_scale_index(1.0 / 3.0), 0);
    EXPECT_EQ(scale_items().size(), 13u);
    EXPECT_EQ(scale_items()[6], "1:5");
}

TEST(PdfDialog, PlanTextNamesPaperTurnAndScale) {
    sheets::PageJob job;
    job.plan.fmt = "A3";
    job.plan.width = 420;
    job.plan.height = 297;
    job.plan.scale = 0.2;
    // The turn follows from the page's sides: 420 wide by 297 high reads "poz.", 210 by 297 reads
    // "pion.". A scale below one is written as its inverse, so 0.2 becomes 1:5 while 2 becomes
    // 2:1.
    EXPECT_EQ(plan_text(job), "A3 poz.  1:5");
    job.plan.fmt = "A4";
    job.plan.width = 210;
    job.plan.height = 297;
    job.plan.scale = 2;
    EXPECT_EQ(plan_text(job), "A4 pion.  2:1");
}

struct Sheet {
    Document doc;
    std::optional<sheets::PageJob> job;
    // The page is planned after the line is added, since the plan is made from what the document
    // holds at that moment. The job is optional, so tests assert it before use.
    Sheet() {
        doc.add(make<Line>(Pt{0, 0}, Pt{200, 100}));
        job = sheets::plan_page(doc, {}, sheets::PdfPage{});
    }
};

void wheel(QWidget& w, QPointF at, int notches) {
    // Qt counts 120 units of angle delta per wheel notch, and a positive count turns the wheel
    // away from the user. All notches travel in one event, so a large count tests the clamping in
    // a single step.
    QWheelEvent e(at, w.mapToGlobal(at), {}, {0, 120 * notches}, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                  false);
    QCoreApplication::sendEvent(&w, &e);
}

// The paper point under a widget point, as a fraction of the page.
QPointF on_paper(const QRectF& page, QPointF at) {
    // The page must have a size, as both divisions use it. A fraction that stays the same before
    // and after a zoom means the same spot of paper is still under the pointer.
    return {(at.x() - page.x()) / page.width(), (at.y() - page.y()) / page.height()};
}

TEST(PdfDialog, PreviewZoomsAboutThePointerWithinItsLimits) {
    Sheet s;
    ASSERT_TRUE(s.job);
    SheetPreview p;
    p.resize(600, 400);
    p.set_job(&s.doc, s.job, {});
    const QRectF fit = p.page_rect();
    // The base factor: the sheet within the widget less the 24 px margins, centred.
    const double base = std::min(552.0 / s.job->plan.width, 352.0 / s.job->plan.height);
    // 552 is 600 less 24 on both sides, and 352 is 400 less the same. The smaller ratio wins: a
    // 420 by 297 sheet would give 1.314 across and 1.185 down, so its height would limit it.
    EXPECT_NEAR(fit.width(), s.job->plan.width * base, 1e-9);
    EXPECT_NEAR(fit.center().x(), 300, 1e-9);
    EXPECT_NEAR(fit.center().y(), 200, 1e-9);

    const QPointF at(180, 130);
    const QPointF u = on_paper(fit, at);
    wheel(p, at, 2);
    // One notch multiplies the zoom by 1.2, so two give 1.44.
    EXPECT_NEAR(p.zoom(), 1.44, 1e-9);
    EXPECT_NEAR(on_paper(p.page_rect(), at).x(), u.x(), 1e-9);
    EXPECT_NEAR(on_paper(p.page_rect(), at).y(), u.y(), 1e-9);
    wheel(p, at, 100);
    // The zoom stops at the limit, and the paper point must still hold its place. The pan
    // therefore has to follow the factor really reached, not the one the wheel asked for.
    EXPECT_EQ(p.zoom(), SheetPreview::MAX_ZOOM);
    EXPECT_NEAR(on_paper(p.page_rect(), at).x(), u.x(), 1e-9);
    wheel(p, {400, 300}, -200);
    EXPECT_EQ(p.zoom(), SheetPreview::MIN_ZOOM);

    // A drag pans by the pointer's way; a double click fits again.
    p.fit();
    QTest::mousePress(&p, Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseMove(&p, QPoint(130, 90));
    QTest::mouseRelease(&p, Qt::LeftButton, {}, QPoint(130, 90));
    EXPECT_EQ(p.pan(), QPointF(30, -10));
    QTest::mouseDClick(&p, Qt::LeftButton, {}, QPoint(130, 90));
    EXPECT_EQ(p.pan(), QPointF());
    EXPECT_EQ(p.zoom(), 1.0);

    // Keeping the view leaves zoom and pan; a new sheet otherwise starts over.
    wheel(p, at, 1);
    // The last argument asks to keep the view. The zoom is 1.2 from the single notch above, and
    // the same call without it resets the zoom to 1.
    p.set_job(&s.doc, s.job, {}, true);
    EXPECT_NEAR(p.zoom(), 1.2, 1e-9);
    p.set_job(&s.doc, s.job, {});
    EXPECT_EQ(p.zoom(), 1.0);
    p.set_job(nullptr, std::nullopt, {});
    EXPECT_TRUE(p.page_rect().isEmpty());
}

TEST(PdfDialog, StoredOptionsAreReadAtOpening) {
    struct Case {
        const char* line;  // stored pdf/line; null: none
        const char* mono;
        const char* shown_line;
        bool shown_mono;
    };
    // A decimal comma matches no offered width either, so "0,5" ends at the first entry just as
    // "0.9" does. The flag accepts "TRUE" in capitals and "1".
    const Case cases[] = {
        {nullptr, nullptr, "0.5", true},
        {"0.7", "false", "0.7", false},
        {"0.9", "TRUE", "0.35", true},  // no offered width: the first
        {"0,5", "1", "0.35", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown_line);
        test::ScopedSettingsStore store;
        {
            // The settings object lives in a block of its own, because its destructor writes
            // pending values out before the dialog reads them.
            QSettings s("Halvern", "Ostranvelde");
            if (c.line) s.setValue("pdf/line", c.line);
            if (c.mono) s.setValue("pdf/mono", c.mono);
        }
        Document doc;
        PdfDialog d(doc);
        EXPECT_EQ(d.findChild<QComboBox*>("line")->currentText(), c.shown_line);
        EXPECT_EQ(d.findChild<QCheckBox*>("mono")->isChecked(), c.shown_mono);
        EXPECT_FALSE(d.refresh_timer().isActive()) << "setting the stored values schedules no refresh";
        EXPECT_DOUBLE_EQ(d.sheet_settings().line_mm, std::stod(c.shown_line));
        d.reject();
    }
}

TEST(PdfDialog, APlainDrawingHasOneSheetAndNoDetailContent) {
    test::ScopedSettingsStore store;
    Document doc;
    doc.add(make<Line>(Pt{0, 0}, Pt{200, 100}));
    PdfDialog d(doc);
    auto* content = d.findChild<QComboBox*>("content");
    ASSERT_TRUE(content);
    auto* model = qobject_cast<QStandardItemModel*>(content->model());
    ASSERT_TRUE(model);
    // A combo box has no call to disable one entry, so the state is read from the standard item
    // model behind it.
    EXPECT_FALSE(model->item(1)->isEnabled()) << "no detail layers: the second entry cannot be chosen";
    EXPECT_EQ(content->currentIndex(), 0);
    EXPECT_FALSE(d.multi_page());
    ASSERT_EQ(d.table().rowCount(), 1);
    EXPECT_FALSE(d.table().item(0, COL_NAME)->flags() & Qt::ItemIsEditable) << "the whole drawing keeps its name";
    EXPECT_TRUE(d.table().item(0, COL_ON)->flags() & Qt::ItemIsUserCheckable);
    d.reject();
}

TEST(PdfDialog, TheWheelNeverChangesTheComboBoxes) {
    test::ScopedSettingsStore store;
    Document doc;
    doc.add(make<Line>(Pt{0, 0}, Pt{200, 100}));
    PdfDialog d(doc);
    d.show();
    auto* content = d.findChild<QComboBox*>("content");
    ASSERT_TRUE(content);
    wheel(*content, QPointF(5, 5), -1);
    EXPECT_EQ(content->currentIndex(), 0);
    std::vector<QComboBox*> boxes;
    for (int c : {COL_FMT, COL_ORI, COL_SCALE}) boxes.push_back(static_cast<QComboBox*>(d.table().cellWidget(0, c)));
    for (const char* name : {"all_fmt", "all_scale", "line"}) boxes.push_back(d.findChild<QComboBox*>(name));
    for (QComboBox* box : boxes) {
        ASSERT_TRUE(box);
        SCOPED_TRACE(box->objectName().toStdString());
        // Starting at the second entry leaves room to move up. The notches are uneven on purpose:
        // a box that took the wheel would go 1, 2, 1, 0 and end on another index, whereas one down
        // and one up would cancel out and hide the change.
        box->setCurrentIndex(1);
        const int before = box->currentIndex();
        wheel(*box, QPointF(5, 5), -1);
        wheel(*box, QPointF(5, 5), 1);
        wheel(*box, QPointF(5, 5), 1);
        EXPECT_EQ(box->currentIndex(), before);
    }
    d.reject();
}

}  // namespace
}  // namespace vm::dialogs
