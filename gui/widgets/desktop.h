// The desktop's default handlers (folders, PDF files, web pages, mail
// links), reached through one replaceable function so that tests and the
// drivers see what the program hands over instead of starting a browser.
//
//   desktop::open_url(QUrl::fromLocalFile(folder));
//   desktop::open_url(QUrl("https://example.org/vellomar"));
#pragma once

#include <QUrl>

#include <functional>

namespace vm::desktop {

// Hands the link to the desktop; false when no handler took it.
bool open_url(const QUrl& url);

namespace testing {
// Replaces the desktop (an empty function restores it). GUI thread only.
void set_handler(std::function<bool(const QUrl&)> handler);
}  // namespace testing

}  // namespace vm::desktop
