// The calculator page in the window driver: the place `calc` and its
// signals (a result for the command line, the history after each entry, the
// mass settings after each computed mass).
#include <QVariantMap>

#include "gui/panels/calc_panel.h"
#include "tools/probe/ui/targets.h"
#include "tools/probe/window/session.h"

namespace vm::probe::window {

namespace {

using panels::CalcPanel;

VM_UI_PLACE(ui::Place{"calc", ui::WINDOW, [](ui::Session& s) -> QWidget* { return &window_of(s).calc_panel(); }});

// The mass settings as stored: texts stay texts, whole numbers numbers.
Json settings_json(const QVariantMap& m) {
    Json j = Json::object();
    for (auto it = m.begin(); it != m.end(); ++it) {
        if (it.value().typeId() == QMetaType::QString)
            j[it.key().toStdString()] = it.value().toString().toStdString();
        else
            j[it.key().toStdString()] = it.value().toLongLong();
    }
    return j;
}

VM_WINDOW_SIGNALS(Signals{"calc", [](MainWindow& w, QObject* context, const Emit& send) {
                              CalcPanel* c = &w.calc_panel();
                              QObject::connect(c, &CalcPanel::to_command, context, [send](const QString& t) {
                                  send(Json::array({"to_command", t.toStdString()}));
                              });
                              QObject::connect(c, &CalcPanel::history_changed, context, [send](const QStringList& l) {
                                  Json lines = Json::array();
                                  for (const QString& s : l) lines.push_back(s.toStdString());
                                  send(Json::array({"history_changed", lines}));
                              });
                              QObject::connect(c, &CalcPanel::mass_changed, context, [send](const QVariantMap& m) {
                                  send(Json::array({"mass_changed", settings_json(m)}));
                              });
                          }});

}  // namespace

}  // namespace vm::probe::window
