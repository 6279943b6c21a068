// The document frame of the writer: versions, the standard set-up, tables,
// header, classes, blocks, objects and saving.
#include "fileio/dxf/writer.h"

#include <algorithm>
#include <limits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <random>
#include <unordered_map>

#include "core/services/backup.h"
#include "core/services/path_utf8.h"
#include "fileio/dxf/bigmem.h"
#include "fileio/dxf/codepage.h"
#include "fileio/dxf/versions.h"
#include "fileio/dxf/writer_names.h"
#include "fileio/dxf/writer_out.h"

namespace vm::dxf {

namespace {

// Ascending codes, in the spelling that goes into the file. The constructor parses the digits
// after "AC", so an entry must keep two letters followed by a number.
constexpr std::string_view VERSIONS[] = {"AC1009", "AC1015", "AC1018", "AC1021", "AC1024", "AC1027", "AC1032"};

// The argument is first tried as a name that acad_version can translate; if that gives nothing,
// the text itself is taken as a code. Both routes end in the same case-insensitive comparison, and
// the result is the list's own spelling, so "ac1015" comes back as "AC1015". Text that matches no
// entry throws.
std::string checked_version(std::string_view v) {
    std::string_view code = acad_version(v);
    if (code.empty()) code = v;
    for (auto known : VERSIONS)
        if (iequals(known, code)) return std::string(known);
    throw DxfError("Nieobsługiwana wersja DXF: " + std::string(v));
}

// The arrowhead blocks this writer can draw, by the name dimblk uses.
struct Arrow {
    std::string_view key;    // upper case, as given to dim_arrow
    std::string_view block;  // the block's name
};
constexpr Arrow ARROWS[] = {
    {"CLOSEDBLANK", "_ClosedBlank"}, {"CLOSED", "_Closed"},     {"OPEN", "_Open"},   {"OBLIQUE", "_Oblique"},
    {"ARCHTICK", "_ArchTick"},       {"DOT", "_Dot"},           {"DOTSMALL", "_DotSmall"}, {"DOTBLANK", "_DotBlank"},
    {"SMALL", "_Small"},             {"NONE", "_None"},
};

}  // namespace

// ---------------------------------------------------------------- state

struct NewDocument::Impl {
    // The next free handle. It starts at 1 because 0 is used throughout for "none": no image
    // dictionary yet, no block record in R12, no owner for the root dictionary. write_header puts
    // this number into $HANDSEED.
    std::uint64_t next = 1;

    // Table heads.
    std::uint64_t t_vport = 0, t_ltype = 0, t_layer = 0, t_style = 0, t_view = 0, t_ucs = 0, t_appid = 0,
                  t_dimstyle = 0, t_block_record = 0;
    std::uint64_t vport_active = 0;

    struct Layer {
        LayerDef def;
        std::uint64_t handle = 0;
    };
    // A deque, because layer() returns a reference to the stored LayerDef: appending to a deque
    // leaves references to its elements valid, while a growing vector would move them. The index
    // holds positions, so entries may be appended but not removed or reordered.
    std::deque<Layer> layers;
    NameIndex layer_index;
    struct Linetype {
        LinetypeDef def;
        std::uint64_t handle = 0;
    };
    std::deque<Linetype> linetypes;
    NameIndex linetype_index;
    struct Style {
        TextStyleDef def;
        std::uint64_t handle = 0;
    };
    std::deque<Style> styles;
    NameIndex style_index;
    struct Named {
        std::string name;
        std::uint64_t handle = 0;
    };
    std::deque<Named> appids;
    NameIndex appid_index;
    std::deque<Named> dimstyles;
    NameIndex dimstyle_index;

    // Blocks: one per space, in the order of spaces_.
    struct BlockInfo {
        Vec3 base;
        int flags = 0;
        // Both handles are taken when the block is added, since the writing methods are const and
        // cannot ask for new ones.
        std::uint64_t begin = 0, end = 0;  // BLOCK and ENDBLK
        std::uint64_t layout = 0;
        bool paper = false;
    };
    // Runs parallel to spaces_: blocks[i] describes spaces_[i], and block_index stores the same i.
    // add_block appends to all three together. Position 0 is model space and position 1 is paper
    // space.
    std::vector<BlockInfo> blocks;
    NameIndex block_index;
    // The last number tried for each kind letter. A letter seen for the first time starts at 0 and
    // is incremented before use, so numbering begins at 1.
    std::unordered_map<char, int> anonymous;

    // Objects.
    std::uint64_t root = 0, groups = 0, layouts = 0, mlinestyles = 0, mline_standard = 0, plotsettings = 0,
                  plotstyles = 0, plotstyle_normal = 0, layout_model = 0, layout_paper = 0;
    // Both stay 0 until the first add_image_def. A non-zero image_dict is the sign for
    // write_classes and write_objects to write the image classes, the dictionary and the raster
    // variables.
    std::uint64_t image_dict = 0, image_vars = 0;
    struct ImageDef {
        std::string file;
        std::string key;  // entry of the image dictionary
        ImageDefData data;
        std::uint64_t handle = 0;
        // Each pair becomes one IMAGEDEF_REACTOR object owned by the image, and its first half is
        // also listed among the definition's own reactors.
        std::vector<std::pair<std::uint64_t, std::uint64_t>> reactors;  // (reactor, image)
    };
    std::vector<ImageDef> image_defs;
    // Counts the calls of add_image_reactor over all definitions; it supplies the instance counts
    // of IMAGE and IMAGEDEF_REACTOR in the classes section.
    std::size_t images = 0;

    // Model-space extents.
    bool has_extents = false;
    // Meaningful only once has_extents is set. Before that the header and layouts write the origin
    // for both corners, and the active view uses a 420 by 297 area.
    Vec3 lo, hi;
};

// Handles are consecutive and never given back, so the same sequence of calls produces the same
// handles in the file.
std::uint64_t NewDocument::new_handle() { return impl_->next++; }

// ---------------------------------------------------------------- set-up

NewDocument::NewDocument(std::string_view version, const WriteOptions& options)
    : version_(checked_version(version)), options_(options), impl_(std::make_unique<Impl>()) {
    // "AC1015" gives 1015. Every version branch in the writer compares this number, so 1015 and
    // above means R2000 or later and anything below it means R12.
    vnum_ = static_cast<int>(std::stoi(version_.substr(2)));
    // Zero stands for the default. It is replaced before the check below, so that check and all
    // later text conversion see a real code page.
    if (!options_.codepage) options_.codepage = 1250;
    if (codepage_name(options_.codepage).empty())
        throw DxfError("Nieobsługiwana strona kodowa DXF: " + std::to_string(options_.codepage));
    // Header values are formatted as soon as they are set, which needs the document's version and
    // code page. The pointer ties the header writer to the address of this document.
    header_.doc_ = this;
    Impl& m = *impl_;
    const bool r2000 = vnum_ >= 1015;

    // The order of these calls fixes the numbers: the eight tables get 1 to 8. From R2000 on the
    // block record table gets 9 and the active viewport 10; in R12 the viewport gets 9 and
    // t_block_record stays 0.
    m.t_vport = new_handle();
    m.t_ltype = new_handle();
    m.t_layer = new_handle();
    m.t_style = new_handle();
    m.t_view = new_handle();
    m.t_ucs = new_handle();
    m.t_appid = new_handle();
    m.t_dimstyle = new_handle();
    if (r2000) m.t_block_record = new_handle();
    m.vport_active = new_handle();

    if (r2000) {
        add_linetype({"ByBlock", "", {}});
        add_linetype({"ByLayer", "", {}});
        add_linetype({"Continuous", "Solid line", {}});
    } else {
        // R12 knows BYBLOCK and BYLAYER without table entries.
        add_linetype({"CONTINUOUS", "Solid line", {}});
    }
    // Layer "0" has to exist in every file because write_blocks puts its BLOCK and ENDBLK records
    // on it by name. Its linetype is the continuous one registered just above, which write_tables
    // will look up.
    layer("0");
    TextStyleDef standard;
    standard.name = "Standard";
    add_text_style(standard);
    add_appid("ACAD");
    // The entry is pushed directly with position 0 in the index. dimstyle_ref turns an empty name
    // into "Standard", so this entry must be present before any dimension is added.
    m.dimstyles.push_back({"Standard", new_handle()});
    m.dimstyle_index.add(m.dimstyles.back().name, 0);

    if (r2000) {
        // These objects refer to one another by handle, and the layouts are also named in the
        // block records. Reserving all the handles here lets write_objects write a reference
        // before the object it points to.
        m.root = new_handle();
        m.groups = new_handle();
        m.layouts = new_handle();
        m.mlinestyles = new_handle();
        m.mline_standard = new_handle();
        m.plotsettings = new_handle();
        m.plotstyles = new_handle();
        m.plotstyle_normal = new_handle();
        m.layout_model = new_handle();
        m.layout_paper = new_handle();
    }
    // Model space first, then paper space (R12 needs no block for either).
    auto& ms = add_block(r2000 ? "*Model_Space" : "$MODEL_SPACE");
    // The order of the two calls is a fixed rule: write takes the ENTITIES section from the first
    // space, and write_objects links the layouts to spaces 0 and 1. The reference ms stays good
    // when this call enlarges spaces_, because the vector holds pointers to the Space objects.
    auto& ps = add_block(r2000 ? "*Paper_Space" : "$PAPER_SPACE");
    ms.model_ = true;
    // The layout handles are 0 in R12, where no LAYOUT objects are written. Blocks added later
    // keep layout 0, which says they belong to no layout.
    m.blocks[0].layout = m.layout_model;
    m.blocks[1].layout = m.layout_paper;
    m.blocks[1].paper = true;
    (void)ps;
}

NewDocument::~NewDocument() = default;

// ---------------------------------------------------------------- tables

LayerDef& NewDocument::layer(std::string_view name) {
    Impl& m = *impl_;
    const std::string n = table_name(name);
    // A known layer is returned as it stands, so a second call with the same name edits the
    // existing definition instead of resetting it. No handle is used up in that case.
    if (auto i = m.layer_index.find(n)) return m.layers[*i].def;
    LayerDef def;
    def.name = n;
    // The spelling follows the continuous linetype that the constructor registers for the same
    // version.
    def.linetype = vnum_ >= 1015 ? "Continuous" : "CONTINUOUS";
    m.layers.push_back({std::move(def), new_handle()});
    m.layer_index.add(m.layers.back().def.name, m.layers.size() - 1);
    return m.layers.back().def;
}

bool NewDocument::has_layer(std::string_view name) const { return impl_->layer_index.find(table_name(name)).has_value(); }

// Makes sure an entity's layer has a table entry before the entity refers to it. The name is
// looked up as given first; only a miss goes through layer(), which normalises the name, searches
// again and creates the layer with defaults if needed.
void NewDocument::use_layer(std::string_view name) {
    // Entities come in runs on one layer: the last one needs no lookup.
    if (name == last_layer_) return;
    if (!impl_->layer_index.find(name)) layer(name);
    // Remembered only after the layer is known to exist: if layer() throws, the next call with the
    // same name tries again instead of taking the short way out.
    last_layer_ = name;
}

// The first definition of a name wins: a repeated name returns false and changes nothing. The
// pattern is checked before anything is stored, so a NaN or infinite element throws without
// leaving a half-made entry or a used handle.
bool NewDocument::add_linetype(const LinetypeDef& lt) {
    Impl& m = *impl_;
    const std::string n = table_name(lt.name);
    if (m.linetype_index.find(n)) return false;
    for (double v : lt.pattern)
        if (!std::isfinite(v)) throw DxfError("Nieprawidłowy wzór rodzaju linii „" + n + "”.");
    LinetypeDef def = lt;
    def.name = n;
    m.linetypes.push_back({std::move(def), new_handle()});
    m.linetype_index.add(m.linetypes.back().def.name, m.linetypes.size() - 1);
    return true;
}

bool NewDocument::has_linetype(std::string_view name) const {
    return impl_->linetype_index.find(table_name(name)).has_value();
}

// Returns the spelling of the table entry, so that the reference and the entry agree letter for
// letter. For BYLAYER and BYBLOCK without an entry the caller's own view comes back, so its text
// must outlive the use. The entity argument serves only the error message.
std::string_view NewDocument::linetype_ref(std::string_view name, std::string_view entity) const {
    if (auto i = impl_->linetype_index.find(name)) return impl_->linetypes[*i].def.name;
    // BYLAYER and BYBLOCK are understood in every version.
    if (iequals(name, "BYLAYER") || iequals(name, "BYBLOCK")) return name;
    throw DxfError("Rodzaj linii „" + std::string(name) + "” obiektu " + std::string(entity) +
                   " nie jest zdefiniowany w pliku DXF.");
}

// Same rule as for linetypes: the first definition stays and a repeat returns false. The
// constructor has already added "Standard", so a caller cannot replace it here, and styles.front()
// stays that style, on which the DIMSTYLE table relies.
bool NewDocument::add_text_style(const TextStyleDef& st) {
    Impl& m = *impl_;
    const std::string n = table_name(st.name);
    if (m.style_index.find(n)) return false;
    TextStyleDef def = st;
    def.name = n;
    m.styles.push_back({std::move(def), new_handle()});
    m.style_index.add(m.styles.back().def.name, m.styles.size() - 1);
    return true;
}

bool NewDocument::has_text_style(std::string_view name) const {
    return impl_->style_index.find(table_name(name)).has_value();
}

// An empty name means "Standard". The view returned points into the style table and not into the
// argument, so the caller's string may go away.
std::string_view NewDocument::style_ref(std::string_view name, std::string_view entity) const {
    if (name.empty()) name = "Standard";
    if (auto i = impl_->style_index.find(name)) return impl_->styles[*i].def.name;
    throw DxfError("Styl tekstu „" + std::string(name) + "” obiektu " + std::string(entity) +
                   " nie jest zdefiniowany w pliku DXF.");
}

// A repeated name is ignored without using a handle.
void NewDocument::add_appid(std::string_view name) {
    Impl& m = *impl_;
    const std::string n = table_name(name);
    if (m.appid_index.find(n)) return;
    m.appids.push_back({n, new_handle()});
    m.appid_index.add(m.appids.back().name, m.appids.size() - 1);
}

bool NewDocument::has_appid(std::string_view name) const { return impl_->appid_index.find(table_name(name)).has_value(); }

// The quick lookup takes the name as given. On a miss add_appid normalises it and searches again,
// so a name that differs from its entry only by that step does not get a second one.
void NewDocument::use_appid(std::string_view name) {
    if (!impl_->appid_index.find(name)) add_appid(name);
}

bool NewDocument::has_dimstyle(std::string_view name) const {
    return impl_->dimstyle_index.find(table_name(name)).has_value();
}

std::string_view NewDocument::dimstyle_ref(std::string_view name, std::string_view entity) const {
    if (name.empty()) name = "Standard";
    if (auto i = impl_->dimstyle_index.find(name)) return impl_->dimstyles[*i].name;
    throw DxfError("Styl wymiarowania „" + std::string(name) + "” obiektu " + std::string(entity) +
                   " nie jest zdefiniowany w pliku DXF.");
}

// ---------------------------------------------------------------- blocks

Space& NewDocument::add_block(std::string_view name, Vec3 base, int flags) {
    Impl& m = *impl_;
    const std::string n = table_name(name);
    // A repeat is an error here, unlike in the other tables: the caller goes on to fill the
    // returned Space, and handing out the existing one would mix the contents of two blocks.
    if (m.block_index.find(n)) throw DxfError("Blok „" + n + "” już istnieje w pliku DXF.");
    for (double v : {base.x, base.y, base.z})
        if (!std::isfinite(v)) throw DxfError("Nieprawidłowy punkt bazowy bloku „" + n + "”.");
    // Both checks above come before the first handle and the first push, so a refused block leaves
    // the document as it was. R12 has no block records, hence 0.
    const std::uint64_t record = vnum_ >= 1015 ? new_handle() : 0;
    // The Space receives its own position: the size is read before the push, so the first block
    // gets 0 and the second gets 1.
    spaces_.push_back(std::unique_ptr<Space>(new Space(*this, spaces_.size(), n, record)));
    Impl::BlockInfo info;
    info.base = base;
    info.flags = flags;
    info.begin = new_handle();
    info.end = new_handle();
    m.blocks.push_back(info);
    m.block_index.add(spaces_.back()->name(), spaces_.size() - 1);
    return *spaces_.back();
}

// Tries numbers upward until a name is free. The first call for 'D' gives "*D1", or "*D2" if a
// block was already added under the name "*D1". Block flag 1 marks the block as anonymous.
Space& NewDocument::add_anonymous_block(char kind) {
    Impl& m = *impl_;
    for (;;) {
        const std::string name = std::string("*") + kind + std::to_string(++m.anonymous[kind]);
        if (!m.block_index.find(name)) return add_block(name, {}, 1);
    }
}

// Returns null for an unknown name. The pointer stays good while more blocks are added, since
// growing spaces_ moves only the owning pointers.
Space* NewDocument::block(std::string_view name) {
    if (auto i = impl_->block_index.find(name)) return spaces_[*i].get();
    return nullptr;
}

// Turns an arrow name into the override that points at its block, and draws that block on first
// use. An empty name or CLOSEDFILLED gives no override, because the filled arrow is the format's
// default and needs no block.
std::optional<DimOverride> NewDocument::dim_arrow(std::string_view name) {
    std::string key(name);
    // Only ASCII letters are raised, independent of the locale; 32 is the distance between a small
    // letter and its capital. The keys in ARROWS are upper case, so this makes the comparison
    // case-insensitive.
    for (char& c : key)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    if (key.empty() || key == "CLOSEDFILLED") return std::nullopt;
    const Arrow* arrow = nullptr;
    for (const auto& a : ARROWS)
        if (a.key == key) arrow = &a;
    if (!arrow) throw DxfError("Nieznany grot wymiaru: " + std::string(name));
    // A block that already bears the name is used with whatever contents it has, so each arrowhead
    // is drawn once however many dimensions ask for it.
    Space* b = block(arrow->block);
    if (!b) {
        b = &add_block(arrow->block);
        // Arrowheads of unit size with the tip at the origin and the body
        // along -X, the way dimension arrowhead blocks are defined. Only
        // lines, solids and circles: plain records that every reader takes
        // in blocks of every version.
        const double h = 1.0 / 6.0;
        Attribs by_block;
        // Colour 0 is BYBLOCK, so the arrowhead takes the colour of the dimension that uses it.
        by_block.color = 0;
        auto line = [&](double x1, double y1, double x2, double y2) {
            b->add_line({.start = {x1, y1, 0}, .end = {x2, y2, 0}}, by_block);
        };
        auto disc = [&](double r) {
            // A filled disc as a fan of solids.
            constexpr int N = 16;
            // Sixteen wedges of 22.5 degrees share the centre. The end angle of one wedge is
            // computed by the same expression as the start angle of the next, so neighbouring
            // edges coincide without gaps.
            for (int i = 0; i < N; ++i) {
                SolidData s;
                const double a0 = 2 * std::numbers::pi * i / N, a1 = 2 * std::numbers::pi * (i + 1) / N;
                s.corners[0] = {0, 0, 0};
                s.corners[1] = {r * std::cos(a0), r * std::sin(a0), 0};
                s.corners[2] = {r * std::cos(a1), r * std::sin(a1), 0};
                // 7 is binary 111, one bit for each of the three corners set above; the fourth
                // corner is left unset.
                s.present = 7;
                b->add_solid(s, by_block);
            }
        };
        // NONE matches none of the branches below: its block is created but stays empty, and an
        // empty block is what draws no arrowhead.
        const std::string_view k = arrow->key;
        if (k == "CLOSEDBLANK" || k == "CLOSED") {
            line(-1, h, 0, 0);
            line(0, 0, -1, -h);
            line(-1, -h, -1, h);
            // CLOSED differs from CLOSEDBLANK by this line alone, which carries the dimension line
            // through the outline to the tip.
            if (k == "CLOSED") line(-1, 0, 0, 0);
        } else if (k == "OPEN") {
            line(-1, h, 0, 0);
            line(0, 0, -1, -h);
            line(-1, 0, 0, 0);
        } else if (k == "OBLIQUE" || k == "ARCHTICK") {
            line(-0.5, -0.5, 0.5, 0.5);
        } else if (k == "DOT" || k == "DOTSMALL") {
            // The small dot has a quarter of the radius. Only the large one gets a tail, which
            // runs from -1, where the dimension line stops, to the edge of the disc at -0.25.
            disc(k == "DOT" ? 0.25 : 0.0625);
            if (k == "DOT") line(-1, 0, -0.25, 0);
        } else if (k == "DOTBLANK") {
            b->add_circle({.center = {0, 0, 0}, .radius = 0.5}, by_block);
            line(-1, 0, -0.5, 0);
        } else if (k == "SMALL") {
            b->add_circle({.center = {0, 0, 0}, .radius = 0.25}, by_block);
        }
    }
    // From R2000 on the override holds the handle of the block record, as extended data code 1005.
    // R12 has no block records, so the block is named by text under code 1000.
    if (vnum_ >= 1015) return DimOverride{dimvar_code("dimblk"), Tag::integer(1005, static_cast<std::int64_t>(b->block_record()))};
    return DimOverride{dimvar_code("dimblk_name"), Tag::text(1000, b->name())};
}

// ---------------------------------------------------------------- images

std::uint64_t NewDocument::add_image_def(const ImageDefData& d) {
    if (vnum_ < 1015) throw DxfError("Wersja DXF R12 nie obsługuje obrazów (IMAGEDEF).");
    for (double v : {d.size.x, d.size.y, d.pixel_size.x, d.pixel_size.y})
        if (!std::isfinite(v)) throw DxfError("Nieprawidłowy rozmiar obrazu „" + std::string(d.file_name) + "”.");
    Impl& m = *impl_;
    // The dictionary and the raster variables come with the first image, so a drawing without
    // images contains neither.
    if (!m.image_dict) {
        m.image_dict = new_handle();
        m.image_vars = new_handle();
    }
    Impl::ImageDef def;
    def.file = std::string(d.file_name);
    def.data = d;
    // The file name is kept as an own copy in def.file. Clearing the field in the stored data
    // ensures that nobody later reads text that belonged to the caller.
    def.data.file_name = {};
    // The dictionary key: the file's name without folder and extension.
    std::string stem = def.file;
    // Both separators count, so a Windows path is split the same way on every platform.
    if (auto p = stem.find_last_of("/\\"); p != std::string::npos) stem = stem.substr(p + 1);
    // Only the last extension goes: "plan.v2.png" becomes "plan.v2". A dot in first place is kept,
    // so ".png" stays whole instead of becoming empty.
    if (auto p = stem.rfind('.'); p != std::string::npos && p > 0) stem = stem.substr(0, p);
    stem = table_name(stem.empty() ? std::string("image") : stem);
    std::string key = stem;
    // Dictionary keys must be unique without regard to case. Three files called plan.png in
    // different folders get "plan", "plan_2" and "plan_3"; the suffix is always put on the stem,
    // so suffixes do not pile up.
    for (int n = 2;; ++n) {
        bool used = false;
        for (const auto& other : m.image_defs) used |= iequals(other.key, key);
        if (!used) break;
        key = stem + "_" + std::to_string(n);
    }
    def.key = key;
    def.handle = new_handle();
    m.image_defs.push_back(std::move(def));
    return m.image_defs.back().handle;
}

// Zero tells the caller that the handle is not an image definition of this document.
std::uint64_t NewDocument::image_def_owner(std::uint64_t def) const {
    for (const auto& d : impl_->image_defs)
        if (d.handle == def) return impl_->image_dict;
    return 0;
}

// The caller supplies the handles of the image and its reactor; here they are only recorded, and
// write_objects makes the reactor object from them.
void NewDocument::add_image_reactor(std::uint64_t def, std::uint64_t image, std::uint64_t reactor) {
    for (auto& d : impl_->image_defs)
        if (d.handle == def) d.reactors.push_back({reactor, image});
    ++impl_->images;
}

// ---------------------------------------------------------------- extents

void NewDocument::extend(Vec3 p) {
    Impl& m = *impl_;
    // The first point sets both corners. Starting from zero would pull the origin into the extents
    // of a drawing that lies far from it. With (5, 5, 0) and then (2, 9, 0) the corners become (2,
    // 5, 0) and (5, 9, 0).
    if (!m.has_extents) {
        m.lo = m.hi = p;
        m.has_extents = true;
        return;
    }
    m.lo = {std::min(m.lo.x, p.x), std::min(m.lo.y, p.y), std::min(m.lo.z, p.z)};
    m.hi = {std::max(m.hi.x, p.x), std::max(m.hi.y, p.y), std::max(m.hi.z, p.z)};
}

// Covers a circle lying parallel to the XY plane by two opposite corners of its box: centre (10,
// 5) and radius 3 add the points (7, 2) and (13, 8), both at the centre's height.
void NewDocument::extend(Vec3 c, double r) {
    r = std::fabs(r);
    extend({c.x - r, c.y - r, c.z});
    extend({c.x + r, c.y + r, c.z});
}

// ---------------------------------------------------------------- header

void HeaderWriter::put(std::string_view name, std::string value) {
    // A repeated name replaces the value in its old place, so the order in the header follows the
    // first setting of each variable. The value is finished tag text and not a number.
    for (auto& v : vars_)
        if (iequals(v.name, name)) {
            v.value = std::move(value);
            return;
        }
    vars_.push_back({std::string(name), std::move(value)});
}

namespace {
// The settings must equal those of the writer in write, because the text made here is appended to
// the header unchanged. From AC1021 on DXF text is UTF-8; earlier versions use the code page.
TagWriter value_writer(const NewDocument& d) {
    return TagWriter(d.version_number() >= 1021, d.codepage(), d.options().crlf);
}
}  // namespace

void HeaderWriter::set_int(std::string_view name, std::int64_t v, int code) {
    TagWriter w = value_writer(*doc_);
    w.integer(code, v);
    put(name, w.str());
}

void HeaderWriter::set_real(std::string_view name, double v, int code) {
    TagWriter w = value_writer(*doc_);
    // The context is the variable's name, so a complaint about the number can say which variable
    // it came from.
    w.set_context(name);
    w.real(code, v);
    put(name, w.str());
}

void HeaderWriter::set_string(std::string_view name, std::string_view v, int code) {
    TagWriter w = value_writer(*doc_);
    w.str(code, v);
    put(name, w.str());
}

// The coordinates go out under codes 10 apart, as DXF points do: with code 10 these are 10, 20
// and, if asked for, 30.
void HeaderWriter::set_point(std::string_view name, Vec3 v, bool with_z, int code) {
    TagWriter w = value_writer(*doc_);
    w.set_context(name);
    w.real(code, v.x);
    w.real(code + 10, v.y);
    if (with_z) w.real(code + 20, v.z);
    put(name, w.str());
}

// Answers for values that were set. A variable the writer fills in by default, such as $INSBASE,
// is not reported until someone sets it.
bool HeaderWriter::has(std::string_view name) const {
    for (const auto& v : vars_)
        if (iequals(v.name, name)) return true;
    return false;
}

// Custom properties need AC1018 or later. Tags are compared exactly, unlike variable names, so
// "Author" and "author" are two properties; repeating a tag replaces its value in place.
void HeaderWriter::add_custom(std::string_view tag, std::string_view value) {
    if (doc_->version_number() < 1018)
        throw DxfError("Wersja DXF " + std::string(release_name(doc_->version())) +
                       " nie obsługuje właściwości niestandardowych rysunku.");
    for (auto& c : custom_)
        if (c.first == tag) {
            c.second = std::string(value);
            return;
        }
    custom_.emplace_back(std::string(tag), std::string(value));
}

void NewDocument::write_header(TagWriter& w) const {
    const Impl& m = *impl_;
    w.raw(0, "SECTION");
    w.raw(2, "HEADER");
    auto var = [&](std::string_view name) { w.raw(9, name); };
    var("$ACADVER");
    w.raw(1, version_);
    var("$DWGCODEPAGE");
    // From AC1021 on the text no longer depends on the chosen code page, so a fixed name is
    // written. Earlier versions must name the page the strings were really converted to.
    w.raw(3, vnum_ >= 1021 ? std::string("ANSI_1252") : codepage_name(options_.codepage));
    // Variables with a default of the writer's, replaced by a set value.
    auto with_default = [&](std::string_view name, auto&& fallback) {
        var(name);
        for (const auto& v : header_.vars_)
            if (iequals(v.name, name)) {
                // The stored text already contains its group codes and line ends, so it goes in as
                // it is right after the variable's name.
                w.append(v.value);
                return;
            }
        fallback();
    };
    const Vec3 lo = m.has_extents ? m.lo : Vec3{};
    const Vec3 hi = m.has_extents ? m.hi : Vec3{};
    // A value that is not a number here belongs to no one object: the
    // message names the drawing's extents.
    w.set_context("zakres rysunku");
    with_default("$INSBASE", [&] { w.point(10, {}); });
    with_default("$EXTMIN", [&] { w.point(10, lo); });
    with_default("$EXTMAX", [&] { w.point(10, hi); });
    with_default("$LIMMIN", [&] { w.point2(10, 0.0, 0.0); });
    // An A3 sheet in millimetres, the same size as in the layouts and the default view.
    with_default("$LIMMAX", [&] { w.point2(10, 420.0, 297.0); });
    with_default("$MEASUREMENT", [&] { w.integer(70, 1); });
    if (vnum_ < 1015) {
        var("$HANDLING");
        w.integer(70, 1);
    }
    var("$HANDSEED");
    // Every handle in the file is below this number, so a program that continues the drawing can
    // count on from here. It holds for the sections that follow because writing takes no new
    // handles.
    w.handle(5, m.next);
    static constexpr std::string_view OWN[] = {"$ACADVER", "$DWGCODEPAGE", "$INSBASE", "$EXTMIN", "$EXTMAX",
                                               "$LIMMIN",  "$LIMMAX",      "$MEASUREMENT", "$HANDLING", "$HANDSEED"};
    // The rest of the set variables. Names in OWN are skipped to avoid writing them twice: some
    // were already written with their set value, while $ACADVER, $DWGCODEPAGE, $HANDLING and
    // $HANDSEED are decided by the writer, and a value set for them is not used.
    for (const auto& v : header_.vars_) {
        bool own = false;
        for (auto o : OWN) own |= iequals(o, v.name);
        if (own) continue;
        var(v.name);
        w.append(v.value);
    }
    // Each tag must be followed directly by its value, since nothing but the order joins the two.
    for (const auto& [tag, value] : header_.custom_) {
        var("$CUSTOMPROPERTYTAG");
        w.str(1, tag);
        var("$CUSTOMPROPERTY");
        w.str(1, value);
    }
    w.raw(0, "ENDSEC");
}

// ---------------------------------------------------------------- classes

void NewDocument::write_classes(TagWriter& w) const {
    if (vnum_ < 1015) return;
    const Impl& m = *impl_;
    w.raw(0, "SECTION");
    w.raw(2, "CLASSES");
    auto cls = [&](std::string_view dxf, std::string_view cpp, std::string_view app, int flags, std::size_t count,
                   bool entity) {
        w.raw(0, "CLASS");
        w.raw(1, dxf);
        w.raw(2, cpp);
        w.raw(3, app);
        w.integer(90, flags);
        // The instance count belongs to the class record only from AC1018 on.
        if (vnum_ >= 1018) w.integer(91, static_cast<std::int64_t>(count));
        w.integer(280, 0);
        w.integer(281, entity ? 1 : 0);
    };
    // These two are declared in every file because write_objects writes the plot style dictionary
    // and its placeholder whether or not there are images.
    cls("ACDBDICTIONARYWDFLT", "AcDbDictionaryWithDefault", "ObjectDBX Classes", 0, 1, false);
    cls("ACDBPLACEHOLDER", "AcDbPlaceHolder", "ObjectDBX Classes", 0, 1, false);
    if (m.image_dict) {
        cls("IMAGE", "AcDbRasterImage", "ISM", 127, m.images, true);
        cls("IMAGEDEF", "AcDbRasterImageDef", "ISM", 0, m.image_defs.size(), false);
        cls("IMAGEDEF_REACTOR", "AcDbRasterImageDefReactor", "ISM", 1, m.images, false);
        cls("RASTERVARIABLES", "AcDbRasterVariables", "ISM", 0, 1, false);
    }
    w.raw(0, "ENDSEC");
}

// ---------------------------------------------------------------- tables

void NewDocument::write_tables(TagWriter& w) const {
    const Impl& m = *impl_;
    const bool r2000 = vnum_ >= 1015;
    w.raw(0, "SECTION");
    w.raw(2, "TABLES");

    // Opens a table. The count given here should be the number of entries that follow, so each
    // caller passes the size of the very container it then walks.
    auto head = [&](std::string_view name, std::uint64_t h, std::size_t count) {
        w.raw(0, "TABLE");
        w.raw(2, name);
        if (r2000) {
            // R12 table heads have no handle, only their entries do.
            w.handle(5, h);
            w.raw(330, "0");
            w.raw(100, "AcDbSymbolTable");
        }
        w.integer(70, static_cast<std::int64_t>(count));
        if (r2000 && name == "DIMSTYLE") {
            w.raw(100, "AcDbDimStyleTable");
            w.integer(71, static_cast<std::int64_t>(count));
        }
    };
    auto entry = [&](std::string_view type, std::uint64_t h, std::uint64_t table, std::string_view subclass,
                     std::string_view name, int flags) {
        w.raw(0, type);
        // DIMSTYLE entries carry their handle under 105, because code 5 was already taken by a
        // dimension variable in that table.
        w.handle(type == "DIMSTYLE" ? 105 : 5, h);
        if (r2000) {
            w.handle(330, table);
            w.raw(100, "AcDbSymbolTableRecord");
            w.raw(100, subclass);
        }
        w.str(2, name);
        w.integer(70, flags);
    };
    auto end = [&] { w.raw(0, "ENDTAB"); };

    // VPORT: the active viewport shows the model-space extents.
    head("VPORT", m.t_vport, 1);
    w.set_context("zakres rysunku");  // the active view shows the extents
    {
        entry("VPORT", m.vport_active, m.t_vport, "AcDbViewportTableRecord", r2000 ? "*Active" : "*ACTIVE", 0);
        Vec3 lo = m.has_extents ? m.lo : Vec3{0, 0, 0};
        Vec3 hi = m.has_extents ? m.hi : Vec3{420, 297, 0};
        // Halves first: extents near the largest double (a point at 1e308,
        // a circle of that radius) would overflow the sum and the span, and
        // no drawing of them could be saved.
        double height = std::max(hi.y / 2 - lo.y / 2, (hi.x / 2 - lo.x / 2) / 1.5) * 2.2;
        // A single point or an empty span gives height 0, which no view can have. Written as a
        // negated comparison, the test also catches NaN. The default 420 by 297 area gives halves
        // of 148.5 and 210 / 1.5 = 140, so the height is 148.5 * 2.2 = 326.7, a margin of a tenth.
        if (!(height > 0)) height = 100.0;
        // The factor 2.2 can still push a half span near the largest double to infinity; the cap
        // keeps the number writable.
        height = std::min(height, std::numeric_limits<double>::max());
        w.point2(10, 0.0, 0.0);
        w.point2(11, 1.0, 1.0);
        w.point2(12, lo.x / 2 + hi.x / 2, lo.y / 2 + hi.y / 2);
        w.point2(13, 0.0, 0.0);
        w.point2(14, 10.0, 10.0);
        w.point2(15, 10.0, 10.0);
        w.point(16, {0, 0, 1});
        w.point(17, {0, 0, 0});
        w.real(40, height);
        // Width to height of the view. It has to agree with the divisor 1.5 in the height above,
        // or wide drawings would not fit.
        w.real(41, 1.5);
        w.real(42, 50.0);
        w.real(43, 0.0);
        w.real(44, 0.0);
        w.real(50, 0.0);
        w.real(51, 0.0);
        w.integer(71, 0);
        w.integer(72, 100);
        w.integer(73, 1);
        w.integer(74, 3);
        w.integer(75, 0);
        w.integer(76, 0);
        w.integer(77, 0);
        w.integer(78, 0);
        if (r2000) {
            w.integer(281, 0);
            w.integer(65, 1);
            w.point(110, {0, 0, 0});
            w.point(111, {1, 0, 0});
            w.point(112, {0, 1, 0});
            w.integer(79, 0);
            w.real(146, 0.0);
        }
    }
    end();

    head("LTYPE", m.t_ltype, m.linetypes.size());
    for (const auto& lt : m.linetypes) {
        entry("LTYPE", lt.handle, m.t_ltype, "AcDbLinetypeTableRecord", lt.def.name, 0);
        w.str(3, lt.def.description);
        // 65 is the character code of "A", the alignment type DXF expects here.
        w.integer(72, 65);
        w.integer(73, static_cast<std::int64_t>(lt.def.pattern.size()));
        double total = 0.0;
        // Gaps are negative, so the pattern length is the sum of absolute values: 12.5, -6.25, 0,
        // -6.25 gives 25.
        for (double v : lt.def.pattern) total += std::fabs(v);
        w.real(40, total);
        for (double v : lt.def.pattern) {
            w.real(49, v);
            if (r2000) w.integer(74, 0);
        }
    }
    end();

    head("LAYER", m.t_layer, m.layers.size());
    for (const auto& l : m.layers) {
        const LayerDef& d = l.def;
        // Bit 1 is frozen and bit 4 is locked, so a layer that is both gets 5.
        entry("LAYER", l.handle, m.t_layer, "AcDbLayerTableRecord", d.name, (d.frozen ? 1 : 0) | (d.locked ? 4 : 0));
        // A negative colour means the layer is switched off. The size is brought into 1 to 255
        // first and the sign put back after: -3 stays -3, 0 and 300 become 7, and -300 becomes -7,
        // still off.
        int color = std::abs(d.color);
        if (color < 1 || color > 255) color = 7;
        w.integer(62, d.color < 0 ? -color : color);
        // A negative true_color means none is set. The mask keeps the 24 bits of red, green and
        // blue.
        if (vnum_ >= 1018 && d.true_color >= 0) w.integer(420, d.true_color & 0xFFFFFF);
        // Layers can be edited freely through layer(), so their linetype is first checked here: an
        // undefined one throws during writing, with the layer's name in the message.
        w.str(6, linetype_ref(d.linetype.empty() ? std::string_view("Continuous") : std::string_view(d.linetype),
                              "LAYER " + d.name));
        if (r2000) {
            // Written only for layers that do not plot; without the tag a layer plots.
            if (!d.plot) w.integer(290, 0);
            w.integer(370, d.lineweight);
            w.handle(390, m.plotstyle_normal);
        }
    }
    end();

    head("STYLE", m.t_style, m.styles.size());
    for (const auto& s : m.styles) {
        const TextStyleDef& d = s.def;
        entry("STYLE", s.handle, m.t_style, "AcDbTextStyleTableRecord", d.name, 0);
        w.set_context("STYLE");
        w.real(40, d.fixed_height);
        w.real(41, d.width);
        w.real(50, d.oblique);
        w.integer(71, d.generation);
        w.real(42, d.last_height);
        w.str(3, d.font);
        w.str(4, d.bigfont);
        // Extended data may stand only under a registered application name; the constructor
        // registers "ACAD" for this. A style that is both bold and italic gets 0x3000000.
        if (!d.family.empty()) {
            w.raw(1001, "ACAD");
            w.str(1000, d.family);
            w.integer(1071, (d.italic ? 0x1000000 : 0) | (d.bold ? 0x2000000 : 0));
        }
    }
    end();

    // VIEW and UCS have no entries but are still written as empty tables with their own handles.
    head("VIEW", m.t_view, 0);
    end();
    head("UCS", m.t_ucs, 0);
    end();

    head("APPID", m.t_appid, m.appids.size());
    for (const auto& a : m.appids) entry("APPID", a.handle, m.t_appid, "AcDbRegAppTableRecord", a.name, 0);
    end();

    head("DIMSTYLE", m.t_dimstyle, m.dimstyles.size());
    for (const auto& d : m.dimstyles) {
        entry("DIMSTYLE", d.handle, m.t_dimstyle, "AcDbDimStyleTableRecord", d.name, 0);
        // Metric defaults; the program's own values travel as overrides.
        w.real(41, 2.5);    // dimasz
        w.real(42, 0.625);  // dimexo
        w.real(44, 1.25);   // dimexe
        w.integer(73, 0);   // dimtih
        w.integer(74, 0);   // dimtoh
        w.integer(77, 1);   // dimtad
        w.integer(78, 8);   // dimzin
        w.real(140, 2.5);   // dimtxt
        w.real(147, 0.625); // dimgap
        w.integer(172, 1);  // dimtofl
        if (r2000) {
            w.integer(271, 2);   // dimdec
            w.integer(278, 44);  // dimdsep ","
            w.handle(340, m.styles.front().handle);  // dimtxsty: Standard
        }
    }
    end();

    if (r2000) {
        head("BLOCK_RECORD", m.t_block_record, spaces_.size());
        for (std::size_t i = 0; i < spaces_.size(); ++i) {
            const Space& s = *spaces_[i];
            entry("BLOCK_RECORD", s.block_record(), m.t_block_record, "AcDbBlockTableRecord", s.name(), 0);
            // Links model and paper space to their LAYOUT objects, which point back to these
            // records at their end. For other blocks the handle is 0.
            w.handle(340, m.blocks[i].layout);
            if (vnum_ >= 1021) {
                w.integer(70, 0);
                w.integer(280, 1);
                w.integer(281, 0);
            }
        }
        end();
    }
    w.raw(0, "ENDSEC");
}

// ---------------------------------------------------------------- blocks

void NewDocument::write_blocks(TagWriter& w) const {
    const Impl& m = *impl_;
    const bool r2000 = vnum_ >= 1015;
    w.raw(0, "SECTION");
    w.raw(2, "BLOCKS");
    for (std::size_t i = 0; i < spaces_.size(); ++i) {
        const Space& s = *spaces_[i];
        const Impl::BlockInfo& b = m.blocks[i];
        // The entries are skipped but keep their positions, so i still matches in spaces_ and
        // m.blocks.
        if (!r2000 && i < 2) continue;  // R12 has no blocks for the spaces
        w.raw(0, "BLOCK");
        w.handle(5, b.begin);
        if (r2000) {
            w.handle(330, s.block_record());
            w.raw(100, "AcDbEntity");
        }
        if (b.paper) w.integer(67, 1);
        w.raw(8, "0");
        if (r2000) w.raw(100, "AcDbBlockBegin");
        w.str(2, s.name());
        w.integer(70, b.flags);
        w.point(10, b.base);
        w.str(3, s.name());
        w.raw(1, "");
        // Model-space entities are left out here because write sends them to the ENTITIES section.
        // For the other blocks the stored text is copied between BLOCK and ENDBLK.
        if (i >= 2) s.write_into([&w](std::string_view piece) { w.append(piece); });
        w.raw(0, "ENDBLK");
        w.handle(5, b.end);
        if (r2000) {
            w.handle(330, s.block_record());
            w.raw(100, "AcDbEntity");
        }
        if (b.paper) w.integer(67, 1);
        w.raw(8, "0");
        if (r2000) w.raw(100, "AcDbBlockEnd");
    }
    w.raw(0, "ENDSEC");
}

// ---------------------------------------------------------------- objects

void NewDocument::write_objects(TagWriter& w) const {
    if (vnum_ < 1015) return;
    const Impl& m = *impl_;
    w.raw(0, "SECTION");
    w.raw(2, "OBJECTS");
    auto reactors = [&](std::initializer_list<std::uint64_t> hs) {
        w.raw(102, "{ACAD_REACTORS");
        for (auto h : hs) w.handle(330, h);
        w.raw(102, "}");
    };
    auto dictionary = [&](std::uint64_t h, std::uint64_t owner,
                          const std::vector<std::pair<std::string_view, std::uint64_t>>& entries,
                          std::string_view type = "DICTIONARY") {
        w.raw(0, type);
        w.handle(5, h);
        // Only the root dictionary has owner 0; it gets no reactor list, while the others name
        // their owner as reactor as well as owner.
        if (owner) reactors({owner});
        w.handle(330, owner);
        w.raw(100, "AcDbDictionary");
        w.integer(281, 1);
        for (const auto& [name, eh] : entries) {
            w.str(3, name);
            w.handle(350, eh);
        }
    };

    // The entries stay in alphabetical order, which is why the image entries are inserted after
    // ACAD_GROUP and not put at the end.
    std::vector<std::pair<std::string_view, std::uint64_t>> root = {{"ACAD_GROUP", m.groups}};
    if (m.image_dict) {
        root.push_back({"ACAD_IMAGE_DICT", m.image_dict});
        root.push_back({"ACAD_IMAGE_VARS", m.image_vars});
    }
    root.push_back({"ACAD_LAYOUT", m.layouts});
    root.push_back({"ACAD_MLINESTYLE", m.mlinestyles});
    root.push_back({"ACAD_PLOTSETTINGS", m.plotsettings});
    root.push_back({"ACAD_PLOTSTYLENAME", m.plotstyles});
    dictionary(m.root, 0, root);
    dictionary(m.groups, m.root, {});
    if (m.image_dict) {
        std::vector<std::pair<std::string_view, std::uint64_t>> defs;
        // The keys are taken as views, so d must stay a reference: a copy would die at the end of
        // each round and leave the view pointing nowhere.
        for (const auto& d : m.image_defs) defs.push_back({d.key, d.handle});
        dictionary(m.image_dict, m.root, defs);
        w.raw(0, "RASTERVARIABLES");
        w.handle(5, m.image_vars);
        reactors({m.root});
        w.handle(330, m.root);
        w.raw(100, "AcDbRasterVariables");
        w.integer(90, 0);
        w.integer(70, 0);  // image frames off
        w.integer(71, 1);  // high quality
        w.integer(72, 0);  // no units
    }
    dictionary(m.layouts, m.root, {{"Layout1", m.layout_paper}, {"Model", m.layout_model}});
    dictionary(m.mlinestyles, m.root, {{"Standard", m.mline_standard}});
    dictionary(m.plotsettings, m.root, {});
    // The two tags after this call belong to the same object: they add the subclass with the
    // default entry. Nothing that opens a new object may be put between them and the call.
    dictionary(m.plotstyles, m.root, {{"Normal", m.plotstyle_normal}}, "ACDBDICTIONARYWDFLT");
    w.raw(100, "AcDbDictionaryWithDefault");
    w.handle(340, m.plotstyle_normal);
    w.raw(0, "ACDBPLACEHOLDER");
    w.handle(5, m.plotstyle_normal);
    reactors({m.plotstyles});
    w.handle(330, m.plotstyles);

    w.raw(0, "MLINESTYLE");
    w.handle(5, m.mline_standard);
    reactors({m.mlinestyles});
    w.handle(330, m.mlinestyles);
    w.raw(100, "AcDbMlineStyle");
    w.raw(2, "Standard");
    w.integer(70, 0);
    w.raw(3, "");
    w.integer(62, 256);
    w.real(51, 90.0);
    w.real(52, 90.0);
    // The number of line elements that follow; it must match the number of offsets in the loop
    // below.
    w.integer(71, 2);
    for (double offset : {0.5, -0.5}) {
        w.real(49, offset);
        w.integer(62, 256);
        w.raw(6, "BYLAYER");
    }

    // The same group codes mean different things in the two parts of a LAYOUT: 70 is 688 among the
    // plot settings and 1 after the AcDbLayout marker. A tag must therefore stay on its own side
    // of that marker.
    auto layout = [&](std::uint64_t h, std::string_view name, int order, std::uint64_t record) {
        w.raw(0, "LAYOUT");
        w.handle(5, h);
        reactors({m.layouts});
        w.handle(330, m.layouts);
        w.raw(100, "AcDbPlotSettings");
        w.raw(1, "");
        w.raw(2, "none_device");
        w.raw(4, "ISO_A3_(420.00_x_297.00_MM)");
        w.raw(6, "");
        for (int c : {40, 41, 42, 43}) w.real(c, 0.0);
        w.real(44, 420.0);
        w.real(45, 297.0);
        for (int c : {46, 47, 48, 49, 140, 141}) w.real(c, 0.0);
        w.real(142, 1.0);
        w.real(143, 1.0);
        w.integer(70, 688);
        w.integer(72, 1);
        w.integer(73, 0);
        w.integer(74, 5);
        w.raw(7, "");
        w.integer(75, 16);
        if (vnum_ >= 1018) {
            w.integer(76, 0);
            w.integer(77, 2);
            w.integer(78, 300);
        }
        w.real(147, 1.0);
        w.real(148, 0.0);
        w.real(149, 0.0);
        w.raw(100, "AcDbLayout");
        w.raw(1, name);
        w.integer(70, 1);
        w.integer(71, order);
        w.point2(10, 0.0, 0.0);
        w.point2(11, 420.0, 297.0);
        w.point(12, {});
        w.set_context("zakres rysunku");
        w.point(14, m.has_extents ? m.lo : Vec3{});
        w.point(15, m.has_extents ? m.hi : Vec3{});
        w.real(146, 0.0);
        w.point(13, {});
        w.point(16, {1, 0, 0});
        w.point(17, {0, 1, 0});
        w.integer(76, 0);
        // The second 330 of the object, after the owner near its start, names the block record
        // whose contents the layout shows.
        w.handle(330, record);
    };
    layout(m.layout_paper, "Layout1", 1, spaces_[1]->block_record());
    layout(m.layout_model, "Model", 0, spaces_[0]->block_record());

    for (const auto& d : m.image_defs) {
        w.raw(0, "IMAGEDEF");
        w.handle(5, d.handle);
        w.raw(102, "{ACAD_REACTORS");
        w.handle(330, m.image_dict);
        // The definition lists the dictionary first and then each reactor. The reactor objects
        // themselves follow in a separate pass, after all definitions.
        for (const auto& [reactor, image] : d.reactors) w.handle(330, reactor);
        w.raw(102, "}");
        w.handle(330, m.image_dict);
        w.raw(100, "AcDbRasterImageDef");
        w.integer(90, 0);
        w.str(1, d.file);
        w.set_context("IMAGEDEF");
        w.point2(10, d.data.size);
        w.point2(11, d.data.pixel_size);
        w.integer(280, d.data.loaded ? 1 : 0);
        w.integer(281, d.data.units);
    }
    for (const auto& d : m.image_defs)
        for (const auto& [reactor, image] : d.reactors) {
            w.raw(0, "IMAGEDEF_REACTOR");
            w.handle(5, reactor);
            w.handle(330, image);
            w.raw(100, "AcDbRasterImageDefReactor");
            w.integer(90, 2);
            w.handle(330, image);
        }
    w.raw(0, "ENDSEC");
}

// ---------------------------------------------------------------- output

void NewDocument::write(const std::function<void(std::string_view)>& sink) const {
    // The frame before and after the entities is small and made whole; the
    // entities go to the sink straight from their blocks.
    TagWriter front(vnum_ >= 1021, options_.codepage, options_.crlf);
    // The calls follow the section order of a DXF file. Front ends with ENTITIES opened and back
    // begins by closing it, so the model-space text fits exactly between the two. Both are
    // complete before the sink gets its first piece, so an error such as a layer's undefined
    // linetype arises before any output.
    write_header(front);
    write_classes(front);
    write_tables(front);
    write_blocks(front);
    front.raw(0, "SECTION");
    front.raw(2, "ENTITIES");
    TagWriter back(vnum_ >= 1021, options_.codepage, options_.crlf);
    back.raw(0, "ENDSEC");
    write_objects(back);
    back.raw(0, "EOF");
    front.chain().pieces(0, front.size(), sink);
    spaces_.front()->write_into(sink);
    back.chain().pieces(0, back.size(), sink);
}

// The reserve is an estimate: 64 KB for the frame plus the text of every space, and a sixteenth on
// top, so 1,600,000 bytes reserve 1,700,000. A larger file still works, as the string then grows
// by itself.
std::string NewDocument::to_bytes() const {
    std::string out;
    std::size_t estimate = 64 * 1024;
    for (const auto& s : spaces_) estimate += s->out_->size();
    out.reserve(estimate + estimate / 16);
    // Comes after the reserve, when the big buffer exists, and before the text is copied into it.
    advise_huge(out.data(), out.capacity());
    write([&out](std::string_view piece) { out.append(piece); });
    return out;
}

void NewDocument::save_file(const std::string& path) const {
    // The program's one safe-save routine: the file is streamed to a
    // temporary file beside the target, synced and renamed over it.
    try {
        // The inner lambda passes each piece straight on to the sink, so saving does not need the
        // whole file in memory as one string.
        backup::safe_write(path_utf8::fs_path(path),
                           [this](backup::Sink& s) { write([&s](std::string_view piece) { s.write(piece); }); });
    } catch (const backup::SaveError& e) {
        // Save failures become DxfError, so callers have one type to catch for them; errors thrown
        // by write itself pass through unchanged.
        throw DxfError(e.what());
    }
}

// ---------------------------------------------------------------- overrides

namespace {
// dimvar_code gives 0 for a name it does not know. Stopping here keeps an override with code 0 out
// of the file.
int override_code(std::string_view name) {
    const int code = dimvar_code(name);
    if (!code) throw DxfError("Nieznana zmienna stylu wymiarowania: " + std::string(name));
    return code;
}
}  // namespace

DimOverride NewDocument::dim_var(std::string_view name, double value) {
    const int code = override_code(name);
    return {code, Tag::real(1040, value)};
}

DimOverride NewDocument::dim_var(std::string_view name, std::int64_t value) {
    const int code = override_code(name);
    // The variable's own type and not the argument's decides how the number is stored, since
    // callers may pass a whole number for a real variable. For dimtxt, code 140, the value 3 is
    // written as the real 3.0 under 1040. Handles go under 1005, 32-bit integers under 1071 and
    // the rest under 1070.
    const ValueType t = value_type(code);
    if (t == ValueType::Double) return {code, Tag::real(1040, static_cast<double>(value))};
    if (t == ValueType::Handle) return {code, Tag::integer(1005, value)};
    return {code, Tag::integer(t == ValueType::Int32 ? 1071 : 1070, value)};
}

DimOverride NewDocument::dim_var(std::string_view name, std::string_view value) {
    const int code = override_code(name);
    return {code, Tag::text(1000, value)};
}

}  // namespace vm::dxf
