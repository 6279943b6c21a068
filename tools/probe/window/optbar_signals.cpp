// The tool options bar's ten signals, recorded as ["optbar", signal, args...]:
// a nothing (automatic direction, by-layer colour or linetype) as null.
#include "gui/bars/optbar/tool_options_bar.h"
#include "tools/probe/window/session.h"

namespace vm::probe::window {

namespace {

std::string u8(const QString& s) { return s.toStdString(); }

template <class T>
Json or_null(const std::optional<T>& v) {
    return v ? Json(*v) : Json(nullptr);
}

using Bar = optbar::ToolOptionsBar;

VM_WINDOW_SIGNALS(Signals{
    "optbar", [](MainWindow& w, QObject* context, const Emit& send) {
        Bar* bar = &w.optbar();
        QObject::connect(bar, &Bar::vector_requested, context, [send](double dx, double dy) {
            send(Json::array({"vector_requested", dx, dy}));
        });
        QObject::connect(bar, &Bar::command_text, context, [send](const QString& t) {
            send(Json::array({"command_text", u8(t)}));
        });
        QObject::connect(bar, &Bar::dim_direction, context, [send](std::optional<double> a) {
            send(Json::array({"dim_direction", or_null(a)}));
        });
        QObject::connect(bar, &Bar::layer_changed, context, [send](const QString& n) {
            send(Json::array({"layer_changed", u8(n)}));
        });
        QObject::connect(bar, &Bar::color_changed, context, [send](colors::Color c) {
            send(Json::array({"color_changed", or_null(c)}));
        });
        QObject::connect(bar, &Bar::linetype_changed, context, [send](std::optional<std::string> lt) {
            send(Json::array({"linetype_changed", or_null(lt)}));
        });
        QObject::connect(bar, &Bar::param_changed, context, [send](const QString& k, const QString& t) {
            send(Json::array({"param_changed", u8(k), u8(t)}));
        });
        QObject::connect(bar, &Bar::toggle_requested, context, [send](const QString& k, bool on) {
            send(Json::array({"toggle_requested", u8(k), on}));
        });
        QObject::connect(bar, &Bar::execute_requested, context, [send] { send(Json::array({"execute_requested"})); });
        QObject::connect(bar, &Bar::cancel_requested, context, [send] { send(Json::array({"cancel_requested"})); });
    }});

}  // namespace

}  // namespace vm::probe::window
