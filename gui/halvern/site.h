// The maker's web service as the shared modules reach it: the site, its
// name in messages, the feedback endpoint, the support address and the
// hosts a download link may point to. Settings with the maker's values;
// the drivers and tests point them at a local server (GUI thread only).
#pragma once

#include <QString>
#include <QStringList>

namespace vm::halvern {

struct Site {
    QString base;          // "https://www.halvern.pl": the version file and the product page below it
    QString name;          // the site as the connection message names it
    QString feedback_url;  // base + "/api/feedback.php"
    QString support;       // the support e-mail address
    QStringList hosts;     // the site's host with and without "www."
};

Site default_site();
const Site& site();
void set_site(Site s);

// JSON from the service: UTF-8 with a leading byte-order mark skipped.
QByteArray without_bom(const QByteArray& body);

// The first n characters (code points, not UTF-16 units) of a text.
QString first_chars(const QString& s, int n);

}  // namespace vm::halvern
