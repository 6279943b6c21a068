#include "tools/probe/ui/settings.h"

#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include "core/services/app_config.h"
#include "gui/widgets/qtext.h"

namespace vm::probe::ui {

namespace {
}  // namespace

std::unique_ptr<QSettings> program_settings() {
    return std::make_unique<QSettings>(qstr(app_config::BRAND), qstr(app_config::SETTINGS_APP));
}

Json variant_json(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return nullptr;
    switch (v.typeId()) {
        case QMetaType::Bool: return v.toBool();
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong: return v.toLongLong();
        case QMetaType::Double:
        case QMetaType::Float: return v.toDouble();
        case QMetaType::QStringList: {
            Json a = Json::array();
            for (const QString& s : v.toStringList()) a.push_back(s.toStdString());
            return a;
        }
        case QMetaType::QVariantList: {
            Json a = Json::array();
            for (const QVariant& x : v.toList()) a.push_back(variant_json(x));
            return a;
        }
        case QMetaType::QVariantMap: {
            Json o = Json::object();
            const QVariantMap m = v.toMap();
            for (auto it = m.begin(); it != m.end(); ++it) o[it.key().toStdString()] = variant_json(it.value());
            return o;
        }
        default: return v.toString().toStdString();
    }
}

QVariant json_variant(const Json& j) {
    if (j.is_boolean()) return j.get<bool>();
    if (j.is_number_integer()) return QVariant::fromValue(j.get<long long>());
    if (j.is_number()) return j.get<double>();
    if (j.is_string()) return QString::fromStdString(j.get<std::string>());
    if (j.is_array()) {
        bool texts = true;
        for (const Json& x : j) texts = texts && x.is_string();
        if (texts) {
            QStringList l;
            for (const Json& x : j) l << QString::fromStdString(x.get<std::string>());
            return l;
        }
        QVariantList l;
        for (const Json& x : j) l << json_variant(x);
        return l;
    }
    if (j.is_object()) {
        QVariantMap m;
        for (auto it = j.begin(); it != j.end(); ++it) m[QString::fromStdString(it.key())] = json_variant(it.value());
        return m;
    }
    return {};
}

}  // namespace vm::probe::ui
