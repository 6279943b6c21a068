#include "gui/mainwindow/program_start.h"

#ifndef _WIN32
#include <signal.h>
#endif

#include <stdexcept>
#include <system_error>

#include "core/geom/num.h"
#include "core/services/app_config.h"
#include "core/services/errlog.h"
#include "core/services/recent.h"
#include "gui/i18n.h"
#include "gui/widgets/qtext.h"

namespace vm::program_start {

namespace {

}  // namespace

void set_identity() {
    app_config::set_identity(std::string(APP_CODE), std::string(APP_NAME), std::string(APP_VERSION));
}

void ignore_file_size_signal() {
#ifndef _WIN32
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, nullptr);
#endif
}

std::optional<std::filesystem::path> icon_file(const std::filesystem::path& base) {
    std::error_code ec;
    for (const char* name : {"app_icon.ico", "app_icon.png"}) {
        const std::filesystem::path p = base / "assets" / name;
        if (std::filesystem::is_regular_file(p, ec)) return p;
    }
    return std::nullopt;
}

QIcon app_icon() {
    const auto f = icon_file(i18n::base_folder());
    return f ? QIcon(QString::fromStdString(f->string())) : QIcon();
}

QString start_failure_title() { return QString::fromStdString(app_config::app_name()) + " — błąd uruchomienia"; }

QString start_failure_text(const std::filesystem::path& log_file) {
    return qstr(START_FAILED) + "\n\nOpis błędu zapisano w pliku:\n" + QString::fromStdString(log_file.string()) +
           "\n\nWyślij ten plik do " + qstr(app_config::BRAND) + " (" + qstr(app_config::MAKER_WEB) + " → Kontakt).";
}

std::string folder_error_text(const std::error_code& ec) {
    struct Cause {
        std::errc code;
        std::string_view text;
    };
    static constexpr Cause CAUSES[] = {
        {std::errc::not_a_directory, "na tej drodze leży plik, nie folder"},
        {std::errc::file_exists, "pod tą nazwą jest już plik"},
        {std::errc::permission_denied, "brak uprawnień do zapisu"},
        {std::errc::operation_not_permitted, "brak uprawnień do zapisu"},
        {std::errc::read_only_file_system, "dysk tylko do odczytu"},
        {std::errc::no_such_file_or_directory, "nie ma folderu nadrzędnego"},
        {std::errc::no_space_on_device, "brak miejsca na dysku"},
        {std::errc::filename_too_long, "za długa ścieżka"},
    };
    for (const Cause& c : CAUSES)
        if (ec == c.code) return std::string(c.text);
    return ec.message();
}

QString start_failure_text_unlogged(std::exception_ptr error) {
    // The log could not be written: most likely its folder cannot be made,
    // which asking for the folder again tells.
    QString reason;
    try {
        recent::data_dir();
        reason = QString::fromStdString(errlog::exception_type(error) + ": " + errlog::exception_message(error));
    } catch (const std::filesystem::filesystem_error& e) {
        reason = "Nie można utworzyć folderu danych programu:\n" + QString::fromStdString(e.path1().string()) + "\n(" +
                 QString::fromStdString(folder_error_text(e.code())) + ")";
    } catch (const std::runtime_error&) {  // no home folder to put it in
        reason = "Nie można ustalić folderu danych programu (brak folderu domowego).";
    }
    return qstr(START_FAILED) + "\n\n" + reason +
           "\n\nOpisu błędu nie udało się zapisać w pliku logu. Wyślij ten opis do " + qstr(app_config::BRAND) + " (" +
           qstr(app_config::MAKER_WEB) + " → Kontakt).";
}

std::string closing_line(int errors) { return std::string(CLOSING_LOG) + num::int_text(errors) + ")"; }

std::optional<std::string> missing_display(std::optional<std::string> (*env)(const char*)) {
#if defined(_WIN32) || defined(__APPLE__)
    (void)env;
    return std::nullopt;
#else
    auto set = [&](const char* name) {
        const auto v = env(name);
        return v && !v->empty();
    };
    if (set("QT_QPA_PLATFORM") || set("DISPLAY") || set("WAYLAND_DISPLAY")) return std::nullopt;
    return std::string(APP_NAME) +
           ": brak ekranu (zmienne DISPLAY i WAYLAND_DISPLAY są puste) — program potrzebuje pulpitu graficznego.";
#endif
}

}  // namespace vm::program_start
