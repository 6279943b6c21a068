// The side panel's page "Właściwości" (key `props`): what is selected in the
// active drawing and its values to type over. Layer, colour and linetype of
// the whole selection; the typed fields of a single object (props_fields.h);
// the read-only facts of a single object; the tolerance of dimensions; the
// selection's box; and the measurement section with the mass
// (measure_section.h).
//
// Every change the user makes is exactly one step on the active drawing's
// undo stack: one ChangeStateCmd for one object, one macro for a change of
// several; the page never changes an entity itself. The page is rebuilt from
// nothing at every `refresh`; the window calls it one turn of the event loop
// after each selection or undo change, so it is never rebuilt while one of
// its own fields is being handled. Tolerance messages go to the status bar of
// the page's window for 6000 ms (nothing without a status bar); a value
// refused for lying beyond the drawing's range is said in the prompt line.
// Every typed field is a value field (widgets/value_field.h): a click or Tab
// into it selects its value, and after Enter it keeps the focus with its new
// value selected, also through the rebuild that follows the step, so the
// next value typed replaces it. A value left for another field (Tab, a
// click) is taken as Enter takes it, and the field the user went to keeps
// the focus through the rebuild.
//
// The code is split by concern: props_panel.cpp (the head: heading, field
// rows, box, measurements), props_attrs.cpp (layer, colour, linetype),
// props_facts.cpp (the facts table), props_tolerance.cpp (tolerance rows).
//
//   panels::PropertiesPanel page;             // no drawing yet
//   page.doc = &doc; page.undo = &stack;
//   page.refresh({3, 7});             // "Zaznaczono: 2" …
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/document.h"
#include "engine/command.h"

class QFormLayout;
class QLabel;
class QLineEdit;
class QScrollArea;
class QUndoStack;
class QVBoxLayout;

namespace vm::widgets {
class WheelFilter;
}

namespace vm::props {

class MeasureSection;
struct FieldRow;

// One read-only pair of the facts table; a pair without caption spans both
// columns.
struct Fact {
    enum class Look { Value, Hint, Warning };
    std::string caption;
    std::string value;
    Look look = Look::Value;
};
// The facts of one entity, by its kind (props_facts.cpp).
std::vector<Fact> facts_of(const Entity& e);

// The heading's counts per type: "Linia ×3 · Okrąg ×2", most frequent first,
// ties in order of first appearance.
std::string type_counts(const std::vector<const Entity*>& sel);

}  // namespace vm::props

namespace vm::panels {

// The entities of `ids` that are in the drawing, in the order of `ids`.
std::vector<EntityPtr> read_selection(Document& doc, const std::vector<int>& ids);

class PropertiesPanel : public QWidget {
public:
    explicit PropertiesPanel(Document* doc = nullptr, QUndoStack* undo = nullptr, QWidget* parent = nullptr);
    ~PropertiesPanel() override;

    // Set from outside: the active tab's drawing and undo stack, and whether
    // a typed dimension value drives the geometry.
    Document* doc = nullptr;
    QPointer<QUndoStack> undo;
    bool dim_drive = true;
    // Writes into the prompt line why a typed value is refused (beyond the
    // drawing's range); none drops such messages.
    std::function<void(const QString&)> prompt;
    // How a refresh reads the selected entities: `read_selection`, or what a
    // test hands in (the window's fault switch `props-memory` hands in one
    // that runs out of memory, as on a drawing of millions of objects).
    using SelectionReader = std::function<std::vector<EntityPtr>(Document&, const std::vector<int>&)>;
    SelectionReader reader = read_selection;

    // Rebuilds the page for these entity ids (order kept; ids no longer in
    // the drawing skipped). When memory runs out on the way (a selection of
    // millions of objects), the page is `show_count` of them instead.
    void refresh(const std::vector<int>& ids);
    // The page of a selection of `n` objects that the memory left does not
    // suffice to show: the count alone, and NO_MEMORY in the prompt line.
    // The selection and the drawing stay as they are.
    void show_count(long long n);

    // The selected entities of the last refresh.
    const std::vector<EntityPtr>& sel() const { return sel_; }

    static constexpr std::string_view HINT = "Wpisz wartość i Enter — zmiana od razu na rysunku (Ctrl+Z cofa).";
    static constexpr std::string_view NO_MEMORY =
        "Za mało pamięci, by pokazać właściwości zaznaczenia — zaznaczenie zostaje, rysunek jest nietknięty. "
        "Zaznacz mniej obiektów albo zamknij inne rysunki.";
    static constexpr int STATUS_MS = 6000;

    // The page's parts, for tests and the window driver.
    QLabel& heading() const { return *heading_; }
    QLabel& facts() const { return *facts_; }
    QLabel& hint() const { return *hint_; }
    QFormLayout& form() const { return *form_; }
    props::MeasureSection& measure() const { return *measure_; }
    // The control of the form row with this caption (without its colon); null
    // when the page has no such row.
    QWidget* row(const QString& caption) const;
    // The captions of the form rows, in order, without colons.
    QStringList row_captions() const;

    // A message in the status bar of the page's window for STATUS_MS.
    void status(const QString& text) const;

private:
    void rebuild(const std::vector<int>& ids);
    void clear_page();
    void add_row(const QString& caption, QWidget* control);
    void add_field_rows(const Entity& e);
    void commit_field(int id, const props::FieldRow& row, QLineEdit* edit);
    void add_attr_rows();              // props_attrs.cpp
    void show_facts(const Entity& e);  // props_facts.cpp
    void add_tolerance_rows();         // props_tolerance.cpp
    void build_measures(const Box& box);
    PushCommand pusher() const;
    // One step for a change of several entities: a macro of one state command
    // per entity whose state `change` alters; none when it alters none.
    template <class Change>
    void push_each(const std::string& macro, const std::string& text, Change change);

    std::vector<EntityPtr> sel_;
    widgets::WheelFilter* wheel_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QLabel* heading_ = nullptr;
    QWidget* form_box_ = nullptr;
    QFormLayout* form_ = nullptr;
    QLabel* facts_ = nullptr;
    QVBoxLayout* measure_area_ = nullptr;
    std::unique_ptr<props::MeasureSection> measure_;
    QLabel* hint_ = nullptr;
};

}  // namespace vm::panels
