/*
 * Shows an error report in a window that leaves the rest of the program usable. The constructor
 * turns the exception and its trace into text at once and stores it in the details box, which
 * stays hidden until asked for. That box is also the source for the clipboard text, so what is
 * copied matches what can be read. While the dialog is open, add_more raises the count of further
 * errors without replacing the first report.
 */
#include "gui/error_dialog.h"
#include "gui/widgets/desktop.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include <string>

#include "core/geom/num.h"
#include "core/services/app_config.h"
#include "core/services/errlog.h"
#include "gui/theme.h"

namespace vm {

namespace {

QString qs(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

constexpr int WIDTH = 560;
constexpr int HEIGHT = 230;
// Two fixed heights: the details box alone asks for at least 170 px, so the window grows when it
// is unfolded and returns to HEIGHT when it is folded.
constexpr int HEIGHT_DETAILS = 480;

// Runs in the constructor's initializer list, where an exception would stop the report itself from
// appearing. An empty result is the sign for "no path" that the log button checks.
QString log_path_text() {
    try {
        return QString::fromStdString(errlog::log_path().string());
    } catch (const std::exception&) {  // a data folder that cannot be made: the dialog shows no path
        return {};
    }
}

}  // namespace

ErrorDialog::ErrorDialog(std::exception_ptr e, const throw_trace::Trace& trace, QWidget* parent)
    : QDialog(parent), log_path_(log_path_text()) {
    setModal(false);
    setWindowTitle(qs("Vellomar — wystąpił błąd"));
    resize(WIDTH, HEIGHT);

    auto* v = new QVBoxLayout(this);

    auto* heading = new QLabel(qs("W programie wystąpił błąd."), this);
    QFont f = heading->font();
    f.setBold(true);
    f.setPixelSize(13);
    heading->setFont(f);
    v->addWidget(heading);

    auto* para = new QLabel(this);
    para->setTextFormat(Qt::RichText);
    para->setWordWrap(true);
    para->setText(qs("Rysunek nie został utracony — program działa dalej.<br>"
                     "Polecenie, które było w toku, zostało przerwane. Na wszelki wypadek "
                     "<b>zapisz rysunek (Ctrl+S)</b>.<br><br>"
                     "Pomóż nam to naprawić: wyślij plik logu do Halvern (") +
                  qs(app_config::MAKER_WEB).toHtmlEscaped() + qs(" → Kontakt)<br>") +
                  qs("i napisz w dwóch zdaniach, co właśnie robiłeś."));
    v->addWidget(para);

    auto* path = new QLabel(this);
    path->setTextFormat(Qt::RichText);
    path->setWordWrap(true);
    path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    path->setText(qs("Plik logu: <code>") + log_path_.toHtmlEscaped() + qs("</code>"));
    v->addWidget(path);

    more_label_ = new QLabel(this);
    more_label_->setStyleSheet(qs("color: #C0392B;"));
    more_label_->setWordWrap(true);
    more_label_->hide();
    v->addWidget(more_label_);

    details_ = new QPlainTextEdit(this);
    details_->setReadOnly(true);
    details_->setMinimumHeight(170);
    details_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Formatted once, here: the dialog keeps neither the exception nor the trace, only this text.
    details_->setPlainText(QString::fromStdString(errlog::format_exception(e, trace)));
    details_->hide();
    v->addWidget(details_, 1);

    auto* row = new QHBoxLayout;
    details_btn_ = new QPushButton(qs("Szczegóły ▾"), this);
    details_btn_->setToolTip(qs("Opis techniczny błędu (dla Halvern)"));
    // Push buttons in a dialog are auto-default, and one with the focus would take over Enter.
    // Switching that off on the three side buttons leaves Enter to the primary one, which closes
    // the dialog.
    details_btn_->setAutoDefault(false);
    copy_btn_ = new QPushButton(qs("Kopiuj opis"), this);
    copy_btn_->setToolTip(qs("Opis błędu do schowka — wklej do wiadomości e-mail"));
    copy_btn_->setAutoDefault(false);
    log_btn_ = new QPushButton(qs("Pokaż plik logu"), this);
    log_btn_->setToolTip(qs("Otwiera folder z plikiem vellomar_log.txt"));
    log_btn_->setAutoDefault(false);
    primary_btn_ = new QPushButton(qs("Pracuj dalej"), this);
    theme::make_primary(primary_btn_);
    primary_btn_->setDefault(true);
    row->addWidget(details_btn_);
    row->addWidget(copy_btn_);
    row->addWidget(log_btn_);
    row->addStretch(1);
    row->addWidget(primary_btn_);
    v->addLayout(row);

    connect(details_btn_, &QPushButton::clicked, this, [this] { toggle_details(); });
    connect(copy_btn_, &QPushButton::clicked, this, [this] {
        if (QClipboard* c = QGuiApplication::clipboard()) c->setText(text_for_clipboard());
        copy_btn_->setText(qs("Skopiowano ✓"));
    });
    connect(log_btn_, &QPushButton::clicked, this, [this] {
        // Opens the folder that holds the log rather than the log itself. Without a path the
        // button does nothing.
        if (!log_path_.isEmpty()) desktop::open_url(QUrl::fromLocalFile(QFileInfo(log_path_).absolutePath()));
    });
    connect(primary_btn_, &QPushButton::clicked, this, &QDialog::accept);
}

void ErrorDialog::add_more(int n) {
    // n is added to the total, not put in its place: calls with 1 and then 2 show 3. The label is
    // hidden until the first call.
    more_ += n;
    more_label_->setText(qs("W międzyczasie wystąpiło jeszcze ") + QString::fromStdString(num::int_text(more_)) +
                         qs(" błędów — wszystkie są w pliku logu."));
    more_label_->show();
}

// Puts the session header first, then the state if there is any, a blank line, the details and the
// log path. The details are read from the box whether it is unfolded or not.
QString ErrorDialog::text_for_clipboard() const {
    std::string s = errlog::session_header() + "\n";
    if (const std::string ctx = errlog::context_text(); !ctx.empty()) s += "Stan: " + ctx + "\n";
    s += "\n";
    return QString::fromStdString(s) + details_->toPlainText() + qs("\n\nPlik logu: ") + log_path_;
}

void ErrorDialog::toggle_details() {
    // isHidden() tells whether this widget itself was hidden. isVisible() would also be false
    // while the dialog is not on screen, and toggling then could never fold the box.
    const bool show = details_->isHidden();
    details_->setVisible(show);
    details_btn_->setText(show ? qs("Szczegóły ▴") : qs("Szczegóły ▾"));
    // The width the user has chosen is kept; a height set by hand is replaced.
    resize(width(), show ? HEIGHT_DETAILS : HEIGHT);
}

}  // namespace vm
