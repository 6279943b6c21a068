#include "gui/widgets/boxes.h"

#include <QAbstractButton>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLayout>
#include <QPushButton>
#include <QTextDocument>

namespace vm::boxes {

namespace {

Answerer& answerer() {
    static Answerer a;
    return a;
}

QString plain(QString s) {
    s.remove('&');
    return s.trimmed();
}

struct StdName {
    const char* name;
    QMessageBox::StandardButton button;
};
constexpr StdName STANDARD_NAMES[] = {
    {"yes", QMessageBox::Yes},       {"no", QMessageBox::No},       {"ok", QMessageBox::Ok},
    {"cancel", QMessageBox::Cancel}, {"save", QMessageBox::Save},   {"discard", QMessageBox::Discard},
    {"close", QMessageBox::Close},   {"abort", QMessageBox::Abort}, {"retry", QMessageBox::Retry},
    {"ignore", QMessageBox::Ignore}, {"apply", QMessageBox::Apply}, {"help", QMessageBox::Help},
};

// The buttons in the order the box lays them out (its button box knows it).
QList<QAbstractButton*> ordered_buttons(const QMessageBox& box) {
    if (auto* bb = box.findChild<QDialogButtonBox*>()) {
        QList<QAbstractButton*> out;
        // The button box keeps layout order in its layout; fall back on its list.
        if (QLayout* lay = bb->layout()) {
            for (int i = 0; i < lay->count(); ++i)
                if (auto* b = qobject_cast<QAbstractButton*>(lay->itemAt(i)->widget())) out.push_back(b);
        }
        if (out.size() == bb->buttons().size()) return out;
        return bb->buttons();
    }
    return box.buttons();
}

QAbstractButton* find_button(QMessageBox& box, const QString& answer) {
    const QString want = plain(answer);
    for (QAbstractButton* b : ordered_buttons(box))
        if (plain(b->text()).compare(want, Qt::CaseInsensitive) == 0) return b;
    for (const StdName& s : STANDARD_NAMES)
        if (want.compare(QLatin1String(s.name), Qt::CaseInsensitive) == 0)
            if (QAbstractButton* b = box.button(s.button)) return b;
    return nullptr;
}

// The button that closing the box presses, as QMessageBox decides it.
QAbstractButton* escape_of(QMessageBox& box) {
    if (QAbstractButton* e = box.escapeButton()) return e;
    const QList<QAbstractButton*> all = box.buttons();
    QAbstractButton* found = nullptr;
    for (QAbstractButton* b : all) {
        const auto role = box.buttonRole(b);
        if (role == QMessageBox::RejectRole || role == QMessageBox::NoRole) {
            if (found) return nullptr;  // ambiguous: Qt lets the box stay
            found = b;
        }
    }
    if (found) return found;
    if (all.size() == 1) return all.front();
    return nullptr;
}

Answer ask(const Shown& shown) { return answerer()(shown); }

}  // namespace

QStringList button_texts(const QMessageBox& box) {
    QStringList out;
    for (QAbstractButton* b : ordered_buttons(box)) out << b->text();
    return out;
}

QAbstractButton* exec(QMessageBox& box) {
    if (!answerer()) {
        box.exec();
        return box.clickedButton();
    }
    // Standard buttons get their translated texts only once the box has laid
    // them out; an answerer must see the texts a user would.
    box.ensurePolished();
    Shown shown;
    shown.kind = Kind::Message;
    shown.title = box.windowTitle();
    shown.text = box.text();
    shown.rich =
        box.textFormat() == Qt::RichText || (box.textFormat() == Qt::AutoText && Qt::mightBeRichText(box.text()));
    shown.informative = box.informativeText();
    shown.details = box.detailedText();
    shown.buttons = button_texts(box);
    if (QPushButton* d = box.defaultButton()) shown.default_button = d->text();
    QAbstractButton* esc = escape_of(box);
    if (esc) shown.escape_button = esc->text();
    const Answer a = ask(shown);
    QAbstractButton* pressed = a ? find_button(box, *a) : esc;
    if (a && !pressed) pressed = esc;  // a wrong answer closes the box, as a user would
    if (pressed) pressed->click();
    return pressed;
}

namespace {

QMessageBox::StandardButton plain_box(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                      const QString& text, const QString& informative,
                                      QMessageBox::StandardButtons buttons, QMessageBox::StandardButton def) {
    QMessageBox box(icon, title, text, buttons, parent);
    if (!informative.isEmpty()) box.setInformativeText(informative);
    if (def != QMessageBox::NoButton) box.setDefaultButton(def);
    QAbstractButton* b = exec(box);
    return b ? box.standardButton(b) : QMessageBox::NoButton;
}

}  // namespace

QMessageBox::StandardButton information(QWidget* parent, const QString& title, const QString& text,
                                        const QString& informative) {
    return plain_box(parent, QMessageBox::Information, title, text, informative, QMessageBox::Ok,
                     QMessageBox::NoButton);
}

QMessageBox::StandardButton warning(QWidget* parent, const QString& title, const QString& text,
                                    const QString& informative) {
    return plain_box(parent, QMessageBox::Warning, title, text, informative, QMessageBox::Ok, QMessageBox::NoButton);
}

QMessageBox::StandardButton critical(QWidget* parent, const QString& title, const QString& text,
                                     const QString& informative) {
    return plain_box(parent, QMessageBox::Critical, title, text, informative, QMessageBox::Ok, QMessageBox::NoButton);
}

QMessageBox::StandardButton question(QWidget* parent, const QString& title, const QString& text,
                                     QMessageBox::StandardButtons buttons, QMessageBox::StandardButton default_button) {
    return plain_box(parent, QMessageBox::Question, title, text, {}, buttons, default_button);
}

std::optional<QString> get_text(QWidget* parent, const QString& title, const QString& label, const QString& text) {
    if (answerer()) {
        Shown s;
        s.kind = Kind::Text;
        s.title = title;
        s.text = label;
        s.informative = text;
        return ask(s);
    }
    bool ok = false;
    const QString v = QInputDialog::getText(parent, title, label, QLineEdit::Normal, text, &ok);
    if (!ok) return std::nullopt;
    return v;
}

std::optional<int> get_int(QWidget* parent, const QString& title, const QString& label, int value, int min, int max,
                           int step) {
    if (answerer()) {
        Shown s;
        s.kind = Kind::Number;
        s.title = title;
        s.text = label;
        s.informative = QString::number(value);
        const Answer a = ask(s);
        if (!a) return std::nullopt;
        bool ok = false;
        const int v = a->trimmed().toInt(&ok);
        if (!ok) return std::nullopt;  // the spin box would not take it; the user gave up
        return std::clamp(v, min, max);
    }
    bool ok = false;
    const int v = QInputDialog::getInt(parent, title, label, value, min, max, step, &ok);
    if (!ok) return std::nullopt;
    return v;
}

std::optional<QString> get_item(QWidget* parent, const QString& title, const QString& label, const QStringList& items,
                                int current, bool editable) {
    if (answerer()) {
        Shown s;
        s.kind = Kind::Item;
        s.title = title;
        s.text = label;
        s.informative = (current >= 0 && current < items.size()) ? items[current] : QString();
        s.buttons = items;
        const Answer a = ask(s);
        if (!a || editable) return a;
        for (const QString& it : items)
            if (plain(it) == plain(*a)) return it;
        return std::nullopt;
    }
    bool ok = false;
    const QString v = QInputDialog::getItem(parent, title, label, items, current, editable, &ok);
    if (!ok) return std::nullopt;
    return v;
}

std::optional<QColor> get_color(QWidget* parent, const QColor& initial, const QString& title) {
    if (answerer()) {
        Shown s;
        s.kind = Kind::Color;
        s.title = title;
        s.informative = initial.name(QColor::HexRgb).toUpper();
        const Answer a = ask(s);
        if (!a) return std::nullopt;
        const QColor c(a->trimmed());
        if (!c.isValid()) return std::nullopt;
        return c;
    }
    const QColor c = QColorDialog::getColor(initial, parent, title);
    if (!c.isValid()) return std::nullopt;
    return c;
}

namespace testing {
void set_answerer(Answerer a) { answerer() = std::move(a); }
bool has_answerer() { return bool(answerer()); }
}  // namespace testing

}  // namespace vm::boxes
