/*
 * Finds Qt's Polish catalogue in a list of folders and installs it once for the application. The
 * list is built from Qt's own folder and the base folder; each candidate gets a fresh translator,
 * and the first that loads is kept.
 */
#include "gui/i18n.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

#include <system_error>

#include "core/services/app_config.h"

namespace vm::i18n {

namespace {

QString qpath(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

// The one translator installed in this process.
QPointer<QTranslator>& installed() {
    static QPointer<QTranslator> t;
    return t;
}

}  // namespace

QString catalogue() { return QStringLiteral("qtbase_") + QString::fromUtf8(LANG.data(), qsizetype(LANG.size())); }

std::filesystem::path base_folder() {
    const std::filesystem::path program = app_config::program_dir();
#ifndef VM_PACKAGED
    std::error_code ec;
    // Climbs from the program towards the root, whose parent is itself; that ends the loop when no
    // folder holds gui/CMakeLists.txt.
    for (std::filesystem::path p = program; !p.empty(); p = p.parent_path()) {
        if (std::filesystem::exists(p / "gui" / "CMakeLists.txt", ec)) return p;
        if (p == p.parent_path()) break;
    }
#endif
    return program;
}

QStringList dirs() {
    const std::filesystem::path base = base_folder();
    QStringList out;
    out << QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (base.empty()) {
        // Placeholders keep the list at four entries; load_first passes over empty ones.
        out << QString() << QString() << QString();
    } else {
        out << qpath(base / "translations") << qpath(base / "assets") << qpath(base / "i18n");
    }
    return out;
}

QTranslator* load_first(QObject* owner, const QStringList& folders, QString* from) {
    for (const QString& dir : folders) {
        auto* t = new QTranslator(owner);
        if (!dir.isEmpty() && t->load(catalogue(), dir)) {
            if (from) *from = dir;
            return t;
        }
        delete t;
    }
    return nullptr;
}

bool install(QCoreApplication* app) {
    if (!app) app = QCoreApplication::instance();
    if (!app) return false;
    // The pointer clears itself when the application deletes the translator, so a later
    // application gets its own.
    if (installed()) return true;
    QTranslator* t = load_first(app, dirs());
    if (!t) return false;
    QCoreApplication::installTranslator(t);
    installed() = t;
    return true;
}

}  // namespace vm::i18n
