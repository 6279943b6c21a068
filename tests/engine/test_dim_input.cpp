/*
 * Checks what happens when a user types a value or text for a dimension, or sets its tolerance. A
 * plain number first tries to drive the bound geometry to that size; if it cannot, or driving is
 * off, it becomes the dimension's text. Both functions send their changes through the pusher of an
 * UndoStack and return a message for the user, so the tests compare the message, the number of
 * steps and the resulting drawing. Input that changes nothing must leave the stack empty.
 */
#include <gtest/gtest.h>

#include "core/edit/drive.h"
#include "core/model/dimension.h"
#include "core/model/document.h"
#include "engine/commands/state_cmds.h"
#include "engine/dim_input.h"
#include "engine/undo_stack.h"
#include "support/docdump.h"

using namespace vm;

namespace {

// A rectangle of four lines 100 x 50 with a horizontal dimension bound to
// its left and right sides.
struct Rect {
    Document doc;
    // Declared after the document and so destroyed before it, as the commands on the stack were
    // built with that document.
    UndoStack stack;
    std::shared_ptr<Line> right;
    std::shared_ptr<Dimension> dim;
    Rect() {
        doc.add(make<Line>(Pt{0, 0}, Pt{100, 0}));
        right = make<Line>(Pt{100, 0}, Pt{100, 50});
        const int rid = doc.add(right);
        doc.add(make<Line>(Pt{100, 50}, Pt{0, 50}));
        // The sides run round the rectangle, so the left one ends at (0,0). That is why the
        // dimension is bound to its p2 and to the p1 of the right side.
        const int lid = doc.add(make<Line>(Pt{0, 50}, Pt{0, 0}));
        dim = make<Dimension>(DimKind::Linear);
        dim->p1 = {0, 0};
        dim->p2 = {100, 0};
        dim->loc = {50, -10};
        dim->assoc.set("p1", Binding{lid, "p2"});
        dim->assoc.set("p2", Binding{rid, "p1"});
        doc.add(dim);
        doc.notify();
    }
    std::string input(std::string_view text, bool drive_on = true) {
        return apply_dim_input(doc, stack.pusher(), *dim, text, drive_on);
    }
};

// Gives a dimension bound to nothing: radius 10 for a circle kind, a right angle for an angular
// one, and a length of 40 for the rest. As it has no links, a typed number cannot drive anything
// and ends up as text.
std::shared_ptr<Dimension> add_dim(Document& doc, DimKind kind) {
    auto d = make<Dimension>(kind);
    if (kind == DimKind::Diameter || kind == DimKind::Radius) {
        d->radius = 10;
    } else if (kind == DimKind::Angular) {
        d->p1 = {10, 0};
        d->p2 = {0, 10};
        d->loc = {5, 5};
    } else {
        d->p2 = {40, 0};
    }
    doc.add(d);
    return d;
}

}  // namespace

TEST(DimInput, TypedValueDrivesTheGeometryInOneStep) {
    Rect r;
    EXPECT_EQ(r.input("50"), "Geometria dopasowana: 50");
    EXPECT_EQ(r.stack.count(), 1u);
    EXPECT_EQ(r.stack.undo_text(), "Wymiar sterujący");
    // The right side's lower end moves from 100 to 50, and the dimension measures the new
    // distance. One undo takes back both.
    EXPECT_EQ(r.right->p1, (Pt{50, 0}));
    EXPECT_DOUBLE_EQ(r.dim->measurement(), 50.0);
    r.stack.undo();
    EXPECT_EQ(r.right->p1, (Pt{100, 0}));
    EXPECT_DOUBLE_EQ(r.dim->measurement(), 100.0);
}

TEST(DimInput, DrivingOffOnlySetsTheText) {
    Rect r;
    EXPECT_EQ(r.input("50", false), "Tekst wymiaru: 50 (geometria bez zmian)");
    EXPECT_EQ(r.stack.undo_text(), "Tekst wymiaru");
    EXPECT_EQ(r.dim->text, "50");
    EXPECT_EQ(r.right->p1, (Pt{100, 0}));
    // A typed override always allows three decimals, in the style's separator.
    r.doc.dim_style->decimals = 2;
    r.doc.dim_style->comma = true;
    // The style shows two decimals, yet all three typed ones are kept. Point and comma are both
    // read, and the text is written with the style's own separator.
    r.input("12.345", false);
    EXPECT_EQ(r.dim->text, "12,345");
    r.doc.dim_style->comma = false;
    r.input("7,12345", false);
    EXPECT_EQ(r.dim->text, "7.123");
    r.doc.dim_style->decimals = 4;  // more when the style shows more
    r.input("7,12345", false);
    EXPECT_EQ(r.dim->text, "7.1235");
}

// The typed 100 equals the measured length, so neither the geometry nor the text is touched and no
// empty step is left to undo.
TEST(DimInput, CurrentValuePushesNothing) {
    Rect r;
    const auto dump = test::doc_dump(r.doc);
    EXPECT_EQ(r.input("100"), "Wymiar już ma tę wartość.");
    EXPECT_EQ(r.stack.count(), 0u);
    EXPECT_EQ(test::doc_dump(r.doc), dump);
}

TEST(DimInput, FailedDriveLeavesTheValueAsText) {
    Document doc;
    UndoStack stack;
    auto d = add_dim(doc, DimKind::Linear);  // bound to nothing
    // The message tells why driving failed, while the typed 50 is still kept as an override in one
    // step.
    EXPECT_EQ(apply_dim_input(doc, stack.pusher(), *d, "50"), drive::MSG_UNBOUND);
    EXPECT_EQ(d->text, "50");
    EXPECT_EQ(stack.count(), 1u);
    EXPECT_EQ(stack.undo_text(), "Tekst wymiaru");
}

TEST(DimInput, TextOverrides) {
    struct Case {
        DimKind kind;
        const char* typed;
        bool drive_on;
        const char* want;
    };
    // A leading = asks for text even where driving is on. A bare number gets the sign of its kind,
    // and a typed Ø is not doubled. Empty input returns to <>, the measured value. What is no
    // finite number, such as 1e999 or 1,2,3, stays as typed, whereas 1e3 is written out as 1000.
    const Case cases[] = {
        {DimKind::Diameter, "=20", true, "Ø20"},
        {DimKind::Diameter, "Ø20", false, "Ø20"},
        {DimKind::Radius, "=5,5", true, "R5,5"},
        {DimKind::Linear, "=", true, "<>"},
        {DimKind::Linear, "", true, "<>"},
        {DimKind::Linear, "  = 2× <>  ", true, "2× <>"},
        {DimKind::Angular, "30", true, "30°"},
        {DimKind::Angular, "=30", true, "30°"},
        {DimKind::Linear, "=-3", true, "-3"},
        {DimKind::Linear, "=1e3", true, "1000"},
        {DimKind::Linear, "=inf", true, "inf"},
        {DimKind::Linear, "=1e999", true, "1e999"},
        {DimKind::Linear, "=abc", true, "abc"},
        {DimKind::Linear, "=1,2,3", true, "1,2,3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(to_key(c.kind)) + " '" + c.typed + "'");
        Document doc;
        UndoStack stack;
        auto d = add_dim(doc, c.kind);
        // A text that none of the cases expects, so the ones ending in <> show that it was really
        // reset.
        d->text = "old";
        apply_dim_input(doc, stack.pusher(), *d, c.typed, c.drive_on);
        EXPECT_EQ(d->text, c.want);
    }
}

TEST(DimInput, SameTextPushesNothing) {
    Document doc;
    UndoStack stack;
    auto d = add_dim(doc, DimKind::Linear);
    // A lone = means <>, which a new dimension already has, so there is nothing to push. The
    // message gives the measured 40.
    EXPECT_EQ(apply_dim_input(doc, stack.pusher(), *d, "="), "Tekst wymiaru: 40 (geometria bez zmian)");
    EXPECT_EQ(stack.count(), 0u);
}

TEST(DimInput, Leader) {
    Document doc;
    UndoStack stack;
    auto d = add_dim(doc, DimKind::Leader);
    d->text = "A";
    // For a leader blank input is refused, as it has no measured value to fall back on. Other text
    // is trimmed first, and repeating the same text gives the usual message without a second step.
    EXPECT_EQ(apply_dim_input(doc, stack.pusher(), *d, "   "), "Pusty tekst — odnośnik bez zmian.");
    EXPECT_EQ(stack.count(), 0u);
    EXPECT_EQ(apply_dim_input(doc, stack.pusher(), *d, " 4 otwory "), "Tekst odnośnika: 4 otwory");
    EXPECT_EQ(d->text, "4 otwory");
    EXPECT_EQ(stack.undo_text(), "Tekst odnośnika");
    EXPECT_EQ(apply_dim_input(doc, stack.pusher(), *d, "4 otwory"), "Tekst odnośnika: 4 otwory");
    EXPECT_EQ(stack.count(), 1u);
    stack.undo();
    EXPECT_EQ(d->text, "A");
}

TEST(DimInput, DiameterDrivenByTypedSign) {
    Document doc;
    UndoStack stack;
    auto c = make<Circle>(Pt{0, 0}, 10.0);
    const int cid = doc.add(c);
    auto d = add_dim(doc, DimKind::Diameter);
    d->assoc.set("circle", Binding{cid, "circle"});
    doc.notify();
    // The sign is read as part of the number and does not turn the input into text: a diameter of
    // 30 drives the circle to radius 15.
    EXPECT_EQ(apply_dim_input(doc, stack.pusher(), *d, "Ø30"), "Geometria dopasowana: Ø30");
    EXPECT_DOUBLE_EQ(c->radius, 15.0);
}

// --- tolerance ------------------------------------------------------------------

TEST(Tolerance, Kinds) {
    struct Case {
        const char* name;
        TolKind tol;
        double up0, low0;
        std::optional<double> up, low;
        double want_up, want_low;
    };
    // Missing values are taken from the dimension. Sym makes one positive number of them: a stored
    // lower -0.05 gives 0.05 and 0. Dev puts the larger first, so 0.1 and 0.2 become 0.2 and 0.1.
    // Both fall back on 0.1 if all is zero, but zeros given for Dev stay. Ref, Basic and None
    // ignore given values.
    const Case cases[] = {
        {"sym from the lower value", TolKind::Sym, 0.0, -0.05, {}, {}, 0.05, 0.0},
        {"sym default", TolKind::Sym, 0.0, 0.0, {}, {}, 0.1, 0.0},
        {"sym given negative", TolKind::Sym, 0.0, 0.0, -0.2, {}, 0.2, 0.0},
        {"dev ordered", TolKind::Dev, 0.0, 0.0, 0.1, 0.2, 0.2, 0.1},
        {"dev default", TolKind::Dev, 0.0, 0.0, {}, {}, 0.1, -0.1},
        {"dev given zeros stay", TolKind::Dev, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0},
        {"limits keeps values", TolKind::Limits, 0.3, -0.1, {}, {}, 0.3, -0.1},
        {"ref keeps stored values", TolKind::Ref, 0.3, -0.1, 1.0, 2.0, 0.3, -0.1},
        {"basic", TolKind::Basic, 0.0, 0.0, 1.0, {}, 0.0, 0.0},
        {"none", TolKind::None, 0.2, 0.1, 5.0, 5.0, 0.2, 0.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document doc;
        UndoStack stack;
        auto d = add_dim(doc, DimKind::Linear);
        d->tol = c.tol == TolKind::Basic ? TolKind::Ref : TolKind::Basic;  // so that every case changes the kind
        d->tol_up = c.up0;
        d->tol_low = c.low0;
        set_tolerance(doc, stack.pusher(), {d}, c.tol, c.up, c.low);
        EXPECT_EQ(stack.undo_text(), "Tolerancja wymiaru");
        EXPECT_EQ(d->tol, c.tol);
        EXPECT_DOUBLE_EQ(d->tol_up, c.want_up);
        EXPECT_DOUBLE_EQ(d->tol_low, c.want_low);
    }
}

TEST(Tolerance, Messages) {
    Document doc;
    UndoStack stack;
    auto a = add_dim(doc, DimKind::Linear);
    auto b = add_dim(doc, DimKind::Diameter);
    auto c = add_dim(doc, DimKind::Angular);
    auto leader = add_dim(doc, DimKind::Leader);
    auto text = make<Text>();
    doc.add(text);

    EXPECT_EQ(set_tolerance(doc, stack.pusher(), {leader, text}, TolKind::Sym), "Zaznacz wymiar (odnośnik nie ma tolerancji).");
    // Not added to the document, so it is treated like a selection without any dimension.
    auto outside = make<Dimension>(DimKind::Linear);
    EXPECT_EQ(set_tolerance(doc, stack.pusher(), {outside}, TolKind::Sym), "Zaznacz wymiar (odnośnik nie ma tolerancji).");
    EXPECT_EQ(stack.count(), 0u);

    // The leader is passed over and not counted, which leaves three dimensions changed in a single
    // step.
    EXPECT_EQ(set_tolerance(doc, stack.pusher(), {a, b, c, leader}, TolKind::Dev),
              "Tolerancja: odchyłki (górna i dolna) — wymiarów: 3");
    EXPECT_EQ(stack.count(), 1u);  // one step for all of them
    EXPECT_EQ(set_tolerance(doc, stack.pusher(), {a, b, c}, TolKind::Dev), "Tolerancja bez zmian.");
    EXPECT_EQ(stack.count(), 1u);

    // With one dimension selected the message shows its new label instead of a count.
    const std::string msg = set_tolerance(doc, stack.pusher(), {a}, TolKind::Sym, 0.02);
    EXPECT_EQ(msg, "Tolerancja: symetryczna (±) — " + a->label_text());
    EXPECT_NE(a->label_text().find("±"), std::string::npos);
    // Two steps were pushed, the first for all three dimensions and the second for one, so two
    // undos bring back the start.
    stack.undo();
    stack.undo();
    EXPECT_EQ(a->tol, TolKind::None);
    EXPECT_EQ(b->tol, TolKind::None);
}
