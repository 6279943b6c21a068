// The underlay dialog: position, size (in millimetres or as the scan's
// resolution), rotation, opacity and visibility of the images under a
// drawing, and which of them to remove. It edits copies; the caller reads
// `result_states()` after OK and pushes one change of the underlay list.
//
//   UnderlayDialog d(doc.underlays, this);
//   if (d.exec() == QDialog::Accepted) push(UnderlaysCmd(doc, before, d.result_states()));
#pragma once

#include <QDialog>
#include <QString>

#include <set>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/model/underlay.h"

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QListWidget;
class QSlider;

namespace vm::dialogs {

class UnderlayDialog : public QDialog {
public:
    static constexpr std::string_view DEFAULT_TITLE = "Obraz podkładowy";

    explicit UnderlayDialog(const std::vector<Underlay>& underlays, QWidget* parent = nullptr,
                            const QString& title = QString::fromUtf8(DEFAULT_TITLE.data(), DEFAULT_TITLE.size()),
                            int index = 0);

    // The states of the copies not marked for removal, in their order.
    std::vector<nlohmann::ordered_json> result_states() const;
    // The copy being edited (null when there is none).
    const Underlay* cur() const;
    int current_index() const { return index_; }

    // The resolution a copy shows: px_w × 25.4 / width.
    static double dpi_of(const Underlay& u);

private:
    void show_copy(int index);
    void refresh_size(bool width, bool height, bool dpi);
    Underlay* current();

    std::vector<Underlay> copies_;
    std::set<int> removed_;
    int index_ = 0;
    bool loading_ = false;

    QListWidget* list_ = nullptr;
    QLabel* file_ = nullptr;
    QDoubleSpinBox* x_ = nullptr;
    QDoubleSpinBox* y_ = nullptr;
    QDoubleSpinBox* width_ = nullptr;
    QDoubleSpinBox* height_ = nullptr;
    QDoubleSpinBox* dpi_ = nullptr;
    QDoubleSpinBox* rotation_ = nullptr;
    QSlider* opacity_ = nullptr;
    QLabel* percent_ = nullptr;
    QCheckBox* visible_ = nullptr;
    QCheckBox* remove_ = nullptr;
};

}  // namespace vm::dialogs
