// The drawing model's entities: the one source of truth of a drawing.
//
// Entities are objects with identity (held by EntityPtr, compared by
// address). Every entity caches its flattened paths and box; the paths list
// keeps its identity until the entity is invalidated, because the renderer
// and other caches key on it. Any field change made from outside must be
// followed by invalidate(); translate, move_grip, set_state, clone and the
// similarity transforms do it themselves.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <numbers>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/geom/types.h"
#include "core/model/colors.h"
#include "core/model/entity_fields.h"
#include "core/model/keys.h"
#include "core/services/errors.h"

namespace vm {

class Entity;
using EntityPtr = std::shared_ptr<Entity>;
using ConstEntityPtr = std::shared_ptr<const Entity>;
using PathsPtr = std::shared_ptr<const Paths>;

// Exact kind of an entity (a laser text is LaserText, never Text).
enum class Kind { Entity, Line, PointEnt, Circle, Arc, Ellipse, Polyline, Text, LaserText, Hatch, Dimension };

// What sort of characteristic point a snap reference is.
enum class SnapKind { End, Mid, Cen, Qua, Node, Ins };
std::string_view snap_kind_name(SnapKind k);  // "end", "mid", "cen", "qua", "node", "ins"

struct SnapRef {
    SnapKind kind;
    Pt p;
    std::string ref;
};

struct SnapPoint {
    SnapKind kind;
    Pt p;
};

struct RefCircle {
    Pt center;
    double r = 0.0;
};

struct Grip {
    std::string key;
    Pt p;
};

// A property row: label and value text.
struct PropRow {
    std::string label;
    std::string value;
    friend bool operator==(const PropRow&, const PropRow&) = default;
};

// Number text of property rows: two decimals with trailing zeros cut below
// 1e9 ("2.35", "-0"), three significant digits with exponent above ("1e+09").
std::string prop_number(double v);

class Entity {
public:
    static constexpr std::string_view TYPE = "Encja";

    // Grows by one on every invalidation of any entity, on any thread.
    static std::atomic<std::uint64_t> GEN;

    std::string layer = "0";
    colors::Color color;                  // null = the layer's colour
    std::optional<std::string> linetype;  // null or empty = the layer's linetype
    int id = -1;                          // key in the document; -1 until added

    // The state fields every entity has, first in every stored state
    // (core/model/entity_fields.h); id is not state.
    static constexpr auto FIELDS = std::tuple{
        fields::field("layer", &Entity::layer),
        fields::field("color", &Entity::color),
        fields::field("linetype", &Entity::linetype),
    };

    Entity() = default;
    virtual ~Entity() = default;

    virtual Kind kind() const { return Kind::Entity; }
    // The Polish type name ("Linia", ... "Wymiar" or "Odnośnik").
    virtual std::string_view type() const { return TYPE; }
    // The class name used by the clipboard rows ("Line", "LaserText", ...).
    virtual std::string_view class_name() const { return "Entity"; }

    void invalidate();
    // The flattened geometry; the same list object until the next invalidation.
    const PathsPtr& paths() const;
    // Calls f(const Paths&) with the flattened geometry: the paths already
    // made, else, for the kinds whose paths are arithmetic on the entity
    // alone (paths_self_contained), paths made for this call and not kept,
    // so that one look at a million curves holds no million paths; the
    // other kinds make and keep theirs (paths()).
    template <class F>
    void with_paths(F&& f) const {
        if (paths_ || !paths_self_contained()) {
            f(*paths());
            return;
        }
        const Paths made = _build_paths();
        f(made);
    }
    // New for every entity made or copied and at every invalidation, never
    // repeated: two entities of one revision hold the same geometry. What
    // caches an entity's derived drawing without keeping its paths alive
    // keys on it (with the entity's address).
    std::uint64_t revision() const { return rev_.value; }
    Box bbox() const;
    // Which boxes prime_bbox works out ahead: those that are arithmetic on
    // the entity alone (lines, arcs, circles, ellipses, polylines), or
    // those and the texts' (their lines measured by the font services,
    // which answer from any thread: dearer, so only where every box is
    // about to be asked).
    enum class Prime { Arithmetic, WithTexts };
    // Works out the box ahead for the kinds `what` names; safe on distinct
    // entities from several threads at once. The others wait for bbox().
    void prime_bbox(Prime what = Prime::Arithmetic) const;
    // Whether bbox() answers from what is already worked out.
    bool bbox_known() const { return bbox_.has_value() || paths_ != nullptr; }
    // Whether paths() answers from what is already made.
    bool paths_made() const { return paths_ != nullptr; }
    // Whether paths() is arithmetic on this entity alone (the kinds
    // prime_bbox boxes by arithmetic), so that the paths of distinct such
    // entities may be made on several threads at once.
    bool paths_self_contained() const;
    virtual double distance(double x, double y) const;
    std::vector<SnapPoint> snap_points() const;
    virtual std::vector<SnapRef> snap_refs() const { return {}; }
    virtual std::optional<Pt> ref_point(std::string_view name) const;
    virtual std::optional<RefCircle> ref_circle(std::string_view name) const { return std::nullopt; }
    void translate(double dx, double dy);
    EntityPtr clone() const;
    virtual std::vector<PropRow> describe() const { return {}; }
    virtual std::vector<Grip> grips() const { return {}; }
    void move_grip(std::string_view key, Pt p);

    // The state: a snapshot of every public field but id (a copy, id -1, no
    // caches). Taking it changes nothing visible, so GEN stays as it is.
    EntityPtr state() const;
    // Takes every state field of `s`, which must be of the same kind; ignored otherwise.
    void set_state(const Entity& s);
    // A copy of the state with what was worked out from it (paths, box), id
    // -1: what an undo step keeps to give back with swap_state.
    EntityPtr held() const;
    // Exchanges every state field with `o`, which must be of the same kind
    // (ignored otherwise); the fields are exchanged, never copied, so both
    // keep their exact values. The paths, box and revision go along with
    // the fields where the paths depend on the fields alone
    // (paths_self_contained), so neither entity works them out again;
    // otherwise both drop them and take new revisions. GEN grows, as on any
    // change.
    void swap_state(Entity& o);

    // An estimate of the memory the entity holds: its object, what its
    // fields hold (texts, vertices) and its paths once made. What an undo
    // step keeps is counted by it (engine/command.h's held_bytes).
    std::size_t footprint() const;

    // The state in its JSON form (keys in field order, points as {"__t": [x, y]}).
    nlohmann::ordered_json state_json() const;
    // Applies the keys of a JSON state that are fields of this kind; other keys
    // are ignored, missing ones keep their values, and so do fields of a kind
    // (core/model/keys.h) given a key their table does not hold. A value of the
    // wrong type throws StateFormatError and leaves the entity unchanged.
    void set_state_json(const nlohmann::ordered_json& st);

protected:
    Entity(const Entity&) = default;
    Entity& operator=(const Entity&) = default;

    virtual Paths _build_paths() const { return {}; }
    virtual std::optional<Box> _own_bbox() const { return std::nullopt; }  // when not from paths
    virtual void _translate(double dx, double dy);
    virtual void _move_grip(std::string_view key, Pt p) {}
    virtual void _drop_caches() {}  // subclasses drop their own caches
    virtual EntityPtr _copy() const = 0;
    // Copying, writing and reading the state; WithFields implements them
    // from a class's field table.
    virtual void _assign(const Entity& s) = 0;  // copies every state field of the same kind
    virtual void _swap(Entity& s) = 0;          // exchanges every state field with one of the same kind
    virtual void _write_state(nlohmann::ordered_json& st) const;  // the Entity fields
    virtual void _read_state(const nlohmann::ordered_json& st);    // the Entity fields
    // The object's size and what its state fields hold.
    virtual std::size_t _own_bytes() const { return sizeof(Entity) + _base_bytes(); }
    std::size_t _base_bytes() const { return fields::storage<Entity>(*this, FIELDS); }

    void _assign_base(const Entity& s) { fields::assign<Entity>(*this, s, FIELDS); }
    void _swap_base(Entity& s) { fields::swap<Entity>(*this, s, FIELDS); }

private:
    // A copy is a new entity: it takes a new revision.
    struct Revision {
        std::uint64_t value = next();
        Revision() = default;
        Revision(const Revision&) : value(next()) {}
        Revision& operator=(const Revision&) {
            value = next();
            return *this;
        }
        static std::uint64_t next();
    };

    mutable PathsPtr paths_;
    mutable std::optional<Box> bbox_;
    Revision rev_;
};

// A JSON state value of the wrong type (clipboard data or a file's
// parameters written by other programs): bad input, so a user error whose
// message names the key; `key` lets callers word their own message.
struct StateFormatError : UserError {
    explicit StateFormatError(std::string_view k)
        : UserError("Nieprawidłowa wartość pola „" + std::string(k) + "” w danych obiektu."), key(k) {}
    std::string key;
};

// Gives the entity class C, derived from Base, its class name C::CLASS_NAME
// and its state (copy, JSON write and read) from its field table C::FIELDS,
// which follows the Entity fields in the stored state. A subclass's table
// extends its parent's: std::tuple_cat(Text::FIELDS, std::tuple{...}).
template <class C, class Base>
class WithFields : public Base {
public:
    std::string_view class_name() const override { return C::CLASS_NAME; }

protected:
    void _assign(const Entity& s) override {
        const C& o = static_cast<const C&>(s);
        this->_assign_base(o);
        fields::assign(static_cast<C&>(*this), o, C::FIELDS);
    }
    void _swap(Entity& s) override {
        C& o = static_cast<C&>(s);
        this->_swap_base(o);
        fields::swap(static_cast<C&>(*this), o, C::FIELDS);
    }
    void _write_state(nlohmann::ordered_json& st) const override {
        Entity::_write_state(st);
        fields::write(static_cast<const C&>(*this), st, C::FIELDS);
    }
    void _read_state(const nlohmann::ordered_json& st) override {
        Entity::_read_state(st);
        fields::read(static_cast<C&>(*this), st, C::FIELDS);
    }
    std::size_t _own_bytes() const override {
        return sizeof(C) + this->_base_bytes() + fields::storage(static_cast<const C&>(*this), C::FIELDS);
    }
};

// An entity class that state rows name: its class name and a maker of a new
// entity with the class's defaults.
struct EntityClass {
    std::string_view name;
    EntityPtr (*make)();
};

// Every entity class of the drawing model, one row each (core/model/entities.cpp):
// the one list make_entity, the clipboard and the tests read.
std::span<const EntityClass> entity_classes();

// A new entity of a class name with its defaults, or null.
EntityPtr make_entity(std::string_view class_name);

// ---------------------------------------------------------------------------

class Line : public WithFields<Line, Entity> {
public:
    static constexpr std::string_view TYPE = "Linia";
    static constexpr std::string_view CLASS_NAME = "Line";
    Pt p1;
    Pt p2;

    static constexpr auto FIELDS = std::tuple{
        fields::field("p1", &Line::p1),
        fields::field("p2", &Line::p2),
    };

    Line() = default;
    Line(Pt a, Pt b) : p1(a), p2(b) {}
    Kind kind() const override { return Kind::Line; }
    std::string_view type() const override { return TYPE; }

    double length() const;
    std::vector<SnapRef> snap_refs() const override;
    std::vector<Grip> grips() const override;
    std::vector<PropRow> describe() const override;

protected:
    Line(const Line&) = default;
    Paths _build_paths() const override;
    void _translate(double dx, double dy) override;
    void _move_grip(std::string_view key, Pt p) override;
    EntityPtr _copy() const override { return EntityPtr(new Line(*this)); }
};

class PointEnt : public WithFields<PointEnt, Entity> {
public:
    static constexpr std::string_view TYPE = "Punkt";
    static constexpr std::string_view CLASS_NAME = "PointEnt";
    Pt pos;

    static constexpr auto FIELDS = std::tuple{
        fields::field("pos", &PointEnt::pos),
    };

    PointEnt() = default;
    explicit PointEnt(Pt p) : pos(p) {}
    Kind kind() const override { return Kind::PointEnt; }
    std::string_view type() const override { return TYPE; }

    double distance(double x, double y) const override;
    std::vector<SnapRef> snap_refs() const override;
    std::vector<Grip> grips() const override;
    std::vector<PropRow> describe() const override;

protected:
    PointEnt(const PointEnt&) = default;
    std::optional<Box> _own_bbox() const override { return Box{pos.x, pos.y, pos.x, pos.y}; }
    void _translate(double dx, double dy) override;
    void _move_grip(std::string_view key, Pt p) override;
    EntityPtr _copy() const override { return EntityPtr(new PointEnt(*this)); }
};

class Circle : public WithFields<Circle, Entity> {
public:
    static constexpr std::string_view TYPE = "Okrąg";
    static constexpr std::string_view CLASS_NAME = "Circle";
    Pt center;
    double radius = 1.0;

    static constexpr auto FIELDS = std::tuple{
        fields::field("center", &Circle::center),
        fields::field("radius", &Circle::radius),
    };

    Circle() = default;
    Circle(Pt c, double r) : center(c), radius(r) {}
    Kind kind() const override { return Kind::Circle; }
    std::string_view type() const override { return TYPE; }

    double distance(double x, double y) const override;
    std::vector<SnapRef> snap_refs() const override;
    std::optional<RefCircle> ref_circle(std::string_view name) const override;
    std::vector<Grip> grips() const override;
    std::vector<PropRow> describe() const override;

protected:
    Circle(const Circle&) = default;
    Paths _build_paths() const override;
    void _translate(double dx, double dy) override;
    void _move_grip(std::string_view key, Pt p) override;
    EntityPtr _copy() const override { return EntityPtr(new Circle(*this)); }
};

class Arc : public WithFields<Arc, Entity> {
public:
    static constexpr std::string_view TYPE = "Łuk";
    static constexpr std::string_view CLASS_NAME = "Arc";
    Pt center;
    double radius = 1.0;
    double start = 0.0;  // degrees, counter-clockwise to `end`
    double end = 90.0;

    static constexpr auto FIELDS = std::tuple{
        fields::field("center", &Arc::center),
        fields::field("radius", &Arc::radius),
        fields::field("start", &Arc::start),
        fields::field("end", &Arc::end),
    };

    Arc() = default;
    Arc(Pt c, double r, double a0, double a1) : center(c), radius(r), start(a0), end(a1) {}
    Kind kind() const override { return Kind::Arc; }
    std::string_view type() const override { return TYPE; }

    // The point at an angle (degrees) on the arc's circle, on the arc or not.
    Pt point_at_angle(double angle_deg) const;
    double distance(double x, double y) const override;
    std::vector<SnapRef> snap_refs() const override;
    std::optional<Pt> ref_point(std::string_view name) const override;
    std::optional<RefCircle> ref_circle(std::string_view name) const override;
    std::vector<Grip> grips() const override;
    std::vector<PropRow> describe() const override;

protected:
    Arc(const Arc&) = default;
    Paths _build_paths() const override;
    void _translate(double dx, double dy) override;
    void _move_grip(std::string_view key, Pt p) override;
    EntityPtr _copy() const override { return EntityPtr(new Arc(*this)); }
};

class Ellipse : public WithFields<Ellipse, Entity> {
public:
    static constexpr std::string_view TYPE = "Elipsa";
    static constexpr std::string_view CLASS_NAME = "Ellipse";
    Pt center;
    Pt major{10.0, 0.0};  // vector to the end of the semi-major axis
    double ratio = 0.5;   // minor / major, kept <= 1 by normalize
    double start = 0.0;   // parameters, radians
    double end = 2 * std::numbers::pi;

    static constexpr auto FIELDS = std::tuple{
        fields::field("center", &Ellipse::center),
        fields::field("major", &Ellipse::major),
        fields::field("ratio", &Ellipse::ratio),
        fields::field("start", &Ellipse::start),
        fields::field("end", &Ellipse::end),
    };

    Ellipse() = default;
    Ellipse(Pt c, Pt maj, double r, double t0 = 0.0, double t1 = 2 * std::numbers::pi)
        : center(c), major(maj), ratio(r), start(t0), end(t1) {}
    Kind kind() const override { return Kind::Ellipse; }
    std::string_view type() const override { return TYPE; }

    double a() const;
    double b() const;
    double angle() const;  // direction of major, degrees in [0, 360)
    double sweep() const;  // radians in (0, 2pi]
    bool is_full() const;
    Pt minor() const;      // major turned by +90 degrees times ratio
    Pt point_at(double t) const;
    // The parameter of the flattened path's last point (start for a full
    // ellipse, whose path closes on its first point).
    double path_end() const;
    // Whether parameter t lies on the elliptical arc.
    bool in_range(double t) const;
    void normalize();

    std::vector<SnapRef> snap_refs() const override;
    std::vector<Grip> grips() const override;
    std::vector<PropRow> describe() const override;

protected:
    Ellipse(const Ellipse&) = default;
    Paths _build_paths() const override;
    void _translate(double dx, double dy) override;
    void _move_grip(std::string_view key, Pt p) override;
    EntityPtr _copy() const override { return EntityPtr(new Ellipse(*this)); }
};

struct Segment {
    Pt p1;
    Pt p2;
    double bulge = 0.0;
};

class Polyline : public WithFields<Polyline, Entity> {
public:
    static constexpr std::string_view TYPE = "Polilinia";
    static constexpr std::string_view CLASS_NAME = "Polyline";
    std::vector<Vertex> vertices;
    bool closed = false;

    static constexpr auto FIELDS = std::tuple{
        fields::field("vertices", &Polyline::vertices),
        fields::field("closed", &Polyline::closed),
    };

    Polyline() = default;
    Polyline(std::vector<Vertex> v, bool c) : vertices(std::move(v)), closed(c) {}
    Kind kind() const override { return Kind::Polyline; }
    std::string_view type() const override { return TYPE; }

    std::size_t segment_count() const;
    Segment segment(std::size_t i) const;  // i < segment_count()
    std::vector<Segment> segments() const;
    double length() const;

    std::vector<SnapRef> snap_refs() const override;
    std::optional<Pt> ref_point(std::string_view name) const override;
    std::optional<RefCircle> ref_circle(std::string_view name) const override;
    std::vector<Grip> grips() const override;
    std::vector<PropRow> describe() const override;

protected:
    Polyline(const Polyline&) = default;
    Paths _build_paths() const override;
    void _translate(double dx, double dy) override;
    void _move_grip(std::string_view key, Pt p) override;
    EntityPtr _copy() const override { return EntityPtr(new Polyline(*this)); }
};

// Text alignment; the keys are the numbers of the stored state, which are
// also the DXF TEXT codes 72 and 73.
enum class HAlign { Left, Center, Right };
enum class VAlign { Baseline, Bottom, Middle, Top };
inline constexpr std::array<KeyRow<HAlign, int>, 3> HALIGNS{
    {{HAlign::Left, 0}, {HAlign::Center, 1}, {HAlign::Right, 2}}};
inline constexpr std::array<KeyRow<VAlign, int>, 4> VALIGNS{
    {{VAlign::Baseline, 0}, {VAlign::Bottom, 1}, {VAlign::Middle, 2}, {VAlign::Top, 3}}};
constexpr const auto& key_table(HAlign) { return HALIGNS; }
constexpr const auto& key_table(VAlign) { return VALIGNS; }

class Text : public WithFields<Text, Entity> {
public:
    static constexpr std::string_view TYPE = "Tekst";
    static constexpr std::string_view CLASS_NAME = "Text";
    static constexpr double CHAR_W = 0.75;            // approximate character width / height
    static constexpr double LINE_SPACING = 5.0 / 3.0;  // baseline distance / height

    Pt pos;
    double height = 3.5;  // cap height, mm
    std::string text;     // lines separated by '\n'
    double rotation = 0.0;
    HAlign halign = HAlign::Left;
    VAlign valign = VAlign::Baseline;
    std::string font;
    bool bold = false;
    bool italic = false;

    static constexpr auto FIELDS = std::tuple{
        fields::field("pos", &Text::pos),
        fields::field("height", &Text::height),
        fields::field("text", &Text::text),
        fields::field("rotation", &Text::rotation),
        fields::field("halign", &Text::halign),
        fields::field("valign", &Text::valign),
        fields::field("font", &Text::font),
        fields::field("bold", &Text::bold),
        fields::field("italic", &Text::italic),
    };

    Text() = default;
    Kind kind() const override { return Kind::Text; }
    std::string_view type() const override { return TYPE; }

    // Width of one line in mm (the font services' answer, or characters x
    // height x CHAR_W).
    double line_width(std::string_view line) const;

    double distance(double x, double y) const override;
    std::vector<SnapRef> snap_refs() const override;
    std::vector<Grip> grips() const override;
    std::vector<PropRow> describe() const override;

protected:
    Text(const Text&) = default;
    // A point of the text's own frame (origin pos, x along the baseline) in the drawing.
    Pt local_xy(double x, double y) const;
    // The text box: one closed path of five points around all lines.
    Paths text_box() const;
    Paths _build_paths() const override { return text_box(); }
    void _translate(double dx, double dy) override;
    void _move_grip(std::string_view key, Pt p) override;
    EntityPtr _copy() const override { return EntityPtr(new Text(*this)); }
};

// The laser-text modes: cut into the sheet with bridges, or each letter cut
// out on its own. Keys and labels in offering order.
enum class LaserMode { Stencil, Outline };
inline constexpr std::array<KeyRow<LaserMode>, 2> LASER_MODES{{
    {LaserMode::Stencil, "stencil", "Napis wycinany w blasze (mostki)"},
    {LaserMode::Outline, "outline", "Litery jako detale (bez mostków)"},
}};
constexpr const auto& key_table(LaserMode) { return LASER_MODES; }

// The direction of stencil bridges: chosen per hole, vertical or horizontal.
enum class BridgeDir { Auto, Vertical, Horizontal };
inline constexpr std::array<KeyRow<BridgeDir>, 3> BRIDGE_DIRS{{
    {BridgeDir::Auto, "auto", "Auto"},
    {BridgeDir::Vertical, "v", "Pion"},
    {BridgeDir::Horizontal, "h", "Poziom"},
}};
constexpr const auto& key_table(BridgeDir) { return BRIDGE_DIRS; }

class LaserText : public WithFields<LaserText, Text> {
public:
    static constexpr std::string_view TYPE = "Tekst laserowy";
    static constexpr std::string_view CLASS_NAME = "LaserText";

    // What the contour build is asked for; values already in the build's types.
    struct Request {
        std::string text;
        double height = 0.0;
        std::string font;
        bool bold = false;
        bool italic = false;
        HAlign halign = HAlign::Left;
        VAlign valign = VAlign::Baseline;
        LaserMode mode = LaserMode::Stencil;
        double bridge = 0.0;
        int bridges = 2;
        BridgeDir bridge_dir = BridgeDir::Auto;
        double spacing = 0.0;
        double bar = 0.0;
    };
    // Rings in the text's own frame, the islands left without a bridge and
    // the characters the font has no shape for (left out, each once, UTF-8).
    struct Contours {
        Paths rings;
        int islands_left = 0;
        std::vector<std::string> missing;
    };
    LaserMode mode = LaserMode::Stencil;
    double bridge = 0.0;                     // mm; <= 0 = automatic
    int bridges = 2;                         // strips per island, 1 or 2
    BridgeDir bridge_dir = BridgeDir::Auto;
    double spacing = 0.0;            // extra letter spacing, percent
    double bar = 0.0;                // outline mode: joining bar height, mm

    static constexpr auto FIELDS = std::tuple_cat(Text::FIELDS, std::tuple{
        fields::field("mode", &LaserText::mode),
        fields::field("bridge", &LaserText::bridge),
        fields::field("bridges", &LaserText::bridges),
        fields::field("bridge_dir", &LaserText::bridge_dir),
        fields::field("spacing", &LaserText::spacing),
        fields::field("bar", &LaserText::bar),
    });

    LaserText();
    Kind kind() const override { return Kind::LaserText; }
    std::string_view type() const override { return TYPE; }

    Request request() const;
    Paths contours() const;  // in drawing coordinates; empty when none can be built
    int islands_left() const;
    // The characters of the text that the font cannot draw: no contours.
    std::vector<std::string> missing_glyphs() const;
    double bridge_width() const;
    std::vector<std::shared_ptr<Polyline>> explode() const;

    std::vector<PropRow> describe() const override;

protected:
    LaserText(const LaserText&) = default;
    std::shared_ptr<const Contours> build_contours() const;
    Paths _build_paths() const override;
    EntityPtr _copy() const override { return EntityPtr(new LaserText(*this)); }
};

// Shared-pointer makers: make<Line>(...) etc.
template <class T, class... A>
std::shared_ptr<T> make(A&&... a) {
    return std::make_shared<T>(std::forward<A>(a)...);
}

}  // namespace vm
