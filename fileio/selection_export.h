// A selection written to a DXF file of its own (one part for the cutting
// machine, or a part for the user's library), and a short file name
// suggested for it. Toolkit-free; the source drawing is never changed.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/entities.h"
#include "fileio/dxf_writer.h"

namespace vm {
class Document;
}

namespace vm::selection_export {

// The error of an export without anything to write.
inline constexpr std::string_view NOTHING_TO_SAVE =
    "Brak obiektów do zapisania (zaznaczenie zawiera tylko wymiary/teksty?)";

// The name when nothing better can be said.
inline constexpr std::string_view DEFAULT_NAME = "Detal";

// The drawing's entities of the ids, in the caller's order; ids that the
// drawing no longer has are left out; with clean, only cutting geometry
// (dxf_writer::is_cut_geometry).
std::vector<ConstEntityPtr> selection_entities(const Document& doc, const std::vector<int>& ids, bool clean = true);

struct Exported {
    std::size_t count = 0;              // entities written
    std::vector<std::string> warnings;  // what the file could not hold (dxf_writer::export_dxf)
};

// Writes copies of the selection to a new DXF file at path: moved so that
// the lower-left corner of the cutting geometry's box (of the whole
// selection when it has none) lies at the origin (to_origin), only cutting
// geometry (clean), all on layer "0" with colour and linetype by layer
// (single_layer) or on their own layers otherwise; dimensions lose their
// bindings. Fails with NOTHING_TO_SAVE (a UserError) when the selection
// holds nothing to write; errors of the writer reach the caller.
Exported export_selection(const Document& doc, const std::vector<int>& ids, const std::string& path,
                          bool to_origin = true, bool clean = true, bool single_layer = true,
                          std::string_view version = dxf_writer::DEFAULT_DXF_VERSION);

// A file name without extension: the part name when given, else "Detal"
// and the selection's width and height ("Detal_170x110", one decimal with
// a comma: "Detal_12,2x5"); characters that file names refuse become "_",
// blanks become "_", "×" becomes "x" and "Ø" "fi", brackets are dropped.
std::string suggest_name(const Document& doc, const std::vector<int>& ids,
                         const std::optional<std::string>& part_name = std::nullopt, bool clean = true);

}  // namespace vm::selection_export
