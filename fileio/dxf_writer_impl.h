// Inside the DXF writer: the state of one export and its steps, shared by
// dxf_writer.cpp (document frame, plain entities, hatches, laser text,
// underlays) and dxf_writer_dims.cpp (dimension style, dimensions, leaders,
// texts). Not for use outside the module.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/geom/types.h"
#include "core/model/colors.h"
#include "fileio/dxf/options.h"
#include "fileio/dxf/writer.h"
#include "fileio/dxf/writer_out.h"

namespace vm {
class Document;
class Entity;
class Ellipse;
class Hatch;
class LaserText;
class Text;
class Dimension;
struct DimPrimitives;
}  // namespace vm

namespace vm::dxf_writer::detail {

// What the program's reader takes: one value, and the joined text of one
// MTEXT. A text is written within them (as MTEXT, or cut in R12).
inline constexpr std::size_t MAX_VALUE_BYTES = dxf::Limits{}.max_string_bytes;
inline constexpr std::size_t MAX_MTEXT_BYTES = dxf::Limits{}.max_text_bytes;
// Bytes a byte of UTF-8 may become in a DXF string at most: a backslash,
// doubled in MTEXT content, each half then written as a 7-byte escape.
inline constexpr std::size_t MAX_GROWTH = 14;

class Writer {
public:
    Writer(const Document& doc, dxf::NewDocument& d, bool contours_only);

    // Header, linetypes and layers (steps 3 to 7 of a save).
    void write_frame();
    // The entities in drawing order, then the underlays.
    void write_entities();
    void write_underlays();
    std::vector<std::string> warnings() const;
    // One entity by its kind; index counts every entity of the drawing.
    void write_entity(const Entity& e, const dxf::Attribs& at, std::size_t index);

    // ---- shared steps

    // The attributes of an entity: its layer, its own colour and its own
    // linetype when the linetype table resolves it.
    dxf::Attribs attribs(const Entity& e);
    // Colour attributes of a colour value (absent: by layer); a true colour
    // that the version cannot hold is counted as reduced to its index.
    void set_color(dxf::Attribs& at, const colors::Color& c);
    // A polyline: LWPOLYLINE, in R12 a 2D POLYLINE; width > 0 is a constant
    // width.
    dxf::EntityRef add_poly(dxf::Space& space, const std::vector<Vertex>& v, bool closed, const dxf::Attribs& at,
                            double width = 0.0);
    dxf::EntityRef add_poly(dxf::Space& space, const Path& pts, bool closed, const dxf::Attribs& at);
    // The text style of a text's font; empty for the default style.
    std::string_view text_style(const Text& t);
    // XDATA of the program's record: tag, group id and, when json is not
    // empty, the parameter JSON in chunks.
    void add_record(dxf::Space& space, dxf::EntityRef ref, std::string_view tag, const std::string& id,
                    const std::string& json);

    // ---- plain kinds (dxf_writer.cpp)
    void add_ellipse(const Ellipse& e, const dxf::Attribs& at);
    void add_hatch(const Hatch& h, const dxf::Attribs& at);
    void add_laser_text(const LaserText& t, const dxf::Attribs& at, std::size_t n);

    // ---- dimensions, leaders and texts (dxf_writer_dims.cpp)
    void write_style();
    std::vector<dxf::DimOverride> dim_override(const Dimension& e);
    void tol_override(const Dimension& e, std::vector<dxf::DimOverride>& ov);
    // Throws on anything it cannot write natively; the caller explodes.
    void add_dimension(const Dimension& e, const dxf::Attribs& at);
    void explode_dimension(const Dimension& e, const dxf::Attribs& at);
    void add_leader(const Dimension& e, const dxf::Attribs& at, std::size_t n);
    // A text entity: TEXT, MTEXT, or one TEXT per line in R12.
    void add_text(const Text& t, const dxf::Attribs& at);
    // A text of several lines as one TEXT per line.
    std::vector<dxf::EntityRef> add_text_lines(dxf::Space& space, const Text& t, const dxf::Attribs& at,
                                               std::string_view style);
    // One TEXT with the text's height, rotation and alignment.
    dxf::EntityRef add_single_text(dxf::Space& space, const Text& t, const dxf::Attribs& at, std::string_view style);
    dxf::EntityRef add_mtext(dxf::Space& space, const Text& t, const dxf::Attribs& at, std::string_view style);
    // The text, or its longest start of whole characters whose written form
    // (as MTEXT content when mtext) takes at most limit bytes; a cut is
    // noted for the warnings.
    std::string fitted(const std::string& text, std::size_t limit, bool mtext);
    // The string encoding of the document's version and code page.
    const dxf::StringEncoder& encoder();

    const Document& doc;
    dxf::NewDocument& d;
    dxf::Space& msp;
    const int v;        // version number: 1009, 1015, ...
    std::string acad;   // "AC1024"
    const bool contours_only;
    std::size_t written = 0;  // drawing entities that gave any record

private:
    std::string_view linetype_of(const std::string& name);

    std::unordered_map<std::string, std::string> linetypes_;  // entity linetype -> table name or ""
    std::unordered_map<std::string, std::string> styles_;     // font key -> style name
    std::vector<dxf::LwVertex> scratch_;

    // What had to be left out, for the warnings.
    std::size_t ltext_without_contours_ = 0;
    std::size_t solid_fills_ = 0;
    std::size_t too_dense_ = 0;
    std::size_t underlays_ = 0;  // not written by the version
    std::size_t true_colors_ = 0;
    std::vector<std::string> underlay_errors_;
    std::vector<std::string> refused_;  // entities the file could not hold
    // Names written otherwise than the drawing has them, for the warnings:
    // "DASHED → HIDDEN", "„A/B” → „A_B”", each once.
    void note_layer(const std::string& name);
    void note_linetype(const std::string& name, std::string_view written);
    std::vector<std::string> replaced_linetypes_, renamed_layers_;
    std::unordered_set<std::string> replaced_linetypes_seen_, renamed_layers_seen_;
    std::string last_layer_;
    std::vector<std::string> cut_texts_;
    // Laser texts and leaders whose parameters this program's reader would
    // not take back (texts past its limits): they come back as geometry.
    void note_params(std::string_view what, std::size_t longest_text, std::size_t json_size);
    std::vector<std::string> params_beyond_reader_;
    std::size_t index_ = 0;  // of the entity being written
    std::optional<dxf::StringEncoder> encoder_;
};

// Round half to even to a whole number.
double round_half_even(double x);

// Whether every point, height and angle of a dimension's drawing is finite
// (huge but finite definition points can overflow on the way); a DXF file
// cannot hold anything else.

}  // namespace vm::dxf_writer::detail
