// The section "Pomiary" of the properties page: what the measurement
// analysis finds for the selection (one object's own measures; for several
// the cut length, contours, parts and holes, net area, contour lengths,
// pierces, centres and warnings), the mass of the net area from a chosen
// material and sheet thickness (both kept in the settings: `props_material`,
// `props_thickness`), and copying: a click on a value copies it, "Kopiuj
// pomiary" copies the whole section as plain text.
//
// The rows are computed without widgets (`measure`), so they are tested and
// measured alone; `MeasureSection` lays them into the page's measurement
// area at every refresh and clears it before.
//
// Example: a 100 × 100 square of lines with a Ø10 hole in its middle gives
// "Pole netto" "9 921,46 mm² (0,0099 m²)" (copied as "9921,46") and, for
// "Stal czarna (7,85 g/cm³)" and 2 mm, "Masa" "0,156 kg".
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/document.h"

class QVBoxLayout;

namespace vm::widgets {
class WheelFilter;
}

namespace vm::props {

// The clipboard form of a shown value: a number with an optional unit ("mm²",
// "mm", "m²", "kg", "°", with or without a blank before it) loses the unit
// and its no-break spaces ("12 345,67 mm²" -> "12345,67"); any other text
// comes back with its no-break spaces made blanks.
std::string copy_value(std::string_view text);

struct MeasureRow {
    std::string caption;
    std::string value;
    std::optional<std::string> copy;  // else copy_value(value)
};

struct Measures {
    std::vector<MeasureRow> rows;
    double net_area = 0.0;  // mm²; 0 when none
    std::vector<std::string> warnings;
};

// The section's figures for the selected entities (in selection order).
Measures measure(const Document& doc, const std::vector<const Entity*>& sel);

// The mass label's text: "0,156 kg".
std::string mass_text(double kg);

// A value that copies itself on a left click and says so in a tool tip.
class CopyLabel : public QLabel {
public:
    CopyLabel(const QString& text, const QString& copy, QWidget* parent = nullptr);
    QString copy_text() const { return copy_; }
    void set_copy(const QString& text, const QString& copy);

    static constexpr std::string_view TIP = "Klik — kopiuj do schowka";

protected:
    void mousePressEvent(QMouseEvent* e) override;

private:
    QString copy_;
};

class MeasureSection {
public:
    // `area` is the page's measurement column; combos get `wheel`.
    MeasureSection(QVBoxLayout* area, widgets::WheelFilter* wheel);

    // Fills the area for the selection; `heading` is the page's heading
    // (rich text), `box` the selection's box. Errors of the analysis reach
    // the caller (all but those of the warnings, which only drop them).
    void build(const Document& doc, const std::vector<const Entity*>& sel, const Box& box, const QString& heading);
    // Deletes every widget of the area and forgets the section's state.
    void clear();

    double net_area() const { return net_area_; }
    // The mass rows' widgets; null when the section has none.
    QComboBox* material() const { return material_; }
    QLineEdit* thickness() const { return thickness_; }
    CopyLabel* mass_label() const { return mass_; }
    QPushButton* copy_button() const { return copy_button_; }
    // The value label of a row by its caption (without colon); null if none.
    CopyLabel* value_label(const QString& caption) const;
    // What "Kopiuj pomiary" puts on the clipboard.
    QString copy_text() const;
    // Copies the section and says so at the mouse.
    void copy_all();

    static constexpr double DEFAULT_THICKNESS = 2.0;
    // The stored thickness; unreadable or ≤ 0 gives DEFAULT_THICKNESS.
    static double stored_thickness();

private:
    void add_mass_rows();
    void update_mass();

    QVBoxLayout* area_;
    widgets::WheelFilter* wheel_;
    double net_area_ = 0.0;
    double mass_kg_ = 0.0;
    QPointer<CopyLabel> mass_;
    QPointer<QComboBox> material_;
    QPointer<QLineEdit> thickness_;
    QPointer<QPushButton> copy_button_;
    QStringList copy_lines_;
    std::vector<std::pair<QString, QPointer<CopyLabel>>> values_;
};

}  // namespace vm::props
