// The option sets of the tool options bar, one table from tool key (or key
// prefix, such as "draw:") to the set's builder and synchroniser, so the
// bar never grows a switch over tools; and the shared builders and
// bindings the sets are made of (`SetContext`).
//
// A set's builder adds its controls through the context, which also binds
// the plain ones to their state keys (toggles, exclusive groups, spin boxes,
// option fields): `sync` brings every bound control to the state by itself,
// and a set's own synchroniser does only what no binding can (texts built
// from several keys, the hatch list, the value tools' last text).
//
//   void build_break(SetContext& c) {
//       auto* b = c.option_button("W punkcie", "… [P]", "P", true);
//       c.bind_toggle(b, "brk_point");
//       c.spacing(12);
//   }
#pragma once

#include <QHash>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <map>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "gui/bars/optbar/tool_options_bar.h"

class QAbstractButton;
class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace vm::optbar {

struct OptionSet {
    std::string_view key;  // a whole key, or a prefix ending in ':'
    bool prefix;
    void (*build)(SetContext&);
    void (*sync)(SetContext&);  // may be null: the bindings suffice
    std::string_view hint;      // non-empty: replaces the tool table's hint
};
// The set of a key: an exact row first, else the longest prefix; null for a
// key that shows its header and hint only.
const OptionSet* find_set(const QString& key);

// What the current set bound and kept; dropped on every rebuild.
struct SetState {
    struct Toggle {
        QPointer<QAbstractButton> button;
        QString key;
        std::optional<bool> missing;  // the value of a missing key; none: left alone
        bool invert;
    };
    struct Choice {
        std::vector<std::pair<QPointer<QAbstractButton>, QVariant>> buttons;
        QString key;
        QVariant fallback;  // shown for a missing key or a value no button has
        bool only_present;  // a missing key leaves the group alone
    };
    struct Spin {
        QPointer<QSpinBox> spin;
        QString key;
    };
    const OptionSet* set = nullptr;
    std::vector<Toggle> toggles;
    std::vector<Choice> choices;
    std::vector<Spin> spins;
    std::map<QString, QPointer<QLineEdit>> fields;  // option fields by state key
    QHash<QString, QPointer<QWidget>> refs;         // controls a synchroniser finds by name
    QString last_sent;                              // the value tools' last text sent
};

inline QString qs(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// Reading the state's values as the canvas produces them.
bool has(const OptState& s, const QString& key);
// A key present with a null or invalid value.
bool is_nothing(const OptState& s, const QString& key);
bool flag(const OptState& s, const QString& key, bool missing = false);
QString text_of(const OptState& s, const QString& key);

class SetContext {
public:
    explicit SetContext(ToolOptionsBar& bar) : bar_(bar) {}

    ToolOptionsBar& bar() const { return bar_; }
    const QString& key() const { return bar_.key_; }
    const OptState& state() const { return bar_.state_; }
    std::optional<double> dim_dir() const { return bar_.dim_dir_; }
    SetState& set() const { return *bar_.set_; }

    // Whether the set a control belongs to still stands: a field that loses
    // the focus while the bar rebuilds sends nothing.
    struct Live {
        QPointer<ToolOptionsBar> bar;
        int generation;
        bool operator()() const { return bar && bar->generation_ == generation; }
    };
    Live live() const { return {&bar_, bar_.generation_}; }

    // Layout.
    void add(QWidget* w, int stretch = 0);
    void spacing(int n);
    QLabel* label(const QString& text);
    // A push button that never takes the focus; a click sends `cmd` when
    // given. Toggles show what the canvas reports; a click flips at once.
    QPushButton* option_button(const QString& text, const QString& tip, const QString& cmd = {}, bool toggle = false);
    // A plain push button (it can take the focus).
    QPushButton* push_button(const QString& text, const QString& tip = {});
    // An exclusive group of the buttons, owned by the first.
    QButtonGroup* exclusive(const std::vector<QAbstractButton*>& buttons);
    QLineEdit* field(int width, const QString& tip = {}, const QString& placeholder = {});
    // A label (none when empty) and a field of fixed width.
    QLineEdit* labelled_field(const QString& label, int width, const QString& tip = {},
                              const QString& placeholder = {});
    // Enter sends the trimmed text with `prefix` before it, when not empty.
    void send_on_enter(QLineEdit* f, const QString& prefix = {});
    // Registers a field under a state key: `sync` shows the key's value
    // times `scale` (the option-field rule).
    void option_field(QLineEdit* f, const QString& key, double scale = 1.0);
    // A labelled option field whose Enter sends prefix + text.
    QLineEdit* value_option_field(const QString& key, const QString& label, int width, const QString& tip,
                                  const QString& prefix, double scale = 1.0);
    QSpinBox* spin(const QString& key, int lo, int hi, int width, const QString& prefix_cmd);
    // The layer (with `layer`), colour and linetype lists of new objects, as
    // far as their providers are installed.
    void attributes(bool layer);
    // The mouse wheel over the list is swallowed.
    void swallow_wheel(QWidget* w);

    // Bindings synchronised by the bar.
    void bind_toggle(QAbstractButton* b, const QString& key, std::optional<bool> missing = false, bool invert = false);
    void bind_choice(std::vector<std::pair<QAbstractButton*, QVariant>> buttons, const QString& key,
                     const QVariant& fallback, bool only_present = false);
    void keep(const QString& name, QWidget* w) { set().refs[name] = w; }
    template <class T>
    T* find(const QString& name) const {
        return qobject_cast<T*>(set().refs.value(name).data());
    }

    // Sending, guarded by the set still standing.
    void send(const QString& text);

private:
    ToolOptionsBar& bar_;
};

// Builders and synchronisers (sets_edit.cpp, sets_draw.cpp, sets_array.cpp).
void build_vector(SetContext& c);
void build_insert(SetContext& c);
void build_paste(SetContext& c);
void build_turn(SetContext& c);
void build_mirror(SetContext& c);
void build_value(SetContext& c);
void sync_value(SetContext& c);
void build_tangent(SetContext& c);
void build_hatch(SetContext& c);
void sync_hatch(SetContext& c);
void build_break(SetContext& c);
void build_dim_linear(SetContext& c);
void sync_dim_linear(SetContext& c);
void build_dim_offset(SetContext& c);
void build_draw(SetContext& c);
void sync_draw(SetContext& c);
void build_array(SetContext& c);
void sync_array(SetContext& c);
// The array's first field (the target of focus_first), or null.
QLineEdit* first_array_field(SetContext& c);

}  // namespace vm::optbar
