// The tool options bar: the strip between the document tabs and the drawing.
// It names the active tool (icon, bold title, a one-line hint) and offers
// that tool's options as buttons, fields and lists. The bar and the canvas
// never call each other: the owner hands the bar the active tool key, the
// forced direction of linear dimensions and the canvas's option-bar state
// (`set_tool`, `sync`), and turns each of the bar's ten signals into a call
// on the canvas. Almost every option sends the text a user could type in the
// command line while the tool runs ("K", "R5", "12").
//
// Each tool change rebuilds the option set from scratch (the sets are one
// table from tool key or key prefix to builder and synchroniser,
// option_sets.h); a new state for the same tool only synchronises, so a
// half-typed field survives. Synchronising never sends a signal. A bar
// narrower than its options in one row turns compact (compact.cpp): shorter
// labels, narrower lists, the rectangle's choice list in place of its
// toggles; its height always fits the rows its flow layout needs.
//
// Controls carry marks as dynamic properties: `key` (the state key an
// option field or list shows, how drivers address it: `@rect_r`), `cmode`
// ("wide": full look only, "narrow": compact only), `longtext`, `chid`
// (hidden by compact mode), `minw` (a list's own minimum width), `scale`
// (display scale of an option field), `arrkey` (an array field's key).
//
//   ToolOptionsBar bar;
//   bar.color_provider = [&] { return cur_color; };
//   connect(&bar, &ToolOptionsBar::command_text, canvas, ...);
//   bar.set_tool("draw:rect", std::nullopt, {{"rect_mode", "center"}});
#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/model/colors.h"

class QLineEdit;

namespace vm::widgets {
class FlowLayout;
class WheelFilter;
}  // namespace vm::widgets

namespace vm::optbar {

// The option-bar state as the canvas produces it: a key with a null or
// invalid value is "nothing" (an option field shows its placeholder); a
// missing key leaves its control alone unless its set says otherwise.
using OptState = QVariantMap;

// One row of the tool table: icon of the icon set, title, hint.
struct ToolInfo {
    std::string_view key;  // empty: no tool
    std::string_view icon;
    std::string_view title;
    std::string_view hint;
};
extern const std::array<ToolInfo, 58> TOOL_INFO;
// The row of a key, or null for a key the table lacks.
const ToolInfo* find_tool_info(const QString& key);

struct SetState;
class SetContext;

class ToolOptionsBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int START_HEIGHT = 36;
    // Lists shrink to this width in compact mode.
    static constexpr int COMPACT_COMBO = 118;
    // Below this width the bar keeps its full look and its height.
    static constexpr int COMPACT_MIN_BAR = 100;

    explicit ToolOptionsBar(QWidget* parent = nullptr);
    ~ToolOptionsBar() override;

    // Shows a tool: `key` is the canvas's tool name, "dim:" + kind, "draw:" +
    // kind, or empty for no tool; `dim_dir` the forced direction of linear
    // dimensions (nothing, 0, 90 or another angle). Rebuilds only when the
    // key or, for the array, its mode changed; otherwise only synchronises.
    void set_tool(const QString& key, std::optional<double> dim_dir = std::nullopt, const OptState& draw = {});
    // Shows a new state in the present controls without sending anything.
    void sync(std::optional<double> dim_dir = std::nullopt, const OptState& draw = {});
    // The current colour or linetype of new objects shown in the bar's list,
    // if it has one, without a signal.
    void set_color(const colors::Color& value);
    void set_linetype(const std::optional<std::string>& value);
    // A character typed on the drawing during the array goes into the first
    // array field: focused, its text replaced, `param_changed` sent for a
    // non-empty character. False when the bar shows no array field.
    bool focus_first(const QString& ch = {});

    // Installed by the owner; one left out suppresses its control.
    // (layer names in display order, current layer)
    std::function<std::pair<QStringList, QString>()> layers_provider;
    std::function<colors::Color()> color_provider;
    std::function<std::optional<std::string>()> linetype_provider;

    // What tests and drivers read.
    const QString& tool_key() const { return key_; }
    const std::optional<QString>& array_mode() const { return arr_mode_; }
    const OptState& last_state() const { return state_; }
    bool compact() const { return compact_; }
    // Width of the options in one row without the hint; measured in the full
    // look, unknown right after a rebuild.
    std::optional<int> full_width() const { return full_width_; }
    widgets::FlowLayout& flow() const { return *flow_; }
    // The option field that shows a state key, or null.
    QLineEdit* option_field(const QString& key) const;

signals:
    void vector_requested(double dx, double dy);
    void command_text(const QString& text);
    void dim_direction(std::optional<double> angle);
    void layer_changed(const QString& name);
    void color_changed(vm::colors::Color value);
    void linetype_changed(std::optional<std::string> value);
    void param_changed(const QString& key, const QString& text);
    void toggle_requested(const QString& key, bool on);
    void execute_requested();
    void cancel_requested();

protected:
    void resizeEvent(QResizeEvent* e) override;
    // Esc in an array field cancels the tool and goes no further.
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    friend class SetContext;

    // Takes every control out; they are hidden at once and deleted later.
    void clear();
    void show_controls();
    void sync_bindings();
    void sync_option_fields();

    // compact.cpp
    bool compact_wanted() const;
    void update_compact(bool force);
    void apply_look();
    void fit_height();

    widgets::FlowLayout* flow_ = nullptr;
    widgets::WheelFilter* wheel_ = nullptr;
    std::unique_ptr<SetContext> ctx_;
    std::unique_ptr<SetState> set_;
    bool built_ = false;  // false until the first set_tool: no key matches
    QString key_;
    std::optional<QString> arr_mode_;
    OptState state_;
    std::optional<double> dim_dir_;
    bool compact_ = false;
    std::optional<int> full_width_;
    int generation_ = 0;  // grows on every rebuild
    // Controls of earlier sets awaiting their deletion.
    std::vector<QPointer<QWidget>> dying_;
};

}  // namespace vm::optbar
