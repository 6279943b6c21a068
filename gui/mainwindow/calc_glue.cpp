// The calculator page in the main window: the mass takes the net area of
// the active tab's selection, a result goes into the command line at its
// cursor, and the history and the mass inputs outlive the window in the
// settings store (`calc_history` as a list, `calc_mass` as JSON text; a
// stored text that is no JSON object is left unread).
#include <QSettings>
#include <QStringList>
#include <QVariant>

#include <nlohmann/json.hpp>

#include <string>

#include "core/analysis/area_data.h"
#include "core/services/json_in.h"
#include "gui/canvas/canvas.h"
#include "gui/mainwindow/main_window.h"
#include "gui/panels/calc_panel.h"

namespace vm {

namespace {

using Json = nlohmann::ordered_json;

constexpr const char* HISTORY_SETTING = "calc_history";
constexpr const char* MASS_SETTING = "calc_mass";

// The stored mass inputs as the page takes them: texts stay texts, whole
// numbers whole numbers; other kinds become what the page refuses.
QVariantMap mass_map(const Json& j) {
    QVariantMap m;
    for (auto it = j.begin(); it != j.end(); ++it) {
        const QString key = QString::fromStdString(it.key());
        const Json& v = it.value();
        if (v.is_string())
            m.insert(key, QString::fromStdString(v.get<std::string>()));
        else if (v.is_number_integer())
            m.insert(key, QVariant::fromValue(v.get<long long>()));
        else if (v.is_number())
            m.insert(key, v.get<double>());
        else if (v.is_boolean())
            m.insert(key, v.get<bool>());
        else
            m.insert(key, QVariant());
    }
    return m;
}

Json mass_json(const QVariantMap& m) {
    Json j = Json::object();
    for (auto it = m.begin(); it != m.end(); ++it) {
        const std::string key = it.key().toStdString();
        const QVariant& v = it.value();
        switch (v.typeId()) {
            case QMetaType::Int:
            case QMetaType::LongLong:
            case QMetaType::UInt:
            case QMetaType::ULongLong: j[key] = v.toLongLong(); break;
            case QMetaType::Double: j[key] = v.toDouble(); break;
            case QMetaType::Bool: j[key] = v.toBool(); break;
            default: j[key] = v.toString().toStdString(); break;
        }
    }
    return j;
}

}  // namespace

panels::CalcPanel* MainWindow::setup_calc_page() {
    calc_ = new panels::CalcPanel;
    calc_->set_area_provider([this]() -> std::optional<panels::CalcPanel::Area> {
        const auto a = calc_area();
        if (!a) return std::nullopt;
        return panels::CalcPanel::Area{a->first, a->second};
    });
    connect(calc_, &panels::CalcPanel::to_command, this, [this](const QString& t) { calc_to_command(t); });
    calc_->set_history(settings_->value(HISTORY_SETTING).toStringList());
    connect(calc_, &panels::CalcPanel::history_changed, this,
            [this](const QStringList& lines) { settings_->setValue(HISTORY_SETTING, lines); });
    const QString mass = settings_->value(MASS_SETTING, "{}").toString();
    if (const auto j = json_in::parse(mass.toStdString()); j && j->is_object()) calc_->set_mass_settings(mass_map(*j));
    connect(calc_, &panels::CalcPanel::mass_changed, this, [this](const QVariantMap& m) { save_calc_mass(m); });
    return calc_;
}

std::optional<std::pair<double, QString>> MainWindow::calc_area() const {
    if (!tab_ || !tab_->canvas()) return std::nullopt;
    const canvas::Canvas& c = *tab_->canvas();
    const auto a = analysis::calc_area(c.doc, c.selected);
    if (!a) return std::nullopt;
    return std::pair{a->net, QString::fromStdString(a->note)};
}

void MainWindow::calc_to_command(const QString& text) { forward_text(text); }

void MainWindow::save_calc_mass(const QVariantMap& map) {
    settings_->setValue(MASS_SETTING, QString::fromStdString(mass_json(map).dump()));
}

}  // namespace vm
