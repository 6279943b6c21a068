// The DXF side of the safe saving and the autosave copies (core/services/backup.h):
// the drawing written as DXF through the one safe-save routine.
//
//   auto warnings = vm::backup::safe_export(doc, path, "R2010");  // Save
//   vm::backup::write_autosave(session, 1, doc, meta);            // timer
//
// Toolkit-free; GUI thread (the drawing belongs to it).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/services/backup.h"

namespace vm {
class Document;
}

namespace vm::backup {

// The warning of a save written straight to the target, in a folder that
// refuses new files (neither a temporary file nor a .bak copy could be made
// there).
inline constexpr std::string_view DIRECT_SAVE_WARNING =
    "folder nie pozwala tworzyć nowych plików, więc rysunek zapisano wprost do pliku, bez kopii .bak";

// Whether a save's warnings hold DIRECT_SAVE_WARNING: the prompt that
// reports the save says it too, since no .bak copy could be kept.
bool written_direct(const std::vector<std::string>& warnings);

// Writes the drawing as DXF of a release code ("R2010"; whole drawing
// unless contours_only) through a temporary file that then replaces path.
// When the folder refuses the temporary file for lack of permission, the
// complete DXF is made in memory first and written straight to path, and
// DIRECT_SAVE_WARNING joins the writer's warnings. Raises what the writer
// raises (DxfError for an unsupported version, before any file is touched)
// and SaveError; on any failure path is as it was and no temporary file is
// left. With `expect`, path must still be that file (or, for no stamp, no
// file) right before it is replaced: else SaveError kind Changed
// (SaveOptions::expect).
std::vector<std::string> safe_export(const Document& doc, const std::string& path, std::string_view version = "R2010",
                                     bool contours_only = false,
                                     const std::optional<ExpectedTarget>& expect = std::nullopt);

// One tab's autosave copy: the whole drawing as DXF AUTOSAVE_VERSION to
// base_path + ".dxf", then its description (write_description) with meta's
// keys and the drawing's settings that a DXF read as a file from elsewhere
// would not give back as they were: "dimscale" and "dimscale_auto". The
// DXF path. Failures reach the caller.
std::filesystem::path write_autosave(std::string_view session, int key, const Document& doc, const Entry& meta);

// Gives a drawing read from an autosave copy the settings its description
// recorded: the dimension scale and whether it is automatic, as the tab had
// them, whether or not the drawing has dimensions (the reader takes
// $DIMSCALE only from a drawing with dimensions and makes it a picked
// one). The dimension style and its precision come back with the DXF
// itself. A description without them (written before they were recorded,
// or damaged) or with values no drawing has leaves the drawing as read;
// whether they were taken.
bool restore_settings(const Entry& entry, Document& doc);

}  // namespace vm::backup
