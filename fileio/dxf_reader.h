// A DXF file of any version, text or binary, opened as a drawing.
//
//   auto [doc, report] = vm::dxf_reader::import_dxf("plyta.dxf");
//   prompt(report.summary());   // "Wczytano 4 obiektów (Linia×3, Łuk×1); ..."
//
// The file is read by the DXF layer (fileio/dxf/: recovering read, binary
// recognised by its sentinel), then its header (units, the program's
// dimension style, dimension scale), its layers and its model-space entities
// in file order become a new Document: block references are exploded into
// plain entities with the layer-0 and by-block inheritance, mirrored and
// tilted object coordinate systems are turned into plain geometry, dimensions
// become editable dimensions bound again to the geometry they measure, the
// program's laser texts and leaders are rebuilt from their XDATA parameters,
// raster images become underlays, and what cannot be read is counted in the
// report instead of failing the file. Layers without entities are dropped
// (except "0").
//
// Toolkit-free. Runs on the GUI thread and on the thumbnail workers at the
// same time: each call owns its DXF document, Document and report.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "core/model/document.h"
#include "fileio/import_report.h"

namespace vm::dxf {
class Document;
}

namespace vm::dxf_reader {

using import_report::ImportReport;

// The sagitta of every curve the reader flattens (drawing units).
inline constexpr double FLATTEN_SAGITTA = 0.01;
// Block references nested deeper than this are left out (top level is 0).
inline constexpr int MAX_DEPTH = 16;
// Entities one top-level block reference (with everything nested in it) may
// produce, and all references of one file together; beyond, the tree is cut
// off and counted under TOO_MANY.
inline constexpr std::size_t MAX_TREE_ENTITIES = 1'000'000;
inline constexpr std::size_t MAX_EXPLODED_ENTITIES = 4'000'000;
// Longest text a laser text or leader takes from its parameters (code points).
inline constexpr std::size_t MAX_PARAM_TEXT = 4000;
// Longest parameter JSON that is read at all (bytes).
inline constexpr std::size_t MAX_PARAM_JSON = 64 * 1024;

// Layers whose entities are left out (compared in any case).
inline constexpr std::array<std::string_view, 1> SKIP_LAYERS{"ASHADE"};
// Types left out: rendering, 3D and reference objects.
inline constexpr std::array<std::string_view, 14> SKIP_TYPES{
    "RAY",      "SUN",     "BODY",    "MESH",     "IMAGE",    "LIGHT",     "XLINE",
    "REGION",   "3DSOLID", "SURFACE", "WIPEOUT",  "MATERIAL", "VIEWPORT",  "OLE2FRAME"};

// Skip reasons of the reader's own (beyond the type names).
namespace reason {
inline constexpr std::string_view INVISIBLE = "niewidoczne";
inline constexpr std::string_view LAYER = "warstwa ";  // followed by the layer's name
inline constexpr std::string_view DEFPOINTS = "POINT (DEFPOINTS)";
inline constexpr std::string_view MESH = "POLYLINE (siatka)";
inline constexpr std::string_view BAD_EDGE = "HATCH (zła krawędź)";
inline constexpr std::string_view NO_LOOP = "HATCH (bez obrysu)";
inline constexpr std::string_view HIDDEN_ATTRIB = "atrybuty niewidoczne";
inline constexpr std::string_view TOO_DEEP = "bloki zbyt głęboko zagnieżdżone";
inline constexpr std::string_view INSERT_FAILED = "INSERT (błąd rozbicia)";
// A block reference tree cut off at MAX_TREE_ENTITIES (once per tree).
inline constexpr std::string_view TOO_MANY = "bloki ponad limit obiektów";
// Block entities that a scale of 0 collapsed (one per entity).
inline constexpr std::string_view COLLAPSED = "obiekty bloków o skali 0";
// A reference (INSERT, DIMENSION) to a block the file lacks: the type and this.
inline constexpr std::string_view MISSING_BLOCK = " (brak bloku)";
}  // namespace reason

// The message of an import that a fault of the program stopped, followed by
// the error's kind in parentheses.
inline constexpr std::string_view PROGRAM_FAULT = "Błąd programu podczas wczytywania pliku DXF";

// Names of $INSUNITS values in the units warning.
std::string unit_name(long long insunits);

struct ImportOptions {
    // Background use (thumbnails, file facts): an image of the drawing is
    // looked for only inside the drawing file's own folder.
    bool background = false;
    // Entities one block reference tree may produce.
    std::size_t max_tree_entities = MAX_TREE_ENTITIES;
    // Whole or nothing (a library part, inserted whole or not at all): at
    // the first tree the limits cut (TOO_MANY, TOO_DEEP) the reading of
    // entities ends, nothing of that tree or after it is converted, and the
    // report names the reason for the caller to refuse the file.
    bool whole_or_nothing = false;
};

struct Imported {
    std::unique_ptr<Document> doc;
    ImportReport report;
};

// Reads a DXF file into a new Document. Errors of the DXF layer when the file
// cannot be read at all (missing, not DXF, damaged beyond repair: DxfError
// with its Polish message) reach the caller, and so do memory running out
// (NO_MEMORY) and a fault of the program (PROGRAM_FAULT), both as DxfError
// too; an entity that bad content fails is counted in the report instead.
Imported import_dxf(const std::string& path, const ImportOptions& options = {});

// The same for a DXF document already read; `path` is the file it came from
// (the document's file_path and the folder where images are looked for;
// empty: none).
Imported import_document(const dxf::Document& dxf, const std::string& path, const ImportOptions& options = {});

}  // namespace vm::dxf_reader
