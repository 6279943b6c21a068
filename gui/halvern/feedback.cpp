/*
 * Collects a suggestion or an error report in a dialog and posts it as JSON to the feedback
 * service. FeedbackDialog::send checks the input, switches to the sending state and passes the
 * fields to FeedbackWorker, whose job calls send_feedback and turns the reply or the failure into
 * a flag and a message. The done signal brings both to on_done, which ends the sending state and
 * either closes the dialog or keeps it open for another try. sending_ guards that cycle: it blocks
 * a second send and records that a wait cursor has to be taken down.
 */
#include "gui/halvern/feedback.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSysInfo>
#include <QVBoxLayout>

#ifdef Q_OS_UNIX
#include <sys/utsname.h>
#endif

#include "core/services/json_in.h"
#include "gui/halvern/net.h"
#include "gui/halvern/site.h"
#include "gui/theme.h"
#include "gui/widgets/boxes.h"
#include "gui/widgets/desktop.h"
#include "gui/widgets/qtext.h"
#include "gui/widgets/wheel_filter.h"

namespace vm::halvern {

namespace {

// A JSON text with every character beyond ASCII as a \u escape; bytes that
// are not UTF-8 are replaced rather than refused.
std::string ascii_json(const QString& s) {
    return nlohmann::ordered_json(s.toStdString()).dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
}

constexpr const char* AUTO_END_BASE = ".<br>Wysyłamy tylko to, co widzisz w tym oknie — żadnych plików ani ścieżek.";

}  // namespace

// Gives an empty text for an unknown code, which error_text takes as the sign to build a general
// message. The dialog's own checks take their texts from the same table.
QString error_message(std::string_view code) {
    for (const FeedbackError& e : ERRORS)
        if (e.code == code) return qstr(e.message);
    return {};
}

QString system_info() {
    QString name, release, version;
#ifdef Q_OS_UNIX
    struct utsname u {};
    if (::uname(&u) == 0) {
        name = QString::fromLocal8Bit(u.sysname);
        release = QString::fromLocal8Bit(u.release);
        version = QString::fromLocal8Bit(u.version);
    }
#else
    name = QSysInfo::productType() == "windows" ? QString("Windows") : QSysInfo::productType();
    release = QSysInfo::productVersion();
    version = QSysInfo::kernelVersion();
#endif
    // An empty name, for instance after a failed uname, gives "?" instead of a text made of blanks
    // and brackets.
    if (name.isEmpty()) return "?";
    // The three texts go into one arg() call, which replaces all the places in a single pass. In
    // chained calls, a "%2" inside one of the values would itself be replaced.
    return first_chars(QString("%1 %2 (%3)").arg(name, release, version), 80);
}

QByteArray request_body(const FeedbackFields& f, const QString& os) {
    const std::pair<const char*, QString> members[] = {
        {"action", "send"}, {"app", f.app_code}, {"version", f.version}, {"os", os},
        {"type", f.ftype},  {"ext", f.ext},      {"message", f.message}, {"email", f.email},
    };
    // The object is put together by hand, which fixes the order of the members and the spacing:
    // {"action": "send", "app": …}. Both keys and values pass through ascii_json, so quotes and
    // line breaks in the message are escaped.
    std::string out = "{";
    for (const auto& [key, value] : members) {
        // While only the opening brace has been written the size is 1, so no comma comes before
        // the first member.
        if (out.size() > 1) out += ", ";
        out += ascii_json(key) + ": " + ascii_json(value);
    }
    out += "}";
    return QByteArray::fromStdString(out);
}

// Returns whatever JSON the service sent, even one that reports an error; reading its status is
// left to the caller. It throws net::Error when there is no JSON to return.
nlohmann::ordered_json send_feedback(const QString& app_code, const QString& version, const QString& ftype,
                                     const QString& message, const QString& email, const QString& ext) {
    net::Request r;
    r.method = "POST";
    r.url = QUrl(site().feedback_url);
    r.headers = {{"Content-Type", "application/json"}, {"User-Agent", (app_code + "/" + version).toUtf8()}};
    r.body = request_body(FeedbackFields{app_code, version, ftype, message, email, ext}, system_info());
    // TIMEOUT is in seconds, the request takes milliseconds.
    r.timeout_ms = TIMEOUT * 1000;
    r.max_bytes = REPLY_LIMIT;
    const net::Reply reply = net::fetch(r);
    // Held in a variable because the string_view given to the parser points into it.
    const QByteArray body = without_bom(reply.body);
    if (auto j = json_in::parse(std::string_view(body.constData(), static_cast<std::size_t>(body.size()))))
        return std::move(*j);
    // Reached only when the body didn't parse. A status of 400 with a JSON body is returned above,
    // so the service's own error code isn't lost; a 502 with an HTML page ends here, and a 200
    // with one ends in the line below.
    if (reply.status >= 400) throw net::Error(net::Failure::Http, "HTTP error without a reply", reply.status);
    throw net::Error(net::Failure::Reply, "the reply is not JSON");
}

// Accepts an error member of whatever type: a string is used as it is, a number such as 42 becomes
// "42", and null or a missing member leaves the code empty. A code that isn't in the table is
// shown in brackets, with "błąd" standing in for an empty one.
QString error_text(const nlohmann::ordered_json& reply) {
    std::string code;
    if (reply.is_object() && reply.contains("error")) {
        const auto& e = reply["error"];
        if (e.is_string())
            code = e.get<std::string>();
        else if (!e.is_null())
            code = e.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
    if (const QString known = error_message(code); !known.isEmpty()) return known;
    return "Serwer odrzucił zgłoszenie (" + (code.empty() ? QString("błąd") : QString::fromStdString(code)) + ").";
}

QString error_text(const net::Error& failure) {
    return "Brak połączenia z " + site().name + " — sprawdź internet i spróbuj ponownie.\n(" + failure.kind_name() +
           ")";
}

FeedbackWorker::FeedbackWorker(QObject* parent) : QObject(parent) {}

void FeedbackWorker::run(const FeedbackFields& f) {
    // The fields are captured by value because the dialog passes a temporary. The job doesn't emit
    // the signal itself but returns a function that does, with the outcome copied into it.
    net::start_job("halvern-feedback", this, [this, f]() -> std::function<void()> {
        bool ok = false;
        QString message;
        try {
            const auto reply = send_feedback(f.app_code, f.version, f.ftype, f.message, f.email, f.ext);
            // Thrown inside the try so that it takes the same way as a failed request and still
            // ends in done; the find below is then used on an object only.
            if (!reply.is_object()) throw net::Error(net::Failure::Reply, "the reply is not an object");
            const auto status = reply.find("status");
            // Only the exact string "OK" counts as success. A missing status, another type or "ok"
            // is treated as a refusal.
            ok = status != reply.end() && status->is_string() && status->get<std::string>() == "OK";
            if (!ok) message = error_text(reply);
        } catch (const net::Error& e) {
            message = error_text(e);
        }
        return [this, ok, message] { emit done(ok, message); };
    });
}

FeedbackDialog::FeedbackDialog(QWidget* parent, const QString& app_code, const QString& app_name,
                               const QString& app_version, const QString& ftype, const QString& ext)
    : QDialog(parent), app_code_(app_code), app_name_(app_name), app_version_(app_version) {
    setWindowTitle("Zgłoś pomysł lub błąd — " + app_name);
    setMinimumWidth(480);
    auto* lay = new QVBoxLayout(this);

    auto* intro = new QLabel("<b>Pomóż rozwijać " + app_name.toHtmlEscaped() +
                             ".</b><br>Brakuje formatu, coś nie działa albo masz pomysł? Napisz — czytam każde "
                             "zgłoszenie.");
    intro->setWordWrap(true);
    lay->addWidget(intro);

    auto* form = new QFormLayout;
    type_ = new QComboBox;
    for (const FeedbackType& t : TYPES) type_->addItem(qstr(t.label), qstr(t.code));
    (new widgets::WheelFilter(this))->install_on(type_);
    const int at = type_->findData(ftype);
    // An unknown ftype selects the first kind. The index is set before currentIndexChanged is
    // connected, so on_type runs just once, by the explicit call at the end.
    type_->setCurrentIndex(at < 0 ? 0 : at);
    form->addRow("Rodzaj:", type_);
    ext_ = new QLineEdit(ext);
    ext_->setMaxLength(16);
    ext_->setPlaceholderText("np. .step");
    ext_label_ = new QLabel("Rozszerzenie:");
    form->addRow(ext_label_, ext_);
    text_ = new QPlainTextEdit;
    text_->setMinimumHeight(130);
    form->addRow("Opis:", text_);
    email_ = new QLineEdit;
    email_->setPlaceholderText("opcjonalnie — jeśli chcesz odpowiedź");
    form->addRow("E-mail:", email_);
    lay->addLayout(form);

    extras_ = new QVBoxLayout;
    lay->addLayout(extras_);

    const QString mail = site().support.toHtmlEscaped();
    auto* note = new QLabel("Rysunek, na którym coś nie działa? Wyślij go e-mailem na <a href=\"mailto:" + mail +
                            "\">" + mail + "</a> — w zgłoszeniu napisz, że plik idzie mailem.");
    note->setWordWrap(true);
    note->setStyleSheet("color: #5A5650; font-size: 11px;");
    note->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    connect(note, &QLabel::linkActivated, this, [](const QString& link) { desktop::open_url(QUrl(link)); });
    lay->addWidget(note);

    auto_line_ = new QLabel;
    auto_line_->setWordWrap(true);
    auto_line_->setStyleSheet("color: #A09B94; font-size: 11px;");
    set_auto_line_end(AUTO_END_BASE);
    lay->addWidget(auto_line_);

    auto* buttons = new QDialogButtonBox;
    send_ = buttons->addButton("Wyślij", QDialogButtonBox::AcceptRole);
    theme::make_primary(send_);
    send_->setDefault(true);
    auto* cancel = buttons->addButton("Anuluj", QDialogButtonBox::RejectRole);
    connect(send_, &QPushButton::clicked, this, &FeedbackDialog::send);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    lay->addWidget(buttons);

    worker_ = new FeedbackWorker(this);
    connect(worker_, &FeedbackWorker::done, this, &FeedbackDialog::on_done);
    connect(type_, &QComboBox::currentIndexChanged, this, &FeedbackDialog::on_type);
    on_type(type_->currentIndex());
}

FeedbackDialog::~FeedbackDialog() {
    // A dialog ended while sending leaves no wait cursor behind; its outcome is dropped.
    if (sending_) QApplication::restoreOverrideCursor();
}

QString FeedbackDialog::ftype() const { return type_->currentData().toString(); }

QString FeedbackDialog::description() const { return text_->toPlainText().trimmed(); }

QString FeedbackDialog::message() const { return description(); }

// The program's name, its version and the system text are escaped, but end goes in as markup, as
// AUTO_END_BASE with its <br> needs. A caller must escape foreign text in it first.
void FeedbackDialog::set_auto_line_end(const QString& end) {
    auto_line_->setText("Dołączane automatycznie: " + app_name_.toHtmlEscaped() + " " + app_version_.toHtmlEscaped() +
                        ", " + system_info().toHtmlEscaped() + end);
}

// The index is ignored and the code read from the item's data, so the behaviour doesn't depend on
// the order of the kinds.
void FeedbackDialog::on_type(int) {
    const QString code = ftype();
    const bool format = code == "format";
    ext_label_->setVisible(format);
    ext_->setVisible(format);
    text_->setPlaceholderText(format ? "Do czego używasz tych plików? (opcjonalnie)" : "Opisz krótko, o co chodzi…");
    type_changed(code);
}

void FeedbackDialog::send() {
    if (sending_) return;
    const QString code = ftype();
    // The extension field is only hidden for other kinds and keeps its text, so the text is
    // dropped here rather than sent with a report it doesn't belong to.
    const QString ext = code == "format" ? ext_->text().trimmed() : QString();
    const QString own = description();
    if (code == "format" && ext.isEmpty()) {
        boxes::information(this, "Zgłoszenie", error_message("NO_EXT"));
        return;
    }
    // The length is counted in code points. Two emoji can take four QChar units, yet count as 2
    // and are refused. A "format" report may have an empty description, as its placeholder says.
    if (code != "format" && own.toStdU32String().size() < 3) {
        boxes::information(this, "Zgłoszenie", error_message("NO_MESSAGE"));
        return;
    }
    sending_ = true;
    send_->setEnabled(false);
    send_->setText("Wysyłanie…");
    // Override cursors form a stack, so this one must be taken off exactly once: by on_done, or by
    // the destructor if the dialog ends first.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    before_send(code);
    worker_->run(FeedbackFields{app_code_, app_version_, code, message(), email_->text().trimmed(), ext});
}

void FeedbackDialog::on_done(bool ok, const QString& message) {
    if (sending_) QApplication::restoreOverrideCursor();
    // Cleared before a message box opens, so that the user sees a normal cursor there and the
    // destructor doesn't restore a second time. After a failure the fields are untouched and the
    // button works again.
    sending_ = false;
    send_->setEnabled(true);
    send_->setText("Wyślij");
    if (ok) {
        boxes::information(this, "Dziękuję!", "Zgłoszenie wysłane. Dzięki za pomoc w rozwoju programu!");
        accept();
        return;
    }
    // The text may carry the service's own code: never read as markup.
    QMessageBox box(QMessageBox::Warning, "Nie wysłano", message + "\n\nTreść zgłoszenia została w oknie.",
                    QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    boxes::exec(box);
}

}  // namespace vm::halvern
