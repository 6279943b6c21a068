// The DXF document model: header, classes, tables, blocks, entities and
// objects of one DXF file, each record with its typed data and all of its
// tags.
//
// Strings are UTF-8 views into the document's own storage (the file buffer
// or its arena) and stay valid while the document lives, also when the
// document is moved. A document belongs to one thread; its const lookups
// build their indexes on first use and are not meant to race.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "fileio/dxf/arena.h"
#include "fileio/dxf/bigmem.h"
#include "fileio/dxf/entities.h"
#include "fileio/dxf/options.h"
#include "fileio/dxf/tags.h"

namespace vm::dxf {

// Common part of every record: a table entry, a block's BLOCK and ENDBLK,
// an entity, an object, a class.
struct Record {
    std::string_view type;          // value of the record's 0 tag ("LINE", "LAYER", ...)
    std::uint64_t handle = 0;       // 5 (105 in DIMSTYLE); 0 = none
    std::uint64_t owner = 0;        // 330 outside the 102 groups; 0 = none
    std::uint64_t xdictionary = 0;  // 360 of {ACAD_XDICTIONARY
    Tags tags;                      // every tag after the 0 tag, XDATA included
    std::uint32_t xdata_at = 0;     // index in tags of the first 1001, tags.size() when none

    Tags body() const { return tags.first(xdata_at); }
    Tags xdata() const { return tags.subspan(xdata_at); }
    // XDATA of one application id (case-insensitive): the tags after its 1001
    // up to the next 1001; empty when the record has none.
    Tags xdata(std::string_view appid) const;
    bool has_xdata(std::string_view appid) const;
    // Application ids with XDATA on this record, in file order.
    std::vector<std::string_view> xdata_appids() const;

    // First tag of the body with the code (XDATA excluded), or null.
    const Tag* find(int code) const;
    std::string_view get_string(int code, std::string_view def = {}) const;
    double get_double(int code, double def = 0.0) const;
    std::int64_t get_int(int code, std::int64_t def = 0) const;
    // The point of codes (code, code + 10, code + 20); def when code is missing.
    Vec3 get_point(int code, Vec3 def = {}) const;
};

struct Entity : Record {
    EntityType kind = EntityType::Unknown;
    bool paperspace = false;        // 67
    bool invisible = false;         // 60
    std::string_view layer = "0";   // 8
    std::string_view linetype;      // 6; empty = BYLAYER
    int color = 256;                // 62: 0 by block, 256 by layer, negative as written
    std::int32_t true_color = -1;   // 420: 0xRRGGBB, -1 none
    int lineweight = -1;            // 370
    double ltscale = 1.0;           // 48
    std::int32_t transparency = -1; // 440 raw, -1 none
    const void* data = nullptr;     // the typed data, see as<T>()
    // VERTEX records of a POLYLINE, ATTRIB records of an INSERT; a SEQEND
    // that closed them is the last child.
    std::span<const Entity> children;

    // Typed data, or null when the entity is not of a type T covers:
    // e.as<LineData>(), e.as<TextData>() (TEXT, ATTRIB, ATTDEF), ...
    template <class T>
    const T* as() const {
        return T::accepts(kind) ? static_cast<const T*>(data) : nullptr;
    }
    // ATTRIB children of an INSERT (without the SEQEND).
    std::vector<const Entity*> attribs() const;
};

struct Class : Record {
    std::string_view dxf_name;   // 1
    std::string_view cpp_name;   // 2
    std::string_view app_name;   // 3
    int flags = 0;               // 90 proxy capabilities
    int instances = 0;           // 91
    bool proxy = false;          // 280 was-a-proxy
    bool is_entity = false;      // 281
};

struct TableEntry : Record {
    std::string_view name;  // 2
    int flags = 0;          // 70 (the standard flags; insertion units in BLOCK_RECORD)
};

struct Layer : TableEntry {
    int color = 7;                  // 62 as written; negative = layer off
    std::int32_t true_color = -1;   // 420
    std::string_view linetype = "Continuous";
    bool plot = true;               // 290
    int lineweight = -3;            // 370
    std::uint64_t plotstyle = 0;    // 390
    std::uint64_t material = 0;     // 347
    bool frozen() const { return (flags & 1) != 0; }
    bool locked() const { return (flags & 4) != 0; }
    bool off() const { return color < 0; }
};

struct LinetypeElement {
    double length = 0.0;   // 49: dash > 0, gap < 0, dot 0
    int type = 0;          // 74: 0 plain, 2 text, 4 shape (bits: 1 absolute rotation, 2 text, 4 shape)
    int shape = 0;         // 75
    std::uint64_t style = 0;  // 340
    double scale = 1.0;    // 46
    double rotation = 0.0; // 50
    double x = 0.0, y = 0.0;  // 44, 45
    std::string_view text; // 9
};

struct Linetype : TableEntry {
    std::string_view description;  // 3
    int alignment = 65;            // 72 ('A')
    double total_length = 0.0;     // 40
    std::span<const LinetypeElement> elements;
};

struct TextStyle : TableEntry {
    double fixed_height = 0.0;  // 40
    double width = 1.0;         // 41
    double oblique = 0.0;       // 50
    int generation = 0;         // 71
    double last_height = 2.5;   // 42
    std::string_view font;      // 3 file name
    std::string_view bigfont;   // 4
    // TrueType extended font data (XDATA ACAD: 1000 family, 1071 flags).
    bool has_font_data = false;
    std::string_view family;
    bool italic = false;
    bool bold = false;
};

// A dimension style: its variables stay as tags, read by name through the
// table of dimvars.h (dimstyle.get("dimtol")).
struct DimStyle : TableEntry {
    // The tag of a variable by its name ("dimscale", any case), or null.
    const Tag* get(std::string_view var) const;
    std::optional<double> real(std::string_view var) const;
};

struct AppId : TableEntry {};

struct BlockRecord : TableEntry {
    std::uint64_t layout = 0;  // 340
    int units = 0;             // 70
    bool explodable = true;    // 280
    bool scalable = true;      // 281
};

struct VPort : TableEntry {
    Vec2 lower_left, upper_right{1.0, 1.0};  // 10, 11
    Vec2 center;                   // 12
    Vec2 snap_base, snap_spacing;  // 13, 14
    Vec2 grid_spacing;             // 15
    Vec3 direction = Z_AXIS;       // 16
    Vec3 target;                   // 17
    double height = 1.0;           // 40
    double aspect = 1.0;           // 41
    double lens = 50.0;            // 42
    double snap_rotation = 0.0;    // 50
    double twist = 0.0;            // 51
};

// A table's TABLE record and, for tables without typed entries (VIEW, UCS
// and any other), its entries.
struct Table {
    std::string_view name;  // 2 of the TABLE record
    Record head;
    std::vector<TableEntry> entries;  // only for tables without typed entries
};

struct Block : Record {
    std::string_view name;          // 2
    std::string_view name2;         // 3
    int flags = 0;                  // 70: 1 anonymous, 2 attributes, 4 xref, 8 overlay, 16 external, 32 resolved, 64 referenced
    Vec3 base;                      // 10
    std::string_view xref_path;     // 1
    std::string_view description;   // 4
    std::string_view layer = "0";   // 8
    bool paperspace = false;        // 67
    std::vector<Entity> entities;
    Record end;                     // ENDBLK
    bool is_model_space() const;
    bool is_paper_space() const;
};

enum class ObjectType : std::uint8_t { Unknown, Dictionary, ImageDef, Layout };

struct DictEntry {
    std::string_view name;     // 3
    std::uint64_t handle = 0;  // 350 or 360
};

struct DictionaryData {
    static bool accepts(ObjectType t) { return t == ObjectType::Dictionary; }
    std::span<const DictEntry> entries;
    bool hard_owner = false;  // 280
    int cloning = 1;          // 281
    std::uint64_t find(std::string_view name) const;
};

struct ImageDefData {
    static bool accepts(ObjectType t) { return t == ObjectType::ImageDef; }
    std::string_view file_name;  // 1
    Vec2 size;                   // 10: pixels
    Vec2 pixel_size{1.0, 1.0};   // 11: drawing units of one pixel
    bool loaded = true;          // 280
    int units = 0;               // 281
};

struct LayoutData {
    static bool accepts(ObjectType t) { return t == ObjectType::Layout; }
    std::string_view name;           // 1
    int flags = 0;                   // 70
    int tab_order = 0;               // 71
    std::uint64_t block_record = 0;  // 330 of AcDbLayout
};

struct Object : Record {
    ObjectType kind = ObjectType::Unknown;
    const void* data = nullptr;
    template <class T>
    const T* as() const {
        return T::accepts(kind) ? static_cast<const T*>(data) : nullptr;
    }
};

struct HeaderVar {
    std::string_view name;  // "$ACADVER"
    Tags tags;              // the value tags after the 9 tag
    double real(double def = 0.0) const;
    std::int64_t integer(std::int64_t def = 0) const;
    std::string_view string(std::string_view def = {}) const;
    Vec3 point(Vec3 def = {}) const;
};

struct CustomProperty {
    std::string_view tag;    // $CUSTOMPROPERTYTAG
    std::string_view value;  // $CUSTOMPROPERTY
};

struct Header {
    std::vector<HeaderVar> vars;          // in file order
    std::vector<CustomProperty> custom;   // in file order
    const HeaderVar* find(std::string_view name) const;  // "$DIMSCALE", any case
    std::optional<double> real(std::string_view name) const;
    std::optional<std::int64_t> integer(std::string_view name) const;
    std::optional<std::string_view> string(std::string_view name) const;
    std::optional<std::string_view> custom_property(std::string_view tag) const;
};

// A section other than the six the model types (THUMBNAILIMAGE, ACDSDATA, ...).
struct RawSection {
    std::string_view name;
    Tags tags;  // between the name tag and ENDSEC
};

// The entities of one space out of a list that holds both (a plain forward
// range: for (const Entity& e : doc.modelspace())).
class SpaceRange {
public:
    class iterator {
    public:
        using value_type = Entity;
        using difference_type = std::ptrdiff_t;
        iterator() = default;
        iterator(const Entity* p, const Entity* end, bool paper) : p_(p), end_(end), paper_(paper) { skip(); }
        const Entity& operator*() const { return *p_; }
        const Entity* operator->() const { return p_; }
        iterator& operator++() {
            ++p_;
            skip();
            return *this;
        }
        iterator operator++(int) {
            iterator t = *this;
            ++*this;
            return t;
        }
        bool operator==(const iterator& o) const { return p_ == o.p_; }

    private:
        const Entity* p_ = nullptr;
        const Entity* end_ = nullptr;
        bool paper_ = false;
        void skip() {
            while (p_ != end_ && p_->paperspace != paper_) ++p_;
        }
    };
    SpaceRange(const std::vector<Entity>* v, bool paper) : v_(v), paper_(paper) {}
    iterator begin() const { return {v_->data(), v_->data() + v_->size(), paper_}; }
    iterator end() const { return {v_->data() + v_->size(), v_->data() + v_->size(), paper_}; }
    std::size_t count() const {
        std::size_t n = 0;
        for (auto it = begin(); it != end(); ++it) ++n;
        return n;
    }

private:
    const std::vector<Entity>* v_;
    bool paper_;
};

class Document {
public:
    Document();
    ~Document();
    Document(Document&&) noexcept;
    Document& operator=(Document&&) noexcept;

    std::string_view version = "AC1009";  // $ACADVER
    int codepage = 1252;                  // of $DWGCODEPAGE (strings are UTF-8 in the model)
    bool binary = false;                  // read from binary DXF
    Audit audit;                          // what the reader repaired

    Header header;
    std::vector<Class> classes;
    std::vector<Table> tables;            // every table's head, in file order
    std::vector<Layer> layers;
    std::vector<Linetype> linetypes;
    std::vector<TextStyle> styles;
    std::vector<DimStyle> dimstyles;
    std::vector<AppId> appids;
    std::vector<BlockRecord> block_records;
    std::vector<VPort> vports;
    std::vector<Block> blocks;
    std::vector<Entity> entities;         // the ENTITIES section in file order
    std::vector<Object> objects;
    std::vector<RawSection> other_sections;

    // The version as a number: "AC1015" -> 1015 (1009 when unreadable).
    int version_number() const;
    // Entities of the ENTITIES section in model space / paper space, in file order.
    SpaceRange modelspace() const { return {&entities, false}; }
    SpaceRange paperspace() const { return {&entities, true}; }

    // Lookups by name, case-insensitive as DXF names are; null when absent.
    const Layer* layer(std::string_view name) const;
    const Linetype* linetype(std::string_view name) const;
    const TextStyle* style(std::string_view name) const;
    const DimStyle* dimstyle(std::string_view name) const;
    const AppId* appid(std::string_view name) const;
    const BlockRecord* block_record(std::string_view name) const;
    const Block* block(std::string_view name) const;

    // Any record by handle (entity, child entity, object, table entry, table
    // head, block); null when absent.
    const Record* record(std::uint64_t handle) const;
    const Entity* entity(std::uint64_t handle) const;
    const Object* object(std::uint64_t handle) const;
    // The root dictionary (first object of OBJECTS) and a named object of it.
    const Object* root_dictionary() const;
    const Object* named_object(std::string_view name) const;

    // How deep block references nest below the block `name` (0 for a block
    // that inserts none); limits.max_block_nesting + 1 when deeper or when
    // the references form a cycle. Unknown blocks count as empty.
    int block_nesting(std::string_view name) const;

    // Lookups index the document on first use; after records were added or
    // removed the index must be dropped.
    void invalidate_index();

    // Storage of the document. New records made by a writer keep their
    // strings, arrays and typed data here.
    Arena& arena() { return *arena_; }
    const Limits& limits() const { return limits_; }

private:
    friend class Builder;
    BigBlock buffer_;
    std::vector<Tag, BigAllocator<Tag>> tags_;
    std::unique_ptr<Arena> arena_;
    Limits limits_;

    struct Index;
    mutable std::unique_ptr<Index> index_;
    const Index& index() const;
};

}  // namespace vm::dxf
