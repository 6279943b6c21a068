// Writing DXF: a new document of one version with its standard set-up,
// filled through a builder and turned into text DXF at the end.
//
//   vm::dxf::NewDocument d("R2010");              // or "AC1024"
//   d.header().set_int("$INSUNITS", 4);
//   d.layer("KONTUR").color = 1;
//   vm::dxf::Attribs at{.layer = "KONTUR"};
//   d.modelspace().add_line({.start = {0, 0}, .end = {10, 0}}, at);
//   d.save_file(path);      // or: std::string bytes = d.to_bytes();
//
// The entity writers take the typed data of the reading model
// (entities.h), so what is written reads back into the same structs. The
// document keeps every added entity as finished DXF text: adding is where
// the numbers are formatted and the strings encoded, and a bad value is
// refused there, naming the entity's kind. Handles and owner pointers are
// given as records are added (R12 gets handles too, with $HANDLING 1).
//
// Versions: AC1009 (R12), AC1015 (R2000), AC1018 (R2004), AC1021 (R2007),
// AC1024 (R2010), AC1027 (R2013), AC1032 (R2018). Strings are UTF-8 here;
// before AC1021 the file is in the document's code page (ANSI_1250 unless
// told otherwise) with "\U+XXXX" for characters the code page lacks, from
// AC1021 on it is UTF-8.
//
// What each version can hold: R12 has no ELLIPSE, HATCH, MTEXT, IMAGE,
// true colour, transparency, lineweight or custom property; asking for one
// of those in R12 throws DxfError. A lightweight polyline asked for in R12
// is written as a 2D POLYLINE with its VERTEX and SEQEND records. True
// colour and transparency need AC1018 and are left out before it (the ACI
// in group 62 stays).
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fileio/dxf/bigmem.h"
#include "fileio/dxf/dimvars.h"
#include "fileio/dxf/entities.h"
#include "fileio/dxf/options.h"
#include "fileio/dxf/tags.h"

namespace vm::dxf {

class NewDocument;
class TagWriter;

struct WriteOptions {
    // Code page of the strings before AC1021 (a Windows code page number
    // that $DWGCODEPAGE can name; single-byte pages are written directly,
    // anything else through \U+XXXX escapes).
    int codepage = 1250;
    // Line ends: CR LF (what most DXF consumers on Windows expect) or LF.
    bool crlf = true;
};

// The common properties of an entity.
struct Attribs {
    std::string_view layer = "0";    // 8; a layer missing from the table is added at saving
    std::string_view linetype;       // 6; empty = by layer (not written); must be in the table
    int color = 256;                 // 62: 256 by layer (not written), 0 by block, 1..255
    std::int32_t true_color = -1;    // 420: 0xRRGGBB from AC1018, -1 none
    int lineweight = -1;             // 370 from AC1015 (hundredths of mm, -1 by layer: not written)
    double ltscale = 1.0;            // 48 from AC1015, written when not 1
    std::int32_t transparency = -1;  // 440 raw value from AC1018, -1 none
    bool invisible = false;          // 60
    // XDATA: groups each led by 1001 with the application id (as
    // Record::xdata() returns them). Application ids missing from the APPID
    // table are added to it.
    Tags xdata;
};

// An added entity, for attaching XDATA afterwards.
struct EntityRef {
    std::uint64_t handle = 0;
    std::size_t space = 0;  // which space of the document
    std::size_t index = 0;  // the entity's position in its space
};

// Table entries of a new document (names are UTF-8; DXF names compare
// without regard to ASCII case). The name of an entry in the document is
// fixed once added.
struct LayerDef {
    std::string name;
    int color = 7;                    // 1..255; a negative value turns the layer off
    std::int32_t true_color = -1;     // 0xRRGGBB from AC1018, -1 none
    std::string linetype = "Continuous";
    bool frozen = false;
    bool locked = false;
    bool plot = true;                 // 290 from AC1015
    int lineweight = -3;              // 370 from AC1015 (-3 default)
};

struct LinetypeDef {
    std::string name;
    std::string description;
    // The pattern in drawing units: a dash > 0, a gap < 0, a dot 0. Empty
    // for a continuous line. The total length is the sum of the magnitudes.
    std::vector<double> pattern;
};

struct TextStyleDef {
    std::string name;
    std::string font = "txt";      // 3: font file name
    std::string bigfont;           // 4
    double fixed_height = 0.0;     // 40
    double width = 1.0;            // 41
    double oblique = 0.0;          // 50
    int generation = 0;            // 71
    double last_height = 2.5;      // 42
    // TrueType extended font data (XDATA ACAD: 1000 family, 1071 flags
    // with italic 0x2000000 and bold 0x1000000); written when the family is
    // not empty.
    std::string family;
    bool bold = false;
    bool italic = false;
};

// The HEADER section's variables in the order they are set. Some are the
// writer's own and always written: $ACADVER, $DWGCODEPAGE, $HANDSEED
// ($HANDLING in R12); $EXTMIN and $EXTMAX are taken from the model-space
// entities unless set here; $INSBASE, $LIMMIN, $LIMMAX and $MEASUREMENT
// have defaults that a set replaces.
class HeaderWriter {
public:
    void set_int(std::string_view name, std::int64_t v, int code = 70);
    void set_real(std::string_view name, double v, int code = 40);
    void set_string(std::string_view name, std::string_view v, int code = 1);
    void set_point(std::string_view name, Vec3 v, bool with_z = true, int code = 10);
    bool has(std::string_view name) const;
    // Drawing custom properties ($CUSTOMPROPERTYTAG / $CUSTOMPROPERTY), from
    // AC1018; throws DxfError in earlier versions. A tag given again
    // replaces its value.
    void add_custom(std::string_view tag, std::string_view value);

private:
    friend class NewDocument;
    struct Var {
        std::string name;
        std::string value;  // the value tags as written
    };
    NewDocument* doc_ = nullptr;
    std::vector<Var> vars_;
    std::vector<std::pair<std::string, std::string>> custom_;  // UTF-8 tag, value
    void put(std::string_view name, std::string value);
};

// Model space or a block: where entities are added. Every add_* returns a
// reference for later XDATA; all of them check their input (finite numbers,
// known linetype and text style, what the version can hold) and throw
// DxfError before anything of the entity is kept.
class Space {
public:
    Space(const Space&) = delete;
    Space& operator=(const Space&) = delete;

    const std::string& name() const { return name_; }
    std::uint64_t block_record() const { return block_record_; }
    std::size_t size() const { return entities_.size(); }

    EntityRef add_line(const LineData& d, const Attribs& at = {});
    EntityRef add_point(const PointData& d, const Attribs& at = {});
    EntityRef add_circle(const CircleData& d, const Attribs& at = {});  // start and end angle unused
    EntityRef add_arc(const CircleData& d, const Attribs& at = {});
    EntityRef add_ellipse(const EllipseData& d, const Attribs& at = {});
    // LWPOLYLINE; a 2D POLYLINE in R12.
    EntityRef add_lwpolyline(const LwPolylineData& d, const Attribs& at = {});
    // A 2D POLYLINE with VERTEX and SEQEND records in any version (flags:
    // 1 closed, 128 linetype generation; the elevation is the z of its 10).
    EntityRef add_polyline2d(const LwPolylineData& d, const Attribs& at = {});
    // HATCH with polyline boundary paths (edge paths are refused), a solid
    // fill or pattern lines as given (already scaled and rotated, as DXF
    // stores them), the seed points.
    EntityRef add_hatch(const HatchData& d, const Attribs& at = {});
    // SOLID: corners 1 to 4 as given; a corner whose bit is missing from
    // `present` repeats the one before it (a triangle repeats its third).
    EntityRef add_solid(const SolidData& d, const Attribs& at = {});
    // TEXT: the alignment point (11) is written when has_align is set.
    EntityRef add_text(const TextData& d, const Attribs& at = {});
    // MTEXT: the text is cut into chunks of at most 250 bytes between
    // characters; the direction (11) when has_direction is set, else the
    // rotation (50).
    EntityRef add_mtext(const MTextData& d, const Attribs& at = {});
    // DIMENSION: block names the block holding the drawn dimension (made
    // with NewDocument::add_anonymous_block), style an existing dimension
    // style ("Standard" when empty), points by their has() bits (10 always).
    // The overrides go to XDATA as ACAD "DSTYLE" { code, value ... }.
    EntityRef add_dimension(const DimensionData& d, std::span<const DimOverride> overrides = {},
                            const Attribs& at = {});
    // IMAGE of an image definition (NewDocument::add_image_def), with its
    // IMAGEDEF_REACTOR; an empty clip gives the default rectangle around
    // all pixels. image_def must be a handle add_image_def returned.
    EntityRef add_image(const ImageData& d, const Attribs& at = {});

    // Appends XDATA of one application (tags without the 1001) to an
    // entity of this space; a second call for the same application extends
    // the same group.
    void add_xdata(EntityRef e, std::string_view appid, Tags tags);

private:
    friend class NewDocument;
    Space(NewDocument& doc, std::size_t id, std::string name, std::uint64_t block_record);

    struct Rec {
        std::size_t xdata_at = 0;  // where its XDATA goes in the output (end of its first record)
        std::uint64_t handle = 0;
    };
    struct XdataGroup {
        std::string appid;
        std::string head;  // the 1001 tag as written
        std::string tags;  // the written tags after it
    };

    NewDocument& doc_;
    std::size_t id_;
    std::string name_;
    std::uint64_t block_record_;
    bool model_;
    std::unique_ptr<TagWriter> out_;
    std::vector<Rec, BigAllocator<Rec>> entities_;
    std::map<std::size_t, std::vector<XdataGroup>> xdata_;  // by entity index
    struct LayerLine {
        bool used = false;
        std::string name;  // as given in Attribs
        std::string line;  // its 8 tag as written
    };
    std::array<LayerLine, 8> layer_lines_;
    std::size_t next_layer_line_ = 0;

    // Starts a record: 0 type, handle, owner, the common group codes.
    std::uint64_t begin_entity(std::string_view type, const Attribs& at, std::uint64_t owner = 0);
    EntityRef finish(std::uint64_t handle, std::size_t begin, std::size_t xdata_at, const Attribs& at);
    EntityRef write_polyline2d(const LwPolylineData& d, const Attribs& at, std::size_t begin, std::uint64_t h);
    void extend_polyline(const LwPolylineData& d);
    void write_into(const std::function<void(std::string_view)>& sink) const;
    void require(int version, std::string_view what) const;
};

class NewDocument {
public:
    // version: a version code ("AC1024") or a release name ("R2010") of the
    // seven written versions; any other fails with "Nieobsługiwana wersja
    // DXF: ..." (DxfError).
    explicit NewDocument(std::string_view version, const WriteOptions& options = {});
    ~NewDocument();
    NewDocument(const NewDocument&) = delete;
    NewDocument& operator=(const NewDocument&) = delete;

    std::string_view version() const { return version_; }  // "AC1024"
    int version_number() const { return vnum_; }            // 1024
    int codepage() const { return options_.codepage; }
    const WriteOptions& options() const { return options_; }

    HeaderWriter& header() { return header_; }

    // Tables. Lookups ignore ASCII case. layer() returns the entry of that
    // name, adding it (colour 7, Continuous) when missing.
    LayerDef& layer(std::string_view name);
    bool has_layer(std::string_view name) const;
    // Adds a linetype; one of that name already in the table is kept
    // (returns false).
    bool add_linetype(const LinetypeDef& lt);
    bool has_linetype(std::string_view name) const;
    // Adds a text style; one of that name already in the table is kept.
    bool add_text_style(const TextStyleDef& st);
    bool has_text_style(std::string_view name) const;
    void add_appid(std::string_view name);
    bool has_appid(std::string_view name) const;
    bool has_dimstyle(std::string_view name) const;

    Space& modelspace() { return *spaces_.front(); }
    // A named block (flags 70, base point 10); a name already used throws
    // DxfError.
    Space& add_block(std::string_view name, Vec3 base = {}, int flags = 0);
    // An anonymous block "*" + kind + number ("*D1", "*D2", ... for
    // dimensions), flag 1.
    Space& add_anonymous_block(char kind = 'D');
    Space* block(std::string_view name);

    // The block of a standard dimension arrowhead ("OPEN", "CLOSEDBLANK",
    // "OBLIQUE", "DOT", "DOTSMALL", "NONE", ... any case; written as
    // "_Open" ...), made on first use, and the dimension-style override
    // that selects it (dimblk: a handle from AC1015, the block name in
    // R12). An empty name or "CLOSEDFILLED" is the default arrowhead and
    // needs no override (nothing is returned).
    std::optional<DimOverride> dim_arrow(std::string_view name);

    // An IMAGEDEF (from AC1015) in the image dictionary, with the raster
    // variables on first use; returns its handle for ImageData::image_def.
    std::uint64_t add_image_def(const ImageDefData& d);

    // The complete file, handed to sink in consecutive pieces (for a save
    // routine of the caller's); to_bytes() gives it as one string.
    void write(const std::function<void(std::string_view)>& sink) const;
    std::string to_bytes() const;
    // Writes the file to path through a temporary file in the same folder
    // that replaces path only once it is complete; on any failure path is
    // untouched and DxfError says why.
    void save_file(const std::string& path) const;

    // Builds an override value for a dimension-style variable by name
    // ("dimtxt"); the XDATA type follows the variable's group code. Unknown
    // names throw DxfError. The string of a text value is viewed, not kept.
    static DimOverride dim_var(std::string_view name, double value);
    static DimOverride dim_var(std::string_view name, std::int64_t value);
    static DimOverride dim_var(std::string_view name, int value) { return dim_var(name, std::int64_t{value}); }
    static DimOverride dim_var(std::string_view name, std::string_view value);

private:
    friend class Space;
    friend class HeaderWriter;
    struct Impl;

    std::string version_;
    int vnum_;
    WriteOptions options_;
    HeaderWriter header_;
    std::deque<std::unique_ptr<Space>> spaces_;
    std::unique_ptr<Impl> impl_;
    std::string last_layer_;  // the layer of the last entity, known to be in the table

    std::uint64_t new_handle();
    // The table's own spelling of a linetype / text style / dimension style
    // (throws DxfError when missing).
    std::string_view linetype_ref(std::string_view name, std::string_view entity) const;
    std::string_view style_ref(std::string_view name, std::string_view entity) const;
    std::string_view dimstyle_ref(std::string_view name, std::string_view entity) const;
    void use_layer(std::string_view name);
    void use_appid(std::string_view name);
    void extend(Vec3 p);
    void extend(Vec3 c, double r);
    std::uint64_t image_def_owner(std::uint64_t def) const;
    void add_image_reactor(std::uint64_t def, std::uint64_t image, std::uint64_t reactor);

    void write_header(TagWriter& w) const;
    void write_classes(TagWriter& w) const;
    void write_tables(TagWriter& w) const;
    void write_blocks(TagWriter& w) const;
    void write_objects(TagWriter& w) const;
};

}  // namespace vm::dxf
