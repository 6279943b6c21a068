/*
 * Fills a combo from the writer's version table with the release code as item data, so an entry is
 * found by code and not by label.
 */
#include "gui/widgets/dxf_versions.h"

#include <QComboBox>
#include <QSignalBlocker>

#include <algorithm>

#include "fileio/dxf_writer.h"

namespace vm::widgets {

std::vector<std::pair<std::string, QString>> dxf_version_items() {
    std::vector<std::pair<std::string, QString>> out;
    for (const dxf_writer::DxfVersion& v : dxf_writer::DXF_VERSIONS)
        out.emplace_back(std::string(v.code),
                         "DXF " + QString::fromUtf8(v.label.data(), static_cast<qsizetype>(v.label.size())));
    return out;
}

void fill_dxf_versions(QComboBox* box, std::string_view chosen) {
    // Clearing and refilling change the current index, which must not look like a choice by the
    // user.
    const QSignalBlocker quiet(box);
    box->clear();
    for (const auto& [code, text] : dxf_version_items()) box->addItem(text, QString::fromStdString(code));
    const std::string_view code = dxf_writer::is_dxf_version(chosen) ? chosen : dxf_writer::DEFAULT_DXF_VERSION;
    // A code that is not found gives -1, which becomes the first entry.
    box->setCurrentIndex(std::max(0, box->findData(QString::fromUtf8(code.data(), qsizetype(code.size())))));
}

}  // namespace vm::widgets
