/*
 * Matches the typed text against the command table and passes keys between the field, the floating
 * hint list and the canvas. An edit rebuilds hint_rows_ and the list widget together, so a row
 * number means the same command in both. The key handlers then step through that list or put one
 * of its aliases into the field. hide_hints clears the rows too, so an alias has to be read before
 * that call. Tab and shortcut overrides are caught in event, before the base class acts on them,
 * and the other keys in keyPressEvent.
 */
#include "gui/cmdline/command_line.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QKeySequence>

#include <algorithm>

#include "gui/canvas/canvas.h"
#include "gui/canvas/draw.h"
#include "gui/canvas/transform.h"
#include "gui/widgets/qtext.h"

namespace vm {

namespace {

constexpr std::string_view HINTS_QSS =
    "QListWidget { background: #FFFFFF; border: 1px solid #C8410A; color: #1A1814; }\n"
    "QListWidget::item { padding: 2px 6px; }\n"
    "QListWidget::item:selected { background: #C8410A; color: #F5F2ED; }\n";

// The keys that belong to the drawing while the field is empty.
constexpr QKeySequence::StandardKey DRAWING_KEYS[] = {QKeySequence::Undo, QKeySequence::Redo,  QKeySequence::Copy,
                                                      QKeySequence::Cut,  QKeySequence::Paste, QKeySequence::SelectAll};

constexpr int MIN_ROW_H = 18;
constexpr int EXTRA_W = 160;
constexpr int MAX_W = 700;
constexpr int GAP = 2;

// Qt reports Shift+Tab as Key_Backtab, so both keys count as Tab here.
bool is_tab(const QKeyEvent* k) { return k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab; }

}  // namespace

CommandHints::CommandHints(QWidget* parent) : QListWidget(parent) {
    // A click on a row must leave the focus in the field: otherwise focusOutEvent would hide the
    // list and clear the rows before the click reached choose.
    setFocusPolicy(Qt::NoFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QFont mono;
    mono.setFamilies({"Consolas", "Courier New"});
    mono.setStyleHint(QFont::Monospace);
    mono.setPixelSize(12);
    setFont(mono);
    setStyleSheet(qstr(HINTS_QSS));
    hide();
}

CommandLine::CommandLine(QWidget* parent) : QLineEdit(parent) {
    setObjectName("cmd");
    setPlaceholderText(qstr(PLACEHOLDER));
    // textEdited fires for the user's edits and not for setText, so taking an alias or a history
    // entry does not open the list again.
    connect(this, &QLineEdit::textEdited, this, [this](const QString& t) { update_hints(t); });
}

bool CommandLine::canvas_idle() const { return canvas && canvas->idle() && !canvas->cmd.engine_tool; }

bool CommandLine::hints_visible() const { return hints_ && hints_->isVisible(); }

void CommandLine::hide_hints() {
    if (hints_) hints_->hide();
    hint_rows_.clear();
    hint_nav_ = false;
}

QString CommandLine::hint_text(const command_table::Suggestion& s) {
    // The padding lines the names up in the monospace font: "L" gets seven spaces, then the two
    // fixed ones. An alias longer than eight characters is not cut.
    QString line = qstr(s.alias).leftJustified(8) + "  " + qstr(s.name) + " — " + qstr(s.desc);
    if (!s.other.empty()) {
        QStringList other;
        for (std::size_t i = 0; i < s.other.size() && i < 4; ++i) other << qstr(s.other[i]);
        line += "   (" + other.join(", ") + ")";
    }
    return line;
}

void CommandLine::update_hints(std::optional<QString> text) {
    const QString t = text ? *text : this->text();
    hint_rows_.clear();
    // While a command runs the rows stay empty, which hides the list below.
    if (canvas_idle()) hint_rows_ = command_table::suggestions(t.toStdString(), HINT_ROWS);
    hint_nav_ = false;
    if (!hints_) {
        QWidget* top = window();
        if (top == this) return;  // no window to float in yet
        hints_ = new CommandHints(top);
        connect(hints_, &QListWidget::itemClicked, this, [this](QListWidgetItem* it) { choose(hints_->row(it)); });
    }
    if (hint_rows_.empty()) {
        hints_->hide();
        return;
    }
    hints_->clear();
    for (const auto& s : hint_rows_) {
        auto* it = new QListWidgetItem(hint_text(s), hints_);
        if (s.planned) it->setForeground(QColor(qstr(PLANNED_COLOR)));
    }
    // With no current row after a refill, Enter runs the text as typed and the first Down lands on
    // row 0.
    hints_->setCurrentRow(-1);
    place_hints();
    hints_->show();
    hints_->raise();
}

void CommandLine::place_hints() {
    QWidget* top = window();
    const int n = static_cast<int>(hint_rows_.size());
    const int row_h = std::max(MIN_ROW_H, hints_->sizeHintForRow(0));
    const int h = n * row_h + 4;
    const QFontMetrics fm(hints_->font());
    int widest = 0;
    for (int i = 0; i < hints_->count(); ++i) widest = std::max(widest, fm.horizontalAdvance(hints_->item(i)->text()));
    // In a field 300 wide, a widest text of 500 asks for 516, more than the minimum of 460, so the
    // list is 516 wide. Longer texts stop at MAX_W, unless the field plus EXTRA_W is wider still.
    const int w = std::max(width() + EXTRA_W, std::min(MAX_W, std::max(widest + 16, width())));
    const QPoint at = mapTo(top, QPoint(0, 0));
    // The right edges of list and field line up, then the list is shifted to stay inside the
    // window; if it is wider than the window, its left edge stays at 0.
    int x = at.x() + width() - w;
    x = std::max(0, std::min(x, top->width() - w));
    int y = at.y() + height() + GAP;
    if (y + h > top->height()) y = std::max(0, at.y() - GAP - h);
    hints_->setGeometry(x, y, w, h);
}

void CommandLine::choose(int row) {
    if (row < 0 || row >= static_cast<int>(hint_rows_.size())) return;
    // The alias is copied before hide_hints empties the rows; emitting returnPressed then makes a
    // click act like Enter.
    setText(qstr(hint_rows_[static_cast<std::size_t>(row)].alias));
    hide_hints();
    emit returnPressed();
}

void CommandLine::move_hint(bool up) {
    const int n = static_cast<int>(hint_rows_.size());
    const int cur = hints_->currentRow();
    // Steps wrap around. With three rows, Up from row 0 gives (0 + 2) % 3 = 2 and Down from row 2
    // gives 0. The row count must not be zero, which hints_listed ensures at the call.
    const int next = cur < 0 ? (up ? n - 1 : 0) : (cur + (up ? n - 1 : 1)) % n;
    hints_->setCurrentRow(next);
    hint_nav_ = true;
}

void CommandLine::take_hint() {
    // If no row has been chosen yet, Tab takes the first one.
    const int cur = std::max(0, hints_->currentRow());
    setText(qstr(hint_rows_[static_cast<std::size_t>(cur)].alias));
    hide_hints();
}

void CommandLine::history_step(bool up) {
    // Without an entry in that direction the typed text stays as it is.
    const std::optional<std::string> entry = up ? history.prev(text().toStdString()) : history.next();
    if (entry) {
        setText(QString::fromStdString(*entry));
        deselect();
        end(false);
    }
    hide_hints();
}

void CommandLine::remember(const QString& text) { history.add(text.toStdString()); }

void CommandLine::to_canvas_focus() {
    if (canvas) canvas->setFocus();
}

bool CommandLine::tab_key() {
    // Listed hints come before the value fields at the cursor. When nothing here uses the key,
    // false lets event pass Tab on to the base class.
    if (hints_listed()) {
        take_hint();
        return true;
    }
    if (canvas && canvas::running_draw(*canvas)) {
        // The drawing tool's value fields at the cursor take a typed value;
        // the focus goes back to the drawing either way.
        if (canvas::dyn_take_text(*canvas, text().toStdString())) clear();
        to_canvas_focus();
        return true;
    }
    if (canvas && canvas::xd_on(*canvas)) {
        // The distance and angle fields of move, copy and stretch likewise.
        if (canvas::xd_take_text(*canvas, text().toStdString())) clear();
        to_canvas_focus();
        return true;
    }
    return false;
}

bool CommandLine::event(QEvent* e) {
    // Qt asks the focused widget first whether it wants a shortcut's keys, and QLineEdit would
    // claim its editing keys. Once the field holds text, they edit that text as usual.
    if (e->type() == QEvent::ShortcutOverride && text().isEmpty()) {
        auto* k = static_cast<QKeyEvent*>(e);
        for (const auto key : DRAWING_KEYS) {
            if (k->matches(key)) {
                e->ignore();  // the window's action takes it
                return true;
            }
        }
    }
    // Tab never leaves for the next widget before the field has seen it.
    if (e->type() == QEvent::KeyPress && is_tab(static_cast<QKeyEvent*>(e)) && tab_key()) return true;
    return QLineEdit::event(e);
}

void CommandLine::keyPressEvent(QKeyEvent* e) {
    // A case that returns keeps the key from QLineEdit; one that breaks still gets its normal
    // handling, so Delete with text in the field removes characters.
    switch (e->key()) {
        case Qt::Key_F3:
        case Qt::Key_F8:
        case Qt::Key_F10:
        case Qt::Key_F11:
        case Qt::Key_F12:
            if (canvas) {
                QCoreApplication::sendEvent(canvas, e);
                return;
            }
            break;
        case Qt::Key_Delete:
            if (text().isEmpty() && canvas && !canvas->selected.empty()) {
                canvas->delete_selected();
                return;
            }
            break;
        case Qt::Key_Escape:
            if (hints_visible()) {
                hide_hints();
                return;
            }
            clear();
            history.reset();
            if (canvas) {
                canvas->cancel();
                canvas->setFocus();
            }
            return;
        case Qt::Key_Up:
        case Qt::Key_Down:
            if (hints_listed())
                move_hint(e->key() == Qt::Key_Up);
            else
                history_step(e->key() == Qt::Key_Up);
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (hints_visible()) {
                // The chosen alias must be in the field before the base class emits returnPressed,
                // since listeners read the text from there.
                if (hint_nav_ && hints_->currentRow() >= 0)
                    setText(qstr(hint_rows_[static_cast<std::size_t>(hints_->currentRow())].alias));
                hide_hints();
            }
            break;
        default: break;
    }
    QLineEdit::keyPressEvent(e);
}

void CommandLine::focusOutEvent(QFocusEvent* e) {
    hide_hints();
    QLineEdit::focusOutEvent(e);
}

}  // namespace vm
