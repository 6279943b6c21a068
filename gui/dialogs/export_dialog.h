// "Eksport zaznaczenia do DXF": the selected entities of a drawing (one
// recognised part or any selection) written to a DXF file of their own for
// the cutting machine's software. It proposes a name from the part's name or
// the selection's size, and offers the folder, the DXF version and three
// options for cutting (to 0,0, only the cut geometry, one layer).
//
//   dialogs::ExportSelectionDialog d(doc, ids, part_name, this);
//   if (d.exec() == QDialog::Accepted)
//       prompt("Zapisano " + n(*d.saved_count()) + " obiektów: " + *d.saved_path());  // + d.warnings()
//
// The file is written through the one safe save (a temporary file beside the
// target, renamed over it: a failure leaves an older file whole), without a
// .bak copy. Accepted only after the file was written; settings are stored
// only then.
#pragma once

#include <QDialog>
#include <QString>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vm {
class Document;
}

namespace vm::dialogs {

class ExportSelectionDialog : public QDialog {
    Q_OBJECT
public:
    ExportSelectionDialog(const Document& doc, std::vector<int> ids,
                          const std::optional<std::string>& part_name = std::nullopt, QWidget* parent = nullptr);
    ~ExportSelectionDialog() override;

    // The target: the folder field joined with the name field (both trimmed),
    // a final ".dxf" in any case dropped, then ".dxf".
    QString path() const;
    // The code of the chosen DXF version.
    std::string version() const;

    // "Zapisz DXF": the checks, the question before replacing a file, the
    // export; accepted only when the file was written.
    void accept() override;

    // Results, nothing until a write succeeded.
    const std::optional<QString>& saved_path() const { return saved_path_; }
    const std::optional<std::size_t>& saved_count() const { return saved_count_; }
    // What the file could not hold (the writer's warnings).
    const std::vector<std::string>& warnings() const { return warnings_; }

private:
    void build();
    void update_info();
    void choose_folder();

    const Document& doc_;
    std::vector<int> ids_;
    std::optional<std::string> part_name_;
    bool name_edited_ = false;

    QLineEdit* name_ = nullptr;
    QLineEdit* folder_ = nullptr;
    QPushButton* browse_ = nullptr;
    QComboBox* version_box_ = nullptr;
    QCheckBox* origin_ = nullptr;
    QCheckBox* clean_ = nullptr;
    QCheckBox* single_ = nullptr;
    QLabel* info_ = nullptr;

    std::optional<QString> saved_path_;
    std::optional<std::size_t> saved_count_;
    std::vector<std::string> warnings_;
};

}  // namespace vm::dialogs
