/*
 * Passes a link to the stored replacement function when one is set, and to Qt's desktop services
 * while that function is empty.
 */
#include "gui/widgets/desktop.h"

#include <QDesktopServices>

namespace vm::desktop {

namespace {
std::function<bool(const QUrl&)>& handler() {
    static std::function<bool(const QUrl&)> h;
    return h;
}
}  // namespace

bool open_url(const QUrl& url) {
    if (handler()) return handler()(url);
    return QDesktopServices::openUrl(url);
}

namespace testing {
void set_handler(std::function<bool(const QUrl&)> h) { handler() = std::move(h); }
}  // namespace testing

}  // namespace vm::desktop
