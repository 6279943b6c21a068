/*
 * Asks the maker's service for the newest version of the program and offers it to the user. A
 * timed or manual check copies what it needs into a job, which fetches and parses the version file
 * and returns a closure carrying the result or an error text. That closure ends the check: it
 * clears the busy state, remembers or forgets the newer version and updates the status-bar button.
 * The dialog's skip choice goes into the settings, where the next automatic check reads it.
 */
#include "gui/halvern/update.h"

#include <QApplication>
#include <QClipboard>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTimer>
#include <QUrlQuery>

#include "core/geom/num.h"
#include "core/services/json_in.h"
#include "gui/halvern/net.h"
#include "gui/halvern/site.h"
#include "gui/widgets/boxes.h"
#include "gui/widgets/desktop.h"

namespace vm::halvern {

namespace {

// Limits on what the version file can put on screen, in code points: 20 for the version and the
// date, 200 for each change.
constexpr int VERSION_CHARS = 20;
constexpr int CHANGE_CHARS = 200;
constexpr int MAX_CHANGES = 12;

constexpr const char* BUTTON_QSS =
    "QPushButton { background-color: #E85C1C; color: white; font-weight: bold; font-size: 10px;"
    " padding: 3px 10px; border-radius: 4px; border: none; }"
    "QPushButton:hover { background-color: #C8410A; }";

// A JSON value as text, as the version file's members are read.
QString text_of(const nlohmann::ordered_json& v) {
    if (v.is_string()) return QString::fromStdString(v.get<std::string>());
    if (v.is_number_float()) return QString::fromStdString(num::shortest(v.get<double>()));
    if (v.is_boolean()) return v.get<bool>() ? "True" : "False";
    // Integers, nulls, arrays and objects come out as compact JSON, so 12 gives "12". Invalid
    // UTF-8 is replaced instead of making dump throw.
    return QString::fromStdString(v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

// A tooltip holding a text from the network: plain even when it looks like markup.
QString plain_tip(const QString& tip) { return Qt::mightBeRichText(tip) ? "<p>" + tip.toHtmlEscaped() + "</p>" : tip; }

}  // namespace

// Made for the lexicographic comparison of vectors: "1.10" gives 1, 10 and beats "1.9", while
// "1.2.0" becomes 1, 2 and equals "1.2". At least one number stays, so an empty text gives a
// single 0.
std::vector<long long> version_tuple(const QString& v) {
    QString t = v.trimmed();
    while (t.startsWith('v') || t.startsWith('V')) t.remove(0, 1);
    std::vector<long long> out;
    for (const QString& part : t.split('.')) {
        // Characters other than digits are passed over, and a part without digits counts as 0. The
        // bound is tested before each multiplication, so n stays below 10^13 and a very long run
        // of digits cannot overflow.
        long long n = 0;
        for (QChar c : part)
            if (c >= '0' && c <= '9' && n < 1'000'000'000'000LL) n = n * 10 + (c.unicode() - '0');
        out.push_back(n);
    }
    while (out.size() > 1 && out.back() == 0) out.pop_back();
    return out;
}

QString safe_url(const QString& url) {
    const QString t = url.trimmed();
    const QUrl u(t, QUrl::StrictMode);
    if (!u.isValid() || u.scheme().toLower() != "https") return {};
    const QString host = u.host().toLower();
    // Hosts are compared whole and without regard to case, so a sub-domain of a listed host fails.
    // The trimmed text is returned as given, not rebuilt from the parsed address.
    for (const QString& h : site().hosts)
        if (!host.isEmpty() && host == h.toLower()) return t;
    return {};
}

QString default_json_url(const QString& app_code) {
    return site().base + "/api/" + app_code.toLower() + "_version.json";
}

UpdateInfo fetch_update_info(const QString& app_code, const QString& app_version, const QString& json_url,
                             int timeout) {
    net::Request r;
    r.url = QUrl(json_url);
    QUrlQuery q(r.url);
    q.addQueryItem("v", app_version);
    r.url.setQuery(q);
    r.headers = {{"User-Agent", (app_code + "/" + app_version).toUtf8()}, {"Cache-Control", "no-cache"}};
    r.timeout_ms = timeout * 1000;
    r.max_bytes = net::REPLY_LIMIT;
    const net::Reply reply = net::fetch(r);
    if (reply.status >= 400)
        throw net::Error(net::Failure::Http, "HTTP status " + std::to_string(reply.status), reply.status);
    const QByteArray body = without_bom(reply.body);
    const auto j = json_in::parse(std::string_view(body.constData(), static_cast<std::size_t>(body.size())));
    if (!j) throw net::Error(net::Failure::Reply, "the version file is not JSON");
    if (!j->is_object()) throw VersionFileError("zły format pliku wersji");
    UpdateInfo info;
    // A null member counts as absent. Trimming comes before the cut, so leading blanks do not use
    // up the 20 characters.
    if (const auto v = j->find("version"); v != j->end() && !v->is_null())
        info.version = first_chars(text_of(*v).trimmed(), VERSION_CHARS);
    if (info.version.isEmpty()) throw VersionFileError("brak pola 'version'");
    if (const auto d = j->find("date"); d != j->end() && !d->is_null())
        info.date = first_chars(text_of(*d).trimmed(), VERSION_CHARS);
    // The first key whose link passes safe_url wins; a value that is not a string or is refused
    // leaves the address empty and the next key is tried. With neither, the product page on the
    // site is used, so url is never empty.
    for (const char* key : {"full_url", "page_url"}) {
        const auto u = j->find(key);
        if (u == j->end() || !u->is_string()) continue;
        info.url = safe_url(text_of(*u));
        if (!info.url.isEmpty()) break;
    }
    if (info.url.isEmpty()) info.url = site().base + "/" + app_code.toLower();
    if (const auto c = j->find("changes"); c != j->end() && c->is_array()) {
        for (const auto& e : *c) {
            if (info.changes.size() >= MAX_CHANGES) break;
            const QString t = e.is_null() ? QString() : text_of(e).trimmed();
            if (!t.isEmpty()) info.changes.push_back(first_chars(t, CHANGE_CHARS));
        }
    }
    info.newer = version_tuple(info.version) > version_tuple(app_version);
    return info;
}

// The window becomes the checker's parent and deletes it. Without a log function an empty one is
// stored, so log_ can be called without a test.
UpdateChecker::UpdateChecker(QWidget* window, const QString& app_code, const QString& app_name,
                             const QString& app_version, QSettings* settings, const QString& json_url, Log log)
    : QObject(window),
      window_(window),
      app_code_(app_code),
      app_name_(app_name),
      app_version_(app_version),
      compared_(app_version),
      settings_(settings),
      json_url_(json_url),
      log_(log ? std::move(log) : Log([](const QString&) {})) {}

// An absent key gives def, but a present one with any other text, such as "0" or "on", reads as
// off.
bool UpdateChecker::get(const QString& key, bool def) const {
    if (!settings_ || !settings_->contains("update/" + key)) return def;
    const QString v = settings_->value("update/" + key).toString().trimmed().toLower();
    return v == "1" || v == "true" || v == "yes";
}

QString UpdateChecker::get(const QString& key, const QString& def) const {
    if (!settings_) return def;
    return settings_->value("update/" + key, def).toString();
}

void UpdateChecker::set(const QString& key, const QVariant& value) {
    if (settings_) settings_->setValue("update/" + key, value);
}

// The button stays hidden until on_result finds a newer version; the status bar owns it from
// addPermanentWidget on.
QPushButton* UpdateChecker::attach_status_bar(QStatusBar* bar) {
    button_ = new QPushButton;
    button_->setCursor(Qt::PointingHandCursor);
    button_->setStyleSheet(BUTTON_QSS);
    button_->hide();
    connect(button_, &QPushButton::clicked, this, [this] { show_dialog(); });
    bar->addPermanentWidget(button_);
    return button_;
}

void UpdateChecker::start(int delay_ms) {
    QTimer::singleShot(delay_ms, this, [this] { check(false); });
}

void UpdateChecker::check(bool manual) {
    // One check at a time: a request made during a running one is dropped, a manual one included.
    if (busy_) return;
    if (!manual && !get("auto", true)) return;
    busy_ = true;
    manual_ = manual;
    // Copies taken here, so the job does not read members that may change while it runs.
    const QString code = app_code_, version = app_version_, compared = compared_;
    const QString url = json_url_.isEmpty() ? default_json_url(app_code_) : json_url_;
    net::start_job(app_code_ + "-update", this, [this, code, version, compared, url]() -> std::function<void()> {
        try {
            UpdateInfo info = fetch_update_info(code, version, url);
            // Replaces the answer of fetch_update_info, which compared with the version sent in
            // the request. The two differ only after set_compared_version.
            info.newer = version_tuple(info.version) > version_tuple(compared);
            return [this, info] { on_result(info, {}); };
        } catch (const net::Error& e) {
            const QString error = e.kind_name() + ": " + QString::fromStdString(e.what());
            return [this, error] { on_result(std::nullopt, error); };
        } catch (const VersionFileError& e) {
            const QString error = net::kind_name(net::Failure::Reply) + ": " + QString::fromStdString(e.what());
            return [this, error] { on_result(std::nullopt, error); };
        }
    });
}

void UpdateChecker::on_result(const std::optional<UpdateInfo>& info, const QString& error) {
    busy_ = false;
    if (!info) {
        log_("Aktualizacje: sprawdzenie nieudane (" + error + ")");
        if (manual_)
            boxes::warning(
                window_, "Aktualizacje",
                "Nie udało się sprawdzić aktualizacji.\nSprawdź połączenie z internetem i spróbuj ponownie.");
        return;
    }
    if (!info->newer) {
        // Forgetting the old result keeps show_dialog from offering an update that no longer
        // applies.
        last_.reset();
        if (button_) button_->hide();
        if (manual_)
            boxes::information(window_, "Aktualizacje", "Masz najnowszą wersję programu (" + app_version_ + ").");
        return;
    }
    last_ = info;
    log_("Aktualizacje: dostępna wersja " + info->version + " (masz " + app_version_ + ")");
    if (button_) {
        QString label = "⬆  Nowa wersja " + info->version;
        // A button reads a single & as a shortcut mark; doubled, it shows as itself.
        button_->setText(label.replace("&", "&&"));
        button_->setToolTip(
            plain_tip("Dostępna jest wersja " + info->version + " — kliknij, aby zobaczyć zmiany i pobrać."));
        button_->show();
    }
    // A skipped version keeps its button and only loses the automatic dialog; another version
    // brings it back. The QString() matters: a plain "" would pick the bool overload of get.
    if (manual_ || get("skip", QString()) != info->version) show_dialog(info);
}

void UpdateChecker::show_dialog(const std::optional<UpdateInfo>& given) {
    // A copy, because on_result may replace last_ while the modal box is open.
    const std::optional<UpdateInfo> info = given ? given : last_;
    if (!info) return;
    QString text = "<b>Dostępna jest nowa wersja " + app_name_.toHtmlEscaped() + " " + info->version.toHtmlEscaped();
    if (!info->date.isEmpty()) text += " z dnia " + info->date.toHtmlEscaped();
    text += ".</b><br>Twoja wersja: " + app_version_.toHtmlEscaped();
    QStringList parts;
    if (!info->changes.isEmpty()) {
        QString list = "<b>Co nowego:</b><ul style='margin-left:-20px'>";
        for (const QString& c : info->changes) list += "<li>" + c.toHtmlEscaped() + "</li>";
        parts << list + "</ul>";
    }
    parts << "Pobierz plik, zamknij program i podmień stary plik EXE na nowy.";
    QMessageBox box(QMessageBox::Information, app_name_ + " — dostępna aktualizacja", text, QMessageBox::NoButton,
                    window_);
    box.setTextFormat(Qt::RichText);
    box.setInformativeText(parts.join("<br>"));
    QPushButton* get_it = box.addButton("⬇  Pobierz", QMessageBox::AcceptRole);
    QPushButton* skip = box.addButton("Pomiń tę wersję", QMessageBox::ActionRole);
    QPushButton* later = box.addButton("Później", QMessageBox::RejectRole);
    box.setDefaultButton(get_it);
    // Escape or closing the box counts as later: nothing is stored and the next check offers the
    // version again.
    box.setEscapeButton(later);
    QAbstractButton* pressed = boxes::exec(box);
    if (pressed == get_it) {
        if (desktop::open_url(QUrl(info->url))) return;
        if (QClipboard* c = QGuiApplication::clipboard()) c->setText(info->url);
        // The link comes from the version file: shown as plain text.
        QMessageBox note(QMessageBox::Information, "Aktualizacje",
                         "Nie udało się otworzyć przeglądarki.\nLink skopiowano do schowka:\n" + info->url,
                         QMessageBox::Ok, window_);
        note.setTextFormat(Qt::PlainText);
        boxes::exec(note);
    } else if (pressed == skip) {
        set("skip", info->version);
    }
}

}  // namespace vm::halvern
