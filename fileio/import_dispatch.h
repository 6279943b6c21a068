// One entry for opening drawing files: the reader is chosen by the file's
// extension, and the extension lists the rest of the program asks (open
// dialog, drag and drop, underlays, thumbnails) live here too.
//
//   auto r = vm::import_dispatch::import_any("plan.PLT");   // the HPGL reader
//   prompt(r.summary());
//
// SVG, HPGL, LCC, PDF and G-code extensions go to their readers, .dwg fails
// at once with DWG_MESSAGE (nothing is opened), and everything else — .dxf,
// any other extension, none — goes to the DXF reader. Raster images are
// never read here: the caller opens them as underlays first. Each reader's
// errors reach the caller unchanged.
//
// Toolkit-free, no state: runs on the GUI thread and the thumbnail workers.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "core/model/document.h"
#include "fileio/dxf_reader.h"
#include "fileio/import_report.h"
#include "fileio/readers/simple_report.h"

namespace vm::import_dispatch {

// Lower case, with the dot, in this order.
inline constexpr std::array<std::string_view, 1> DXF_EXT{".dxf"};
inline constexpr std::array<std::string_view, 1> SVG_EXT{".svg"};
inline constexpr std::array<std::string_view, 4> HPGL_EXT{".plt", ".hpgl", ".hpg", ".hgl"};
inline constexpr std::array<std::string_view, 1> LCC_EXT{".lcc"};
inline constexpr std::array<std::string_view, 6> GCODE_EXT{".nc", ".gcode", ".tap", ".cnc", ".ngc", ".iso"};
inline constexpr std::array<std::string_view, 2> PDF_EXT{".pdf", ".ai"};
inline constexpr std::array<std::string_view, 1> DWG_EXT{".dwg"};
inline constexpr std::array<std::string_view, 8> IMAGE_EXT{".png", ".jpg", ".jpeg", ".bmp",
                                                           ".tif", ".tiff", ".gif", ".webp"};
// DXF, SVG, HPGL, LCC, G-code and PDF joined in this order.
inline constexpr std::array<std::string_view, 15> VECTOR_EXT{".dxf", ".svg", ".plt", ".hpgl", ".hpg",
                                                             ".hgl", ".lcc", ".nc",  ".gcode", ".tap",
                                                             ".cnc", ".ngc", ".iso", ".pdf",  ".ai"};
// VECTOR_EXT, then IMAGE_EXT: what the open dialog accepts and the file
// browser makes thumbnails of. DWG is in neither.
inline constexpr std::array<std::string_view, 23> OPEN_EXT{
    ".dxf", ".svg", ".plt", ".hpgl", ".hpg", ".hgl", ".lcc", ".nc",  ".gcode", ".tap", ".cnc", ".ngc",
    ".iso", ".pdf", ".ai",  ".png",  ".jpg", ".jpeg", ".bmp", ".tif", ".tiff",  ".gif", ".webp"};

// The format name the file browser shows as the version of a file.
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 15> FORMAT_NAMES{{
    {".dxf", "DXF"},     {".svg", "SVG"},     {".plt", "HPGL"},    {".hpgl", "HPGL"},   {".hpg", "HPGL"},
    {".hgl", "HPGL"},    {".lcc", "NC"},      {".pdf", "PDF"},     {".ai", "PDF"},      {".nc", "G-code"},
    {".gcode", "G-code"}, {".tap", "G-code"}, {".cnc", "G-code"}, {".ngc", "G-code"}, {".iso", "G-code"},
}};

inline constexpr std::string_view DWG_MESSAGE =
    "DWG nie jest obsługiwany – zapisz jako DXF.\n\n"
    "W programie, w którym zrobiono rysunek, użyj „Zapisz jako” → DXF i otwórz plik DXF.";

// Memory ran out while a file was read (any reader): the file is not opened.
inline constexpr std::string_view NO_MEMORY = "Za mało pamięci, by wczytać ten plik.";

// The SVG reader needs the toolkit's XML reader: the program installs it
// (install_reader) at start. Without it SVG files fail with SVG_MISSING,
// which says what is missing and how to get it back.
inline constexpr std::string_view SVG_MISSING =
    "Wczytywanie plików SVG wymaga biblioteki Qt (moduł Qt Core z czytnikiem XML), której ta kopia programu "
    "nie załadowała. Zainstaluj program ponownie z pełnym pakietem.";

// The last extension of the path's last component, with its dot, in lower
// case; empty for a name without a dot or whose only dot leads it.
std::string ext_of(std::string_view path);
bool is_image(std::string_view path);
bool is_openable(std::string_view path);
bool is_dwg(std::string_view path);
// FORMAT_NAMES' name for the path's extension, if any.
std::optional<std::string_view> format_name(std::string_view path);

// The DXF reader's report for DXF files, the common one for the others;
// callers use only the summary line.
using Report = std::variant<import_report::ImportReport, readers::SimpleReport>;

struct Imported {
    std::unique_ptr<Document> doc;
    Report report;
    std::string summary() const;
};

// The seam for readers that use the toolkit (toolkit-free code cannot call
// them): a reader installed for an extension (lower case, with its dot)
// answers before the built-in choice. Installed once at start by the
// program and the probe (vm::svg::install in fileio/qt/svg/svg_reader.h),
// before any file is opened; safe to consult from any thread.
using ReaderFn = Imported (*)(const std::string& path);
void install_reader(std::string_view ext, ReaderFn read);

// `dxf_options` reach the DXF reader only. Memory running out in any reader
// is a readers::ReaderError with NO_MEMORY (the DXF reader's own message for
// its files).
Imported import_any(const std::string& path, const dxf_reader::ImportOptions& dxf_options = {});

}  // namespace vm::import_dispatch
