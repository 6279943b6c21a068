// Inside the DXF reader: the state of one import and its steps, shared by
// dxf_reader.cpp (frame: header, layers, conversion loop, inheritance, block
// explosion, images, clean-up), dxf_reader_entities.cpp (the mapping of each
// DXF type) and dxf_reader_dims.cpp (dimensions, laser texts and leaders).
// Not for use outside the module.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/geom/geosx.h"
#include "core/model/colors.h"
#include "core/model/entities.h"
#include "core/model/finite_entity.h"
#include "core/model/hatch.h"
#include "core/services/errors.h"
#include "fileio/dxf/document.h"
#include "fileio/dxf/ocs.h"
#include "fileio/dxf/virtual.h"
#include "fileio/dxf_reader.h"
#include "fileio/dxf_writer.h"
#include "fileio/entity_pool.h"

namespace vm {
class Dimension;
}

namespace vm::dxf_reader::detail {

using Json = nlohmann::ordered_json;

// What the writer puts in a file for the program alone: the XDATA
// application id of its records and the dimension style's header property.
using dxf_writer::APPID;
using dxf_writer::STYLE_TAG;
// The tags that open a record.
inline constexpr std::string_view LTEXT_TAG = "LTEXT";
inline constexpr std::string_view LEADER_TAG = "LEADER";

// Layer, colour and linetype of an entity after inheritance; also the
// inheritance context handed to the entities of a block reference.
struct Attrs {
    std::string layer = "0";
    colors::Color color;                  // absent: by layer
    std::optional<std::string> linetype;  // absent: by layer
};

// A laser text parked while the file is read: its parameters and its
// contours as polylines.
struct LtextGroup {
    std::string id;
    std::optional<Json> params;
    std::vector<std::shared_ptr<Polyline>> polylines;
};

// A leader parked while the file is read: its parameters, its parts as read
// and the attributes of the part that carried the parameters.
struct LeaderGroup {
    std::string id;
    std::optional<Json> params;
    std::vector<const dxf::Entity*> parts;
    Attrs attrs;
};

// A number that is not finite in an entity read from the file.
struct NotFinite : dxf::DxfError {
    NotFinite();
};

// An entity placed beyond the drawing's range (MAX_DRAWING_MM): a point,
// radius, height or bulge arc whose extents and views would overflow.
struct OutOfRange : dxf::DxfError {
    OutOfRange();
};

// Throws NotFinite or OutOfRange for an entity that cannot be taken.
void check_numbers(const Entity& e);

// A failure of one entity that the reader counts under the entity's type.
struct BadEntity : dxf::DxfError {
    using dxf::DxfError::DxfError;
};

// What kind of error is being handled, as a few Polish words for the skip
// reasons and the message of a program fault (call inside a catch): the
// user sees them, so no type names of the code.
std::string error_kind();

// Inside the handler of an import's failure: throws it again as the
// importer's error (a user error as it is, memory exhausted as NO_MEMORY,
// any other fault as PROGRAM_FAULT with its kind).
[[noreturn]] void failed_import();

// Runs `step`, a piece of the conversion. When the file's content makes it
// fail, `failed` runs inside the handler (where error_kind() names the
// error) and reading goes on. The content fails a step only through the
// program's user errors (the DXF layer's DxfError, BadEntity, NotFinite, a
// record's StateFormatError) or GEOS refusing one of its shapes: numbers are
// parsed by vm::num and JSON without exceptions, and every count taken from
// a file is bounded first. Anything else (memory exhausted, a logic error)
// is no fault of one entity and fails the whole file (import_document).
template <class Step, class Failed>
void on_bad_content(Step&& step, Failed&& failed) {
    try {
        step();
    } catch (const UserError&) {
        failed();
    } catch (const geosx::GeosError&) {
        failed();
    }
}

// Called with every entity before it is converted, when set. The program
// leaves it null; tests set it to make a conversion fail at a chosen entity
// with a chosen error.
inline void (*before_convert)(const dxf::Entity& e) = nullptr;

// x and y of a DXF point.
inline Pt to_pt(dxf::Vec3 p) { return {p.x, p.y}; }

// Two pattern definitions equal within 1e-4 (angles within 0.001°).
bool same_pattern(const hatch::Pattern& a, const hatch::Pattern& b);

// How an entity's plane lies (from its extrusion).
using dxf::OcsKind;

class Reader {
public:
    Reader(const dxf::Document& dxf, Document& doc, ImportReport& rep, const ImportOptions& options,
           std::string path);

    // Every step after the file was read, in order.
    void run();
    // The same steps around a conversion that began while the file was
    // read (dxf_reader_stream.cpp): the steps that come before any entity,
    // once the tables are read; and the rest, once the whole file is read,
    // with dxf.entities holding the records not converted yet.
    void begin_streamed();
    // False when the result could differ from a whole read's (laser-text
    // parts parked both by held records and by kept ones): read again whole.
    bool finish_streamed();
    // A record kept for the end at this place of the file: what the stream
    // converts from here on (entities, skips, warnings) is held and played
    // back in file order around the kept records' conversion, so the
    // drawing's order, its ids and the report are a whole read's.
    void kept_here();

    // ---- frame (dxf_reader.cpp)

    // One entity with its inheritance context (null at the top level) and
    // depth; `ve` is the virtual entity when e is one (null for the file's
    // own entities); raw: a leader part that is converted as plain parts.
    void convert(const dxf::Entity& e, const dxf::VirtualEntity* ve, const Attrs* ctx, int depth, bool raw = false);
    // A top-level entity with its own explosion budget; a failure is counted
    // under its type and the error's kind.
    void convert_top(const dxf::Entity& e, bool raw);
    Attrs attrs(const dxf::Entity& e, const Attrs* ctx);
    // Checks the numbers, adds the entity to the document and counts it.
    void add(const EntityPtr& e, const Attrs& a);
    void skip(std::string_view reason, std::int64_t n = 1);
    void warn(std::string text);
    // The flattened curve as a polyline (x and y), closed when its ends
    // meet; null below 2 points.
    std::shared_ptr<Polyline> flatten_to_polyline(const dxf::Entity& e);
    // The virtual entities of e (its tree budget), with the skips they note.
    dxf::VirtualEntities explode(const dxf::Entity& e, const dxf::VirtualEntity* ve);
    void explode_insert(const dxf::Entity& e, const dxf::VirtualEntity* ve, const Attrs& a, int depth);
    // DIMENSION, ARC_DIMENSION, LEADER, MULTILEADER, TOLERANCE as their parts.
    void explode_parts(const dxf::Entity& e, const dxf::VirtualEntity* ve, const Attrs& a, int depth);

    // ---- type mapping (dxf_reader_entities.cpp)

    void map(const dxf::Entity& e, const dxf::VirtualEntity* ve, const Attrs& a, int depth);
    void map_lwpolyline(const dxf::Entity& e, const Attrs& a);
    void map_polyline(const dxf::Entity& e, const Attrs& a);
    void map_ellipse(const dxf::Entity& e, const Attrs& a);
    void map_hatch(const dxf::Entity& e, const Attrs& a);
    void map_solid(const dxf::Entity& e, const Attrs& a);
    void map_text(const dxf::Entity& e, const Attrs& a);
    void map_mtext(const dxf::Entity& e, const Attrs& a);
    // The font of a text style: family, bold, italic onto the text.
    void font(Text& t, std::string_view style);
    // A polyline of the file or a block: a laser-text contour is parked,
    // anything else added.
    void add_polyline(const dxf::Entity& e, std::shared_ptr<Polyline> pl, const Attrs& a);

    // ---- dimensions, laser texts, leaders (dxf_reader_dims.cpp)

    std::shared_ptr<Dimension> parse_dimension(const dxf::Entity& e, const Attrs& a);
    void read_tol(const dxf::Entity& e, Dimension& d);
    void own_scale(const dxf::Entity& e, Dimension& d);
    // Parks a laser-text contour; false when the polyline is not one.
    bool ltext_part(const dxf::Entity& e, const std::shared_ptr<Polyline>& pl);
    // Parks a leader part; false when the entity is not one.
    bool leader_part(const dxf::Entity& e, const Attrs& a);
    void finish_ltext();
    void finish_leaders();
    // Whether the dimension, attached to the drawing's style and scale, has
    // a drawing of finite numbers: points that are finite but huge can
    // overflow on the way, and such a dimension could never be saved again.
    bool drawable(Dimension& d) const;

    // ---- images (dxf_reader.cpp)
    void import_images();

    const dxf::Document& dxf;
    Document& doc;
    ImportReport& rep;
    const ImportOptions options;
    const std::string path;
    // The entities of the file, made in one stretch of memory.
    EntityPool pool;

private:
    void read_layers();
    void read_header();
    void convert_modelspace();
    void drop_unused_layers();
    const std::string& layer_name(std::string_view written);

    // convert_modelspace after a streamed read: the held conversions and
    // the kept records in file order.
    void play_back();

    // What a stream converts after a kept record, in order: entities in
    // held_, skips, warnings and the kept records' places in marks_ (`at`:
    // the number of entities held before it).
    struct Mark {
        enum class What : std::uint8_t { Kept, Skip, Warn };
        std::size_t at = 0;
        What what = What::Kept;
        std::string text;
        std::int64_t n = 0;
    };
    bool holding_ = false;
    std::vector<EntityPtr> held_;
    std::vector<Mark> marks_;
    std::size_t ltext_parks_ = 0;  // laser-text parts parked, all of them
    std::size_t parks_held_ = 0;   // of them while holding

    std::vector<LtextGroup> ltext_;
    std::vector<LeaderGroup> leaders_;
    std::unordered_map<std::string, std::size_t> ltext_index_, leader_index_;

    // Layer names of the file's table by their spelling in any case.
    std::unordered_map<std::string, std::string, dxf::NameHash, dxf::NameEq> layers_;
    // The last few spellings met and their names in layers_ (whose nodes
    // stay put): a drawing's entities take turns among a few layers, and a
    // spelling met before costs a comparison instead of a hash in any case.
    // The spellings are copies: virtual entities' names do not outlive
    // their explosion.
    struct LayerSeen {
        std::string written;
        const std::string* name = nullptr;
    };
    std::array<LayerSeen, 8> layers_seen_;
    std::size_t layers_seen_next_ = 0;

    // The explosion budget of the current top-level entity's tree.
    dxf::ExplodeBudget* budget_ = nullptr;
    bool tree_truncated_ = false;
    std::size_t exploded_ = 0;  // virtual entities of the whole file so far
    unsigned converted_ = 0;    // entities through convert, for the read's progress
    bool cut_ = false;          // whole_or_nothing: a tree was cut, nothing more is read
};

}  // namespace vm::dxf_reader::detail
