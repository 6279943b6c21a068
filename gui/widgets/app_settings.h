// The program's settings store (organisation BRAND, application
// SETTINGS_APP), opened where a panel or bar reads or writes its own keys.
// Each use opens it anew: QSettings shares one cache per store within the
// process, so every opener sees the others' values at once.
//
//   widgets::open_settings()->setValue("selbar_ref", "LD");
#pragma once

#include <QSettings>
#include <QString>

#include <memory>

#include "core/services/app_config.h"

namespace vm::widgets {

inline std::unique_ptr<QSettings> open_settings() {
    const auto q = [](std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); };
    return std::make_unique<QSettings>(q(app_config::BRAND), q(app_config::SETTINGS_APP));
}

// A stored on/off setting: on when its text is "true" or "1" in any case.
inline bool setting_on(const QSettings& s, const QString& key, bool fallback) {
    if (!s.contains(key)) return fallback;
    const QString v = s.value(key).toString().trimmed().toLower();
    return v == "true" || v == "1";
}

}  // namespace vm::widgets
