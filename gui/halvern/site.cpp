/*
 * Keeps one process-wide record of the maker's service, built from the configured host on first
 * use and handed out by reference, so that a replacement takes effect for every later reader. Two
 * text helpers prepare the service's replies.
 */
#include "gui/halvern/site.h"

#include "core/services/app_config.h"

namespace vm::halvern {

namespace {

Site& current() {
    static Site s = default_site();
    return s;
}

}  // namespace

Site default_site() {
    const QString host = QString::fromUtf8(app_config::MAKER_WEB.data(), app_config::MAKER_WEB.size());
    QString bare = host;
    if (bare.startsWith("www.")) bare = bare.mid(4);
    Site s;
    s.base = "https://" + host;
    s.name = host;
    s.feedback_url = s.base + "/api/feedback.php";
    s.support = "pomoc@" + bare;
    s.hosts = {bare, "www." + bare};
    return s;
}

const Site& site() { return current(); }

void set_site(Site s) { current() = std::move(s); }

QByteArray without_bom(const QByteArray& body) { return body.startsWith("\xEF\xBB\xBF") ? body.mid(3) : body; }

QString first_chars(const QString& s, int n) {
    const std::u32string u = s.toStdU32String();
    // Counting in UTF-32 keeps a surrogate pair whole at the cut.
    return u.size() <= static_cast<std::size_t>(n) ? s : QString::fromStdU32String(u.substr(0, n));
}

}  // namespace vm::halvern
