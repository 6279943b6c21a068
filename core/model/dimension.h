// The dimension entity: linear, aligned, diameter, radius and angular
// dimensions and leaders, with their bindings to the geometry they measure,
// their labels and tolerances, and their drawing in world millimetres.
//
// A dimension shares the drawing's one DimStyle (held by shared_ptr, so a
// style change reaches every dimension at once); a clone or state snapshot
// holds a private copy of the style until it is attached to a drawing again.
// Style sizes are paper millimetres; the dimension multiplies them by its
// scale k (world mm per paper mm), which attach() sets from the drawing's
// scale unless the dimension has its own fixed scale kfix.
//
// The drawing (primitives()) is the one description of what a dimension
// looks like: the renderer, the DXF writer, explode and the label placement
// all read it. It is built on first use after every change and cached.
#pragma once

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/model/dimstyle.h"
#include "core/model/entities.h"

namespace vm {

// A binding of one defining point (or, under "circle", of the circle of a
// radial dimension) to a reference of another entity.
struct Binding {
    Binding() = default;
    Binding(int id_, std::string ref_, EntityPtr target_ = nullptr)
        : id(id_), ref(std::move(ref_)), target(std::move(target_)) {}

    int id = -1;       // the bound entity's id in the document
    std::string ref;   // its reference name ("p1", "c", "v3", "bb:c,c", "circle", "a2", ...)
    // Set only while a freshly built dimension is bound to an entity object
    // that has no id yet (automatic dimensioning); such a binding is turned
    // into an id binding once both are in the document. update_assoc looks
    // bindings up by id only, so it passes these over.
    EntityPtr target;

    friend bool operator==(const Binding&, const Binding&) = default;
};

// The bindings of a dimension: key -> Binding in insertion order (the order
// is part of the stored state). A dimension has at most four keys, so a
// plain vector serves.
class AssocMap {
public:
    using Item = std::pair<std::string, Binding>;

    bool empty() const { return items_.empty(); }
    std::size_t size() const { return items_.size(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

    const Binding* find(std::string_view key) const;
    // Replaces the binding of an existing key in its place, or appends.
    void set(std::string_view key, Binding b);
    bool erase(std::string_view key);
    void clear() { items_.clear(); }

    friend bool operator==(const AssocMap&, const AssocMap&) = default;

private:
    std::vector<Item> items_;
};

// Looks an entity up by id in the drawing; null when there is none.
using EntityLookup = std::function<const Entity*(int id)>;

// A lookup over any map from id to entity pointer (std::map, unordered_map,
// an ordered map with find()). The map must outlive the lookup.
template <class Map>
EntityLookup lookup_in(const Map& m) {
    return [&m](int id) -> const Entity* {
        auto it = m.find(id);
        return it == m.end() ? nullptr : &*it->second;
    };
}

// The drawing of a dimension in world millimetres.
struct DimPrimitives {
    // Open polylines of two or more points. Extension lines (listed in
    // ext_lines) take the extension-line colour, all others (dimension
    // lines, arcs, shelves, outline arrowheads, oblique ticks, frames) the
    // dimension-line colour. Frame outlines of basic dimensions come last.
    Paths lines;
    // Filled polygons in the dimension-line colour, first point not repeated:
    // three points for a closed arrowhead, sixteen for a dot.
    Paths shapes;
    // Label texts on the dimension's layer in its colour (stacked tolerance
    // texts at text height x tol_h).
    std::vector<std::shared_ptr<const Text>> texts;
    // Indexes into `lines` of the extension lines, ascending.
    std::vector<std::size_t> ext_lines;
    // The frame outlines of basic dimensions (closed, first point repeated);
    // the same polylines also end the `lines` list.
    Paths frames;

    bool is_ext_line(std::size_t i) const;
    // Every point, text place, height and rotation is a finite number (a
    // dimension far out can overflow while being drawn).
    bool all_finite() const;
};

// The pieces of a label as drawn: the main text, an optional stack of two
// smaller texts to its right (deviations or limits) and whether a frame
// surrounds the main text (basic dimension).
struct LabelParts {
    struct Stack {
        std::string upper;
        std::string lower;
    };
    std::string main;
    std::optional<Stack> stack;
    bool frame = false;
};

// Colours of the parts of a dimension; no value = the dimension's own colour.
struct PartColors {
    colors::Color dim;   // dimension lines and arrowheads
    colors::Color ext;   // extension lines
    colors::Color text;  // texts
};

// The sector measured by an angular dimension: counter-clockwise from
// `start` (degrees) over `sweep` degrees, in [0, 360].
struct AngularArc {
    double start = 0.0;
    double sweep = 0.0;
};

// Gives dimensions their entity kind. Dimension keeps its dimension kind in
// a field named `kind`, as it is stored, which hides Entity::kind() inside
// Dimension; the entity kind stays reachable through any Entity reference.
class DimensionEntity : public Entity {
public:
    Kind kind() const override { return Kind::Dimension; }

protected:
    DimensionEntity() = default;
    DimensionEntity(const DimensionEntity&) = default;
};

// The stored form of the bindings: {key: [id, ref], ...} in binding order.
struct AssocCodec {
    static void put(nlohmann::ordered_json& st, const char* key, const AssocMap& v);
    static void get(const nlohmann::ordered_json& st, const char* key, AssocMap& out);
};

class Dimension : public WithFields<Dimension, DimensionEntity> {
public:
    static constexpr std::string_view TYPE = "Wymiar";
    static constexpr std::string_view CLASS_NAME = "Dimension";
    static constexpr std::string_view LEADER_TYPE = "Odnośnik";

    DimKind kind = DimKind::Linear;
    Pt p1;                        // first measured point / centre / leader tip
    Pt p2;                        // second measured point
    Pt p3;                        // vertex of an angular dimension
    Pt loc;                       // dimension line, arc, label or knee
    double angle = 0.0;           // measuring direction of a linear dimension, degrees
    double radius = 0.0;          // circle radius of a diameter or radius dimension
    std::string text = "<>";      // label; every "<>" stands for the value; a leader's own text
    AssocMap assoc;               // bindings to geometry
    double k = 1.0;               // scale in use: world mm per paper mm
    std::optional<double> kfix;   // own fixed scale; wins over the drawing's
    std::shared_ptr<dimstyle::DimStyle> style = std::make_shared<dimstyle::DimStyle>();
    LeaderMark mark = LeaderMark::Arrow;  // leader end mark
    int tside = 0;                // linear, aligned: < 0 puts a label that does not fit past the other end
    TolKind tol = TolKind::None;
    double tol_up = 0.0;          // upper deviation (sym: the +- value)
    double tol_low = 0.0;         // lower deviation

    // The stored state. The style is the drawing's and not part of it: a
    // dimension keeps its own style object through set_state.
    static constexpr auto FIELDS = std::tuple{
        fields::field("kind", &Dimension::kind),
        fields::field("p1", &Dimension::p1),
        fields::field("p2", &Dimension::p2),
        fields::field("p3", &Dimension::p3),
        fields::field("loc", &Dimension::loc),
        fields::field("angle", &Dimension::angle),
        fields::field("radius", &Dimension::radius),
        fields::field("text", &Dimension::text),
        fields::field<AssocCodec>("assoc", &Dimension::assoc),
        fields::field("k", &Dimension::k),
        fields::field("kfix", &Dimension::kfix),
        fields::field("mark", &Dimension::mark),
        fields::field("tside", &Dimension::tside),
        fields::field("tol", &Dimension::tol),
        fields::field("tol_up", &Dimension::tol_up),
        fields::field("tol_low", &Dimension::tol_low),
    };

    Dimension() = default;
    explicit Dimension(DimKind kind_) : kind(kind_) {}

    std::string_view type() const override { return is_leader() ? LEADER_TYPE : TYPE; }

    bool is_leader() const { return kind == DimKind::Leader; }
    bool is_associative() const { return !assoc.empty(); }

    // Binds the style object (null keeps the current one) and sets k: the
    // given k when `force` is set or kfix is unset or zero, kfix otherwise.
    // Invalidates.
    void attach(std::shared_ptr<dimstyle::DimStyle> st, double k_, bool force = false);

    // Moves the defining points to the bound geometry. Bindings whose entity
    // or reference is missing are kept and change nothing. Invalidates and
    // returns true when anything moved.
    bool update_assoc(const EntityLookup& entities);

    // The fields that following the bound geometry changes: where the
    // dimension is placed.
    struct Place {
        Pt p1, p2, p3, loc;
        double radius = 0.0;
    };
    Place place() const { return {p1, p2, p3, loc, radius}; }
    // Sets those fields; invalidates.
    void set_place(const Place& at);

    // The measured value: a length, a diameter, a radius or an angle in degrees.
    double measurement() const;
    // The sector between the legs that contains loc (angular dimensions).
    AngularArc angular_arc() const;
    // The formatted measurement with "Ø", "R", "°" or " mm".
    std::string value_text() const;
    // `text` with every "<>" replaced by value_text (an empty text counts as "<>").
    std::string display_text() const;

    bool has_tol() const;
    // Decimals for tolerance values: the most any of |values| needs, at
    // least the style's decimals when it keeps zeros, at most 4.
    int tol_decimals(std::initializer_list<double> values) const;
    LabelParts label_parts() const;
    // The whole label on one line (status line, properties, messages).
    std::string label_text() const;
    // The tolerance for the properties panel: "brak" or the kind's label.
    std::string tol_text() const;

    // The drawing, built on first use after any change. The reference is
    // valid until the next invalidation (any change, attach, update_assoc
    // that moved something).
    const DimPrimitives& primitives() const;
    const std::vector<std::size_t>& ext_line_indexes() const { return primitives().ext_lines; }
    PartColors part_colors() const;
    // +1 when a leader's knee lies right of its tip, -1 otherwise.
    int leader_side() const;

    double distance(double x, double y) const override;
    std::vector<Grip> grips() const override;
    std::vector<PropRow> describe() const override;

protected:
    Dimension(const Dimension&) = default;
    Paths _build_paths() const override;
    void _translate(double dx, double dy) override;
    void _move_grip(std::string_view key, Pt p) override;
    void _drop_caches() override { prims_.reset(); }
    EntityPtr _copy() const override;

private:
    mutable std::shared_ptr<const DimPrimitives> prims_;
};

// A bound dimension that followed its geometry (Document::update_assoc):
// where it was placed before and after.
struct FollowedDim {
    std::shared_ptr<Dimension> dim;
    Dimension::Place before;
    Dimension::Place after;
};

// Builds the drawing of a dimension (the dimension geometry); the entity
// caches it, callers use Dimension::primitives().
DimPrimitives build_dim_primitives(const Dimension& d);

}  // namespace vm
