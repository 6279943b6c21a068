/*
 * Builds the leader dialog and reads its answers back from the widgets. The constructor fills the
 * editor, the row of quick texts and the radio buttons; a click on a quick text goes through
 * insert() into the editor. text() and mark() look at the widgets when called, so they need a
 * living dialog but no stored result. The radio buttons, their tooltips and LEADER_MARKS belong
 * together by index.
 */
#include "gui/dialogs/leader_dialog.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "core/model/keys.h"
#include "gui/widgets/dialog_buttons.h"

namespace vm::dialogs {

namespace {

QString qs(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// The tooltip of each end mark, in the order of LEADER_MARKS.
constexpr std::string_view MARK_TIPS[] = {
    "Krawędź, otwór, linia — strzałka na obiekcie",
    "Wskazanie powierzchni / wnętrza detalu (PN-EN ISO 128) — kropka",
    "Sama linia (np. pod numer pozycji)",
};
// A mark added to LEADER_MARKS without a tooltip stops the build here, before MARK_TIPS[i] could
// read past its end.
static_assert(std::size(MARK_TIPS) == dimstyle::LEADER_MARKS.size());

}  // namespace

LeaderDialog::LeaderDialog(QWidget* parent, const QString& text, std::string_view mark, bool edit) : QDialog(parent) {
    setWindowTitle(edit ? "Odnośnik — zmiana tekstu" : "Odnośnik — tekst");
    setMinimumWidth(380);
    auto* v = new QVBoxLayout(this);
    v->addWidget(new QLabel("Tekst na półce (Enter — nowa linia, Ctrl+Enter — OK):", this));

    editor_ = new QPlainTextEdit(this);
    editor_->setObjectName("text");
    editor_->setFixedHeight(84);
    editor_->setPlainText(text);
    // The old text starts selected, so typing replaces it. A quick text clicked while the
    // selection stands replaces it too.
    editor_->selectAll();
    v->addWidget(editor_);

    auto* quick = new QHBoxLayout;
    quick->setSpacing(3);
    for (std::string_view q : QUICK) {
        const QString full = qs(q);
        // The link shows the text without its trailing blanks, but the click inserts it in full:
        // "gr. " is shown as "gr." and still brings its blank.
        QString shown = full;
        while (shown.endsWith(' ')) shown.chop(1);
        auto* link = new QLabel("<a href='#' style='text-decoration:none'>" + shown.toHtmlEscaped() + "</a>", this);
        link->setTextFormat(Qt::RichText);
        link->setToolTip("Wstaw „" + shown + "”");
        link->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        link->setCursor(Qt::PointingHandCursor);
        // The full text is captured by value, because the loop's variable is gone by the time of
        // the click.
        connect(link, &QLabel::linkActivated, this, [this, full] { insert(full); });
        quick->addWidget(link);
    }
    quick->addStretch(1);
    v->addLayout(quick);

    // An unknown key falls back to the arrow, so one button always starts checked as long as the
    // arrow is in LEADER_MARKS.
    const LeaderMark chosen = from_key<LeaderMark>(mark).value_or(LeaderMark::Arrow);
    auto* marks = new QHBoxLayout;
    marks->addWidget(new QLabel("Zakończenie przy obiekcie:", this));
    auto* group = new QButtonGroup(this);
    for (std::size_t i = 0; i < dimstyle::LEADER_MARKS.size(); ++i) {
        const auto& row = dimstyle::LEADER_MARKS[i];
        auto* b = new QRadioButton(qs(row.label), this);
        b->setObjectName(QString("mark_") + qs(row.key));
        b->setToolTip(qs(MARK_TIPS[i]));
        b->setChecked(row.value == chosen);
        group->addButton(b);
        marks->addWidget(b);
        // Kept at the index of its row, which is how mark() gets from the checked button back to
        // the value.
        marks_[i] = b;
    }
    marks->addStretch(1);
    v->addLayout(marks);

    v->addWidget(widgets::ok_cancel(this).box);

    // Ctrl+Enter accepts from anywhere, the editor included (Enter alone
    // starts a new line there).
    for (const QKeySequence& k : {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
        auto* sc = new QShortcut(k, this);
        sc->setContext(Qt::WindowShortcut);
        connect(sc, &QShortcut::activated, this, &QDialog::accept);
    }
    editor_->setFocus();
}

void LeaderDialog::insert(const QString& s) {
    editor_->insertPlainText(s);
    // The click may have moved the focus; giving it back lets the user type on after the inserted
    // text.
    editor_->setFocus();
}

// Cuts line feeds at both ends only; blanks and inner line breaks stay. "\nM8\n" has size 4, a
// stops at 1 and b at 3, which leaves "M8". With nothing but line feeds a reaches b and the result
// is empty.
QString LeaderDialog::text() const {
    QString t = editor_->toPlainText();
    qsizetype a = 0, b = t.size();
    while (a < b && t[a] == '\n') ++a;
    while (b > a && t[b - 1] == '\n') --b;
    return t.mid(a, b - a);
}

LeaderMark LeaderDialog::mark() const {
    for (std::size_t i = 0; i < marks_.size(); ++i)
        if (marks_[i]->isChecked()) return dimstyle::LEADER_MARKS[i].value;
    return LeaderMark::Arrow;
}

}  // namespace vm::dialogs
