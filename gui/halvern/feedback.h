// The maker's shared feedback module: the report types and error texts,
// the request to the feedback endpoint, the worker that sends it on a
// short-lived thread, and the base dialog. The program's own dialog adds
// its attachments (gui/dialogs/feedback_dialog.h).
//
// A report carries only what the user sees in the dialog: the type, the
// extension, the message and the e-mail typed, with the program code,
// version and system description. No key or token is stored or sent.
#pragma once

#include <QDialog>
#include <QObject>
#include <QString>

#include <array>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "gui/halvern/net.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace vm::halvern {

namespace net {
class Error;
}

struct FeedbackType {
    std::string_view code;
    std::string_view label;
};

inline constexpr std::array<FeedbackType, 4> TYPES{{
    {"idea", "💡  Pomysł / zmiana"},
    {"bug", "🐞  Błąd"},
    {"format", "📄  Brakujący format pliku"},
    {"other", "✉  Inne"},
}};

struct FeedbackError {
    std::string_view code;
    std::string_view message;
};

inline constexpr std::array<FeedbackError, 5> ERRORS{{
    {"RATE_LIMIT", "Za dużo zgłoszeń w krótkim czasie — spróbuj za godzinę."},
    {"BAD_EMAIL", "Nieprawidłowy adres e-mail."},
    {"NO_MESSAGE", "Opisz krótko, o co chodzi."},
    {"NO_EXT", "Podaj rozszerzenie pliku, np. .step"},
    {"BAD_EXT", "Nieprawidłowe rozszerzenie — np. .step albo .igs"},
}};

// The ERRORS message of a code; empty for a code not in the table.
QString error_message(std::string_view code);

inline constexpr int TIMEOUT = 10;            // seconds
inline constexpr qint64 REPLY_LIMIT = net::REPLY_LIMIT;  // bytes of a reply read at most
inline constexpr int MAX_TOTAL = 3900;        // code points of a message with attachments
inline constexpr int LOG_CHARS = 1600;        // code points of the log excerpt

// Operating-system name, release and "(version)", at most 80 characters;
// "?" when unknown.
QString system_info();

// The report's fields, plain values handed to the worker's thread.
struct FeedbackFields {
    QString app_code, version, ftype, message, email, ext;
};

// The request body: one JSON object, members in the service's order, ", "
// and ": " between them, every character beyond ASCII a \u escape.
QByteArray request_body(const FeedbackFields& f, const QString& os);

// Sends one report to the feedback endpoint and returns the parsed reply
// (any JSON value, also under an HTTP error status). Blocking; throws
// net::Error when there is no readable reply.
nlohmann::ordered_json send_feedback(const QString& app_code, const QString& version, const QString& ftype,
                                     const QString& message, const QString& email = {}, const QString& ext = {});

// The error text of a reply object (its `error` code) and of a failure.
QString error_text(const nlohmann::ordered_json& reply);
QString error_text(const net::Error& failure);

// Sends reports in the background: one thread per `run`, the outcome as
// `done` on the GUI thread; dropped when the worker is gone.
class FeedbackWorker : public QObject {
    Q_OBJECT
public:
    explicit FeedbackWorker(QObject* parent = nullptr);
    void run(const FeedbackFields& fields);

signals:
    void done(bool ok, const QString& message);
};

// The base dialog: type, extension (for `format`), description, e-mail,
// the support note and the line about what is sent; "Wyślij" sends without
// closing, the outcome in a box.
class FeedbackDialog : public QDialog {
    Q_OBJECT
public:
    FeedbackDialog(QWidget* parent, const QString& app_code, const QString& app_name, const QString& app_version,
                   const QString& ftype = "idea", const QString& ext = {});
    ~FeedbackDialog() override;

    // The chosen type's code.
    QString ftype() const;
    // The text that is sent (here: the description, trimmed).
    virtual QString message() const;
    // A send is running (the button disabled, the wait cursor set).
    bool sending() const { return sending_; }

protected:
    // For the program's dialog: the place between the form and the note,
    // the description field, the line about automatic attachments and the
    // send button.
    QVBoxLayout* extras() const { return extras_; }
    QLabel* auto_line() const { return auto_line_; }
    QString app_name() const { return app_name_; }
    QString app_version() const { return app_version_; }
    QString description() const;
    // The line's text after the system description.
    void set_auto_line_end(const QString& end);
    // Called when the type changes (also once at opening) and just before a
    // report goes out.
    virtual void type_changed(const QString& code) {}
    virtual void before_send(const QString& code) {}

private:
    void on_type(int index);
    void send();
    void on_done(bool ok, const QString& message);

    QString app_code_, app_name_, app_version_;
    QComboBox* type_ = nullptr;
    QLabel* ext_label_ = nullptr;
    QLineEdit* ext_ = nullptr;
    QPlainTextEdit* text_ = nullptr;
    QLineEdit* email_ = nullptr;
    QVBoxLayout* extras_ = nullptr;
    QLabel* auto_line_ = nullptr;
    QPushButton* send_ = nullptr;
    FeedbackWorker* worker_ = nullptr;
    bool sending_ = false;
};

}  // namespace vm::halvern
