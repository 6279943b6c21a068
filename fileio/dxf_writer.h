// The drawing saved as DXF: one Document written as a DXF file of one of the
// seven offered versions, with the program's own data (dimension style,
// laser-text parameters, leaders, hatch patterns, true colours, linetypes,
// text fonts, underlays) in a form that other CAD and CAM programs read and
// that this program's reader turns back into the drawing.
//
//   auto warnings = vm::dxf_writer::export_dxf(doc, "plyta.dxf", "R2010");
//   for (const auto& w : warnings) show(w);   // what the file could not hold
//
// export_dxf writes through the DXF layer's safe save (a temporary file in
// the target folder, renamed over the target when complete); build_dxf gives
// the finished DXF document for a save routine of the caller's
// (NewDocument::write to a sink). Neither changes the drawing.
//
// Warnings: a save that had to leave something out says so instead of
// reporting plain success: laser texts without contours (no font services,
// or a blank text), linetypes and layer names the file holds under other
// names, an entity it cannot hold at all (left out, the rest saved), texts
// cut to what the reader takes, underlays that could not be written, and
// what an old version cannot hold (R12: solid fills, underlays, true
// colours, hatches too dense to write as lines; R2000: true colours). Each warning is one Polish
// sentence without a full stop, ready to be shown after the save's message.
//
// Toolkit-free; runs on the GUI thread (the writer keeps no state between
// calls, so any thread that owns the drawing may call it).
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/entities.h"

namespace vm {
class Document;
}

namespace vm::dxf {
class NewDocument;
}

namespace vm::dxf_writer {

// The versions offered for saving, in the order the dialogs list them:
// release code, label, DXF version code.
struct DxfVersion {
    std::string_view code;   // "R2010"
    std::string_view label;  // "2010"
    std::string_view acad;   // "AC1024"
};
inline constexpr std::array<DxfVersion, 7> DXF_VERSIONS{{
    {"R12", "R12", "AC1009"},
    {"R2000", "2000", "AC1015"},
    {"R2004", "2004", "AC1018"},
    {"R2007", "2007", "AC1021"},
    {"R2010", "2010", "AC1024"},
    {"R2013", "2013", "AC1027"},
    {"R2018", "2018", "AC1032"},
}};

// The tooltip of each version in the save and export dialogs.
struct DxfHint {
    std::string_view code;
    std::string_view hint;
};
inline constexpr std::array<DxfHint, 7> DXF_HINTS{{
    {"R12", "starsze sterowniki laserów/plotery — elipsy zapisane jako łuki, bez jednostek w nagłówku"},
    {"R2000", "najszersza zgodność (większość programów CAM i CAD)"},
    {"R2004", "programy CAD 2004–2006"},
    {"R2007", "programy CAD 2007–2009, polskie znaki w UTF-8"},
    {"R2010", "programy CAD 2010–2012 (domyślna)"},
    {"R2013", "programy CAD 2013–2017"},
    {"R2018", "programy CAD 2018 i nowsze"},
}};

inline constexpr std::string_view DEFAULT_DXF_VERSION = "R2010";

// The layer of the underlay images (created with ACI 8).
inline constexpr std::string_view UNDERLAY_LAYER = "PODKŁAD";
// The XDATA application id of the program's own data.
inline constexpr std::string_view APPID = "OSTRANVELDE";
// The header custom property holding the dimension style (from R2004).
inline constexpr std::string_view STYLE_TAG = "VELLOMAR_DIMSTYLE";
// The laser-text fields kept in XDATA, in this order (then "pos").
inline constexpr std::array<std::string_view, 14> LTEXT_KEYS{
    "text", "height", "rotation", "halign", "valign", "font", "bold",
    "italic", "mode", "bridge", "bridges", "bridge_dir", "spacing", "bar"};
// The leader fields kept in XDATA, in this order (then "p1" and "loc").
inline constexpr std::array<std::string_view, 3> LEADER_KEYS{"text", "mark", "kfix"};
// Strings of the parameter JSON in XDATA are cut to this many characters.
inline constexpr std::size_t XDATA_CHUNK = 240;
// The entity kinds that count as cutting geometry.
inline constexpr std::array<Kind, 6> GEOMETRY{Kind::Line, Kind::Circle, Kind::Arc,
                                             Kind::Polyline, Kind::Ellipse, Kind::LaserText};

// Whether the entity is cutting geometry: a GEOMETRY kind whose own
// linetype is not an axis type (the layer's linetype does not count).
bool is_cut_geometry(const Entity& e);

// Whether code is a release code of DXF_VERSIONS ("R2010"; exact case).
bool is_dxf_version(std::string_view code);
// The DXF_HINTS text of a release code; empty for any other.
std::string_view dxf_hint(std::string_view code);
// "DXF " and the label of a release code or a DXF version code: R2013 and
// AC1027 give "DXF 2013", R12 and AC1009 "DXF R12", AC1014 "DXF 14", an
// unlisted code such as AC1099 "DXF AC1099"; empty input gives "".
std::string version_label(std::string_view code);

// A finished DXF document with what its writing had to leave out.
struct Built {
    std::unique_ptr<dxf::NewDocument> dxf;
    std::vector<std::string> warnings;
    std::size_t entities = 0;  // drawing entities written (in any form)
    Built();
    Built(Built&&) noexcept;
    Built& operator=(Built&&) noexcept;
    ~Built();
};

// Why the drawing gives no DXF worth a file: writers::EMPTY_MESSAGE when
// it holds no object and no underlay, NOTHING_TO_CUT_MESSAGE when only its
// cutting geometry is asked for and it has none; empty when it has content.
std::string_view nothing_to_write(const Document& doc, bool contours_only);

// The drawing as a DXF document of `version` (a release code of
// DXF_VERSIONS; any other fails at once with "Nieobsługiwana wersja DXF:
// {version}"). contours_only keeps only cutting geometry (is_cut_geometry)
// and no underlays; the header, linetypes and all layers stay.
Built build_dxf(const Document& doc, std::string_view version = DEFAULT_DXF_VERSION, bool contours_only = false);

// build_dxf, then the file written to path through a temporary file that
// replaces path only when complete (a failure leaves path as it was).
// Returns the warnings. Errors of the DXF layer and of the file system
// (DxfError, a UserError with a Polish message) reach the caller.
std::vector<std::string> export_dxf(const Document& doc, const std::string& path,
                                    std::string_view version = DEFAULT_DXF_VERSION, bool contours_only = false);

}  // namespace vm::dxf_writer
