// The status bar's right part, its permanent items from left to right: the
// DXF-version label of the active drawing (the title update writes it), the
// update checker's button (hidden until a newer version is found), the
// feedback button (the icon set's speech bubble) and the maker's name as a
// link to the maker's page.
//
// The update checker is made right after the version label, with the
// window, the program's code, name and version, its own settings store
// (`halvern` / `VELLOMAR`) and the log writer; "Sprawdzaj aktualizacje
// przy starcie" (`a_upd_auto`) shows its option `auto`. The
// checker is started last, when the whole interface stands
// (`start_update_check`).
#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QUrl>

#include <string_view>

#include "core/services/app_config.h"
#include "core/services/errlog.h"
#include "gui/halvern/update.h"
#include "gui/mainwindow/main_window.h"
#include "gui/widgets/desktop.h"
#include "gui/widgets/icons.h"
#include "gui/widgets/qtext.h"

namespace vm {

namespace {

constexpr std::string_view VER_QSS = "color: #C8410A; font-weight: bold; padding: 0 8px;";
constexpr std::string_view VER_TIP =
    "Wersja DXF bieżącego pliku — Ctrl+S zapisuje w tej wersji, inną wybierzesz w „Zapisz jako…”";
// A speech bubble from the icon set: the emoji "💬" is an empty box on a
// machine without an emoji font (a fresh desktop has none).
constexpr const char* FEEDBACK_ICON = "feedback";
constexpr int FEEDBACK_ICON_PX = 16;
constexpr std::string_view FEEDBACK_TIP = "Zgłoś błąd / zaproponuj zmianę";
constexpr std::string_view FEEDBACK_QSS =
    "QPushButton { background: transparent; border: none; padding: 0 6px; font-size: 13px; }\n"
    "QPushButton:hover { background: #FDEAE0; }\n";
constexpr std::string_view MAKER_QSS = "padding: 0 8px;";

}  // namespace

void MainWindow::setup_status_bar_right() {
    QStatusBar* sb = statusBar();
    // 1. The version label; the title update fills it.
    lbl_ver = new QLabel(sb);
    lbl_ver->setObjectName("lbl_ver");
    lbl_ver->setStyleSheet(qstr(VER_QSS));
    lbl_ver->setToolTip(qstr(VER_TIP));
    sb->addPermanentWidget(lbl_ver);

    // 2. The update checker and its button; the start-up option shown.
    updates = new halvern::UpdateChecker(
        this, QString::fromStdString(app_config::app_code()), QString::fromStdString(app_config::app_name()),
        QString::fromStdString(app_config::app_version()), update_settings_, {},
        [](const QString& line) { errlog::log_write(line.toStdString()); });
    updates->setObjectName("updates");
    updates->attach_status_bar(sb);
    join_update_option();

    // 3. The feedback button.
    btn_feedback = new QPushButton(icons::icon(FEEDBACK_ICON), QString(), sb);
    btn_feedback->setIconSize(QSize(FEEDBACK_ICON_PX, FEEDBACK_ICON_PX));
    btn_feedback->setObjectName("btn_feedback");
    btn_feedback->setToolTip(qstr(FEEDBACK_TIP));
    btn_feedback->setCursor(Qt::PointingHandCursor);
    btn_feedback->setFlat(true);
    btn_feedback->setStyleSheet(qstr(FEEDBACK_QSS));
    connect(btn_feedback, &QPushButton::clicked, this, [this] { open_feedback(); });
    sb->addPermanentWidget(btn_feedback);

    // 4. The maker's word mark, a link the desktop's browser opens.
    const QString site = "https://" + qstr(app_config::MAKER_WEB);
    auto* maker = new QLabel("<a href=\"" + site + "\" style=\"color: #C8410A; text-decoration: none;\"><b>" +
                                 qstr(app_config::BRAND) + "</b></a>",
                             sb);
    maker->setObjectName("lbl_maker");
    maker->setTextFormat(Qt::RichText);
    maker->setOpenExternalLinks(false);
    maker->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    maker->setCursor(Qt::PointingHandCursor);
    maker->setToolTip(qstr(app_config::MAKER_WEB));
    maker->setStyleSheet(qstr(MAKER_QSS));
    connect(maker, &QLabel::linkActivated, this, [](const QString& link) { desktop::open_url(QUrl(link)); });
    sb->addPermanentWidget(maker);
}

void MainWindow::join_update_option() {
    QAction* a = acts().a_upd_auto;
    // The action stores a choice itself (its trigger); this only shows the option.
    a->setChecked(updates->get("auto", true));
}

void MainWindow::start_update_check() {
    if (updates) updates->start();
}

}  // namespace vm
