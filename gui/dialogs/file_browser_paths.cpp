#include "gui/dialogs/file_browser_paths.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "core/geom/num.h"
#include "core/services/path_utf8.h"
#include "core/services/recent.h"
#include "fileio/dxf_writer.h"
#include "fileio/import_dispatch.h"

namespace vm::dialogs {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

bool separator(QChar c, PathRules rules) { return c == '/' || (rules == PathRules::Windows && c == '\\'); }

QString strip_trailing(QString p, PathRules rules) {
    while (!p.isEmpty() && separator(p.back(), rules)) p.chop(1);
    return p;
}

bool bare_drive(const QString& p) { return p.size() == 2 && p[1] == ':' && p[0].isLetter(); }

}  // namespace

QString bad_chars_text() {
    QString out;
    for (const char c : BAD_CHARS) {
        if (!out.isEmpty()) out += ' ';
        out += QChar::fromLatin1(c);
    }
    return out;
}

bool has_bad_char(const QString& name) {
    for (const char c : BAD_CHARS)
        if (name.contains(QChar::fromLatin1(c))) return true;
    return false;
}

// Windows: trailing separators go; an empty path, a bare drive or a network
// share (\\server\share) has no parent; the parent of C:\a is C:\ (a bare
// drive gets its backslash back);
// nothing when the parent is empty or is the path itself (letter case and
// trailing separators aside). Elsewhere: trailing slashes go, / has no
// parent, the parent of /a is /, a name without a folder has none.
std::optional<QString> parent_dir(const QString& path, PathRules rules) {
    const QString p = strip_trailing(path, rules);
    if (p.isEmpty()) return std::nullopt;
    if (rules == PathRules::Windows && bare_drive(p)) return std::nullopt;
    qsizetype at = p.size() - 1;
    while (at >= 0 && !separator(p[at], rules)) --at;
    // A network path's root is \\server\share: it has no parent, and what
    // lies directly in it has the root.
    if (rules == PathRules::Windows && p.size() >= 2 && separator(p[0], rules) && separator(p[1], rules)) {
        qsizetype server = 2;
        while (server < p.size() && !separator(p[server], rules)) ++server;
        qsizetype share = server + 1;
        while (share < p.size() && !separator(p[share], rules)) ++share;
        if (share >= p.size()) return std::nullopt;
        if (at <= share) return p.left(share) + '\\';
    }
    QString parent;
    if (at < 0) {
        if (rules == PathRules::Windows && p.size() > 2 && p[1] == ':') parent = p.left(2) + '\\';
    } else {
        const QString head = strip_trailing(p.left(at), rules);
        if (head.isEmpty())
            parent = p.left(1);  // the root
        else if (rules == PathRules::Windows && bare_drive(head))
            parent = head + '\\';
        else
            parent = head;
    }
    if (parent.isEmpty()) return std::nullopt;
    if (rules == PathRules::Windows && strip_trailing(parent, rules).compare(p, Qt::CaseInsensitive) == 0)
        return std::nullopt;
    if (rules == PathRules::Posix && strip_trailing(parent, rules) == p) return std::nullopt;
    return parent;
}

QString fmt_size(long long bytes) {
    if (bytes < 1024) return qs(num::int_text(bytes)) + " B";
    if (bytes < 1048576) return qs(num::fixed(double(bytes) / 1024, 0)) + " KB";
    return qs(num::shown(double(bytes) / 1024 / 1024, 1, false)) + " MB";
}

QString fmt_time(double seconds) {
    // Years 1 to 9999 only, as calendars write them.
    if (!std::isfinite(seconds) || std::fabs(seconds) > 253402300799.0) return {};
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::floor(seconds)) * 1000);
    if (!t.isValid() || t.date().year() < 1 || t.date().year() > 9999) return {};
    return t.toString("yyyy-MM-dd HH:mm");
}

QString unit_text(long long code) {
    QString name = qs(num::int_text(code));
    for (const UnitName& u : UNIT_NAMES)
        if (u.code == code) name = QString::fromUtf8(u.name.data(), qsizetype(u.name.size()));
    if (code != 0 && code != 4) name += " (przyjęto mm)";
    return name;
}

QString fmt_mm(double mm) { return qs(num::shown(mm, 1)); }

QString version_text(const QString& code) {
    const QString c = code.toUpper();
    if (c.startsWith("R1") || c.startsWith("R2") || c.startsWith("AC"))
        return qs(dxf_writer::version_label(c.toStdString()));
    return code;
}

double file_seconds(std::filesystem::file_time_type t) {
    const auto since = std::chrono::file_clock::to_sys(t).time_since_epoch();
    return std::chrono::duration<double>(since).count();
}

std::optional<double> modified_seconds(const QString& path) {
    std::error_code ec;
    const auto t = std::filesystem::last_write_time(path_utf8::fs_path(path.toStdString()), ec);
    if (ec) return std::nullopt;
    return file_seconds(t);
}

QString absolute_path(const QString& path) {
    QString p = path;
    if (p == "~" || p.startsWith("~/") || p.startsWith("~\\")) p = QDir::homePath() + p.mid(1);
    return QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(p).absoluteFilePath()));
}

QString normalised_path(const QString& path) { return qs(recent::path_key(absolute_path(path).toStdString())); }

QString last_component(const QString& path) {
    const QString p = strip_trailing(path, NATIVE_RULES);
    qsizetype at = p.size() - 1;
    while (at >= 0 && !separator(p[at], NATIVE_RULES)) --at;
    const QString name = p.mid(at + 1);
    return name.isEmpty() ? path : name;
}

QString folder_of(const QString& path) {
    return QDir::toNativeSeparators(QFileInfo(absolute_path(path)).absolutePath());
}

QString join_path(const QString& folder, const QString& name) {
    return QDir::toNativeSeparators(QDir::cleanPath(QDir(folder).filePath(name)));
}

bool is_folder(const QString& path) { return !path.isEmpty() && QFileInfo(path).isDir(); }

bool is_file(const QString& path) { return !path.isEmpty() && QFileInfo(path).isFile(); }

QString ext_of(const QString& name) { return qs(import_dispatch::ext_of(name.toStdString())); }

QString trim_typed(const QString& text) {
    QString t = text.trimmed();
    qsizetype a = 0, b = t.size();
    while (a < b && t[a] == '"') ++a;
    while (b > a && t[b - 1] == '"') --b;
    return t.mid(a, b - a);
}

}  // namespace vm::dialogs
