// The DXF versions offered for saving, as the save-as and the export
// dialogs list them: "DXF R12", "DXF 2000" … "DXF 2018", each entry carrying
// its release code.
//
//   widgets::fill_dxf_versions(box, stored);   // stored, or R2010 when it is no offered code
//   const std::string code = box->currentData().toString().toStdString();
#pragma once

#include <QString>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

class QComboBox;

namespace vm::widgets {

// Code and "DXF " with its label, in the order of the writer's table.
std::vector<std::pair<std::string, QString>> dxf_version_items();
// The items into the box, `chosen` selected when it is an offered code, else R2010.
void fill_dxf_versions(QComboBox* box, std::string_view chosen);

}  // namespace vm::widgets
