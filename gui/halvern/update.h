// The maker's shared update module: version comparison, the download link
// rule, the version request, and the checker that asks the maker's site on
// a short-lived thread and lights a button in the status bar.
//
// The program downloads and runs nothing itself: "⬇  Pobierz" hands a link
// that passed `safe_url` to the desktop's browser. The request sends only
// the program's code and version.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

class QPushButton;
class QSettings;
class QStatusBar;
class QWidget;

namespace vm::halvern {

// The integers that order versions: "v12.10" → 12, 10; trailing zero parts dropped.
std::vector<long long> version_tuple(const QString& v);

// The link when it is https on one of the site's download hosts, else empty.
QString safe_url(const QString& url);

struct UpdateInfo {
    QString version;
    QString date;
    QString url;
    QStringList changes;
    bool newer = false;
};

// A version file that is not what the service promises.
class VersionFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr int START_DELAY = 2500;  // ms after the window is built

// The version file's address for the program (the site + "/api/" + code + "_version.json").
QString default_json_url(const QString& app_code);

// Reads the version file (blocking). Throws net::Error (no connection,
// time-out, HTTP error status, unreadable reply) or VersionFileError
// ("zły format pliku wersji", "brak pola 'version'").
UpdateInfo fetch_update_info(const QString& app_code, const QString& app_version, const QString& json_url,
                             int timeout = 6);

class UpdateChecker : public QObject {
    Q_OBJECT
public:
    using Log = std::function<void(const QString&)>;
    // `settings` (may be null: defaults read, writes dropped) must outlive the
    // checker; an empty `json_url` is the default address.
    UpdateChecker(QWidget* window, const QString& app_code, const QString& app_name, const QString& app_version,
                  QSettings* settings = nullptr, const QString& json_url = {}, Log log = {});

    // "update/" + key: a boolean default reads "1", "true", "yes" as on.
    bool get(const QString& key, bool def) const;
    QString get(const QString& key, const QString& def) const;
    void set(const QString& key, const QVariant& value);

    QPushButton* attach_status_bar(QStatusBar* bar);
    void start(int delay_ms = START_DELAY);
    void check(bool manual = false);
    // The update dialog for `info`, else for the last newer information.
    void show_dialog(const std::optional<UpdateInfo>& info = std::nullopt);

    bool busy() const { return busy_; }
    const std::optional<UpdateInfo>& last() const { return last_; }
    QPushButton* button() const { return button_; }

    // The drivers: compare against `v` instead of the program's version.
    void set_compared_version(const QString& v) { compared_ = v; }

private:
    void on_result(const std::optional<UpdateInfo>& info, const QString& error);

    QWidget* window_;
    QString app_code_, app_name_, app_version_, compared_;
    QSettings* settings_;
    QString json_url_;
    Log log_;
    std::optional<UpdateInfo> last_;
    QPushButton* button_ = nullptr;
    bool busy_ = false;
    bool manual_ = false;
};

}  // namespace vm::halvern
