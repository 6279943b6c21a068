/*
 * Puts together the text of a user's report from the description, the program state and the end of
 * the error log, within a fixed total length. The dialog adds two tick boxes to its base, and
 * message() reads them to decide what build_message() receives. preview() shows the result of that
 * same message(), so both follow the same boxes. Lengths are counted in code points throughout,
 * not in QString's UTF-16 units.
 */
#include "gui/dialogs/feedback_dialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/services/app_config.h"
#include "core/services/errlog.h"
#include "gui/theme.h"
#include "gui/widgets/boxes.h"

namespace vm::dialogs {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

constexpr int WHOLE_LINE_WITHIN = 200;
// Exactly the length of the log heading in build_message(), its line breaks included: 2 + 37 + 1 =
// 40. A longer heading needs a larger value here, or the final cut takes the newest log
// characters.
constexpr int LOG_HEADING_ROOM = 40;
constexpr int LOG_MIN_ROOM = 200;

constexpr const char* AUTO_END =
    ".<br>Log i stan programu — tylko gdy je zaznaczysz (log może zawierać nazwy folderów z Twoimi rysunkami). "
    "Żadnych plików rysunków.";

// QString::size() would count a character outside the basic plane, such as an emoji, as 2; here it
// is 1.
std::size_t length(const QString& s) { return s.toStdU32String().size(); }

}  // namespace

QString log_excerpt(int n) {
    const std::u32string t = QString::fromStdString(errlog::tail(2 * static_cast<std::size_t>(n))).toStdU32String();
    if (t.empty() || n <= 0) return {};
    std::u32string kept = t.size() > static_cast<std::size_t>(n) ? t.substr(t.size() - n) : t;
    // A length of exactly n means the start may have been cut in mid-line. With n = 1000 and 1500
    // characters read, the last 1000 are kept; a first line break at index 37 then drops 38 more
    // and leaves 962. A shorter text was not cut here and keeps its first line.
    if (kept.size() == static_cast<std::size_t>(n)) {
        const std::size_t lf = kept.find(U'\n');
        if (lf != std::u32string::npos && lf < WHOLE_LINE_WITHIN) kept.erase(0, lf + 1);
    }
    return QString::fromStdU32String(kept).trimmed();
}

QString build_message(const QString& text_in, const QString& log, const QString& context) {
    const QString text = text_in.trimmed();
    QString extra;
    if (!context.trimmed().isEmpty()) extra += "\n\n--- stan programu ---\n" + context.trimmed();
    if (!log.isEmpty()) {
        // Computed in signed numbers, so that a long description gives a negative room and not a
        // huge unsigned one. A text of 500 and a state block of 300 leave MAX_TOTAL - 840 for the
        // log.
        const long long room = static_cast<long long>(halvern::MAX_TOTAL) - static_cast<long long>(length(text)) -
                               static_cast<long long>(length(extra)) - LOG_HEADING_ROOM;
        if (room > LOG_MIN_ROOM) {
            const std::u32string l = log.toStdU32String();
            // Takes the end of the log, where the newest entries are.
            const std::size_t take = std::min<std::size_t>(l.size(), static_cast<std::size_t>(room));
            extra +=
                "\n\n--- log (koniec vellomar_log.txt) ---\n" + QString::fromStdU32String(l.substr(l.size() - take));
        }
    }
    // Matters when the text and the state alone exceed the limit: the cut falls at the end, so the
    // state is lost before the user's own words. Cutting code points cannot split a surrogate
    // pair.
    const std::u32string all = (text + extra).toStdU32String();
    return QString::fromStdU32String(all.substr(0, std::min<std::size_t>(all.size(), halvern::MAX_TOTAL)));
}

VellomarFeedbackDialog::VellomarFeedbackDialog(QWidget* parent, const QString& type)
    : FeedbackDialog(parent, qs(app_config::app_code()), qs(app_config::app_name()), qs(app_config::app_version()),
                     type) {
    setWindowTitle("Zgłoś błąd / zaproponuj zmianę — " + app_name());
    log_box_ = new QCheckBox("Dołącz ostatnie wpisy z pliku błędów programu (vellomar_log.txt)");
    state_box_ = new QCheckBox("Dołącz stan programu (nazwa pliku, liczba obiektów, narzędzie, ostatnie polecenia)");
    log_box_->setObjectName("log_box");
    state_box_->setObjectName("state_box");
    extras()->addWidget(log_box_);
    extras()->addWidget(state_box_);
    // An empty log disables the box for the life of the dialog. The other methods test isEnabled()
    // for this, so the box must not be disabled for another reason.
    if (log_excerpt().isEmpty()) {
        log_box_->setText("Dołącz wpisy z pliku błędów (vellomar_log.txt) — plik jest pusty");
        log_box_->setEnabled(false);
    }
    auto* show = new QPushButton("Pokaż, co zostanie wysłane");
    theme::make_link(show);
    show->setAutoDefault(false);
    connect(show, &QPushButton::clicked, this, &VellomarFeedbackDialog::preview);
    extras()->addWidget(show, 0, Qt::AlignLeft);
    set_auto_line_end(AUTO_END);
    // Sets the starting ticks, which is possible only now that both boxes exist.
    type_changed(ftype());
}

void VellomarFeedbackDialog::type_changed(const QString& code) {
    if (!log_box_) return;  // the base dialog's own call, before the boxes exist
    // A change of type resets both ticks, over what the user chose: on for "bug", off for other
    // types.
    const bool bug = code == "bug";
    if (log_box_->isEnabled()) log_box_->setChecked(bug);
    state_box_->setChecked(bug);
}

// Reads the log and the state anew at each call, so the text reflects the moment it is asked for.
QString VellomarFeedbackDialog::message() const {
    const QString log = log_box_->isEnabled() && log_box_->isChecked() ? log_excerpt() : QString();
    const QString state = state_box_->isChecked() ? qs(errlog::context_text()) : QString();
    return build_message(description(), log, state);
}

void VellomarFeedbackDialog::preview() {
    const QString m = message();
    QMessageBox box(QMessageBox::Information, "Treść zgłoszenia",
                    "Tak wygląda treść, która trafi do Halvern (plus wersja programu i systemu):", QMessageBox::Ok,
                    this);
    box.setTextFormat(Qt::PlainText);
    box.setInformativeText(QString::number(length(m)) + " znaków.");
    // An empty detailed text would leave the box without its details button, hence the
    // placeholder.
    box.setDetailedText(m.isEmpty() ? "(pusta)" : m);
    boxes::exec(box);
}

// Records only the type and which attachments were chosen, not the text of the report.
void VellomarFeedbackDialog::before_send(const QString& code) {
    const auto word = [](bool on) { return on ? "True" : "False"; };
    const bool log = log_box_->isEnabled() && log_box_->isChecked();
    errlog::log_write(
        ("Zgłoszenie: wysyłanie (" + code + ", log: " + word(log) + ", stan: " + word(state_box_->isChecked()) + ")")
            .toStdString());
}

}  // namespace vm::dialogs
