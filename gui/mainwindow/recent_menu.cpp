// The submenu "Ostatnie pliki": the first twelve paths of the recent list,
// the first ten with the accelerators 1 … 9 and 0, pinned ones marked with a
// star, missing files disabled; refilled each time before it opens.
#include <QAction>
#include <QMenu>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "core/services/recent.h"
#include "fileio/open_refusal.h"
#include "gui/mainwindow/main_window.h"
#include "gui/widgets/boxes.h"

namespace vm {

namespace {

constexpr std::size_t SHOWN = 12;
constexpr std::size_t WITH_KEYS = 10;

// A file name as a menu shows it: an ampersand stays one character.
QString menu_text(const std::string& s) { return QString::fromStdString(s).replace("&", "&&"); }

}  // namespace

void MainWindow::make_recent_menu() {
    m_recent = new QMenu("Ostatnie pliki", this);
    m_recent->setObjectName("m_recent");
    m_recent->setToolTipsVisible(true);
    connect(m_recent, &QMenu::aboutToShow, this, [this] { fill_recent_menu(); });
}

void MainWindow::fill_recent_menu() {
    m_recent->clear();
    std::vector<std::string> paths = recent_->recent();
    if (paths.size() > SHOWN) paths.resize(SHOWN);
    if (paths.empty()) {
        m_recent->addAction("(pusto)")->setEnabled(false);
        return;
    }
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const std::string& p = paths[i];
        const std::filesystem::path fp(p);
        QString label = i < WITH_KEYS ? "&" + QString::number((i + 1) % 10) + "  " : QString("    ");
        label += menu_text(fp.filename().string());
        if (recent_->is_pinned(p)) label += "  ★";
        QAction* a = m_recent->addAction(label);
        const QString full = QString::fromStdString(p);
        a->setToolTip(full);
        a->setStatusTip(full);
        std::error_code ec;
        a->setEnabled(std::filesystem::exists(fp, ec));
        connect(a, &QAction::triggered, this, [this, fp] { open_recent(fp); });
    }
    m_recent->addSeparator();
    m_recent->addAction("Pokaż wszystkie (Ctrl+O)…", this, [this] { open_dialog(); });
    m_recent->addAction("Usuń z listy nieistniejące pliki", this, [this] { recent_->clear_missing(); });
}

void MainWindow::open_recent(const std::filesystem::path& path) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        const QString shown = QString::fromStdString(path.string());
        // A path that leads nowhere for another reason (a loop of links) is
        // not called missing.
        if (ec && ec != std::errc::no_such_file_or_directory)
            boxes::warning(
                this, "Ostatnie pliki",
                "Nie można otworzyć pliku:\n" + shown + "\n\n" + QString::fromStdString(missing_reason(ec)) + ".");
        else
            boxes::warning(this, "Ostatnie pliki", "Plik nie istnieje:\n" + shown);
        return;
    }
    open_file(path);
}

}  // namespace vm
