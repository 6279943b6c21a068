// The side panel's page "Detale": the part positions recognised in the
// active drawing (number, name, quantity) and the buttons of the parts
// workflow. The page holds no logic of its own: every button and every
// click on the list only sends a signal; the main window does the work and
// hands the page the drawing's part groups again.
//
//   PartsPanel p;
//   p.set_groups(doc.part_groups, doc);   // "Pozycji: 3, sztuk razem: 7"
//   p.select_number(2);                   // quietly, no group_clicked
#pragma once

#include <QString>
#include <QWidget>

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

class QLabel;
class QPushButton;
class QTreeWidget;

namespace vm {
class Document;
namespace analysis {
struct PartGroup;
}
}  // namespace vm

namespace vm::panels {

// The info line of a drawing whose parts were never looked for.
inline constexpr std::string_view PARTS_INFO_START = "Kliknij „Wykryj detale”.";
inline constexpr std::string_view PARTS_NONE = "Nie znaleziono detali.";

class PartsPanel : public QWidget {
    Q_OBJECT
public:
    explicit PartsPanel(QWidget* parent = nullptr);

    // The list from the drawing's part groups, in the given order; the info
    // line counts positions and pieces.
    void set_groups(const std::vector<std::shared_ptr<analysis::PartGroup>>& groups, const Document& doc);
    // The position number of the current row.
    std::optional<int> current_number() const;
    // The first row of that number becomes current, without a signal; an
    // unlisted number changes nothing.
    void select_number(int number);

    // The info line under the list (the window also writes it directly).
    QString info() const;
    void set_info(const QString& text);

    QTreeWidget* list() const { return list_; }
    QLabel* info_label() const { return info_; }
    // The buttons in their order (detect, layout, dim_in_place,
    // from_selection, remove_group).
    const std::vector<QPushButton*>& buttons() const { return buttons_; }

signals:
    void detect();
    void layout();
    void dim_in_place();
    void from_selection();
    void remove_group();
    // A row was clicked: its position number.
    void group_clicked(int number);
    // A row was double-clicked: its position number.
    void rename(int number);

private:
    QTreeWidget* list_ = nullptr;
    QLabel* info_ = nullptr;
    std::vector<QPushButton*> buttons_;
};

}  // namespace vm::panels
