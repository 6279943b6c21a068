// Inside the renderer: caches, colour and linetype resolution of one pass,
// and the drawing of the single entity kinds. Not part of the interface;
// included by the renderer's own sources.
#pragma once

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include <QColor>
#include <QFont>
#include <QPainterPath>
#include <QPen>
#include <QPointF>
#include <QString>
#include <QTransform>

#include "core/model/colors.h"
#include "core/model/linetypes.h"
#include "render/renderer.h"
#include "render/renderer_cache.h"

namespace vm {

class Dimension;
class Hatch;
class PointEnt;
class Text;

namespace render_detail {

// An entity's paths simplified for one level of detail, in world
// coordinates: all points in one array, `ends` the end of each path in it
// (empty when there is one path); empty paths are left out. Built for the
// entity's revision (its paths need not be kept for the check).
struct LodEntry {
    std::uint64_t rev = 0;
    int level = std::numeric_limits<int>::min();
    std::vector<QPointF> pts;
    std::vector<std::uint32_t> ends;
    // What its arrays hold on the heap.
    std::size_t bytes() const { return pts.capacity() * sizeof(QPointF) + ends.capacity() * sizeof(std::uint32_t); }
};

// A text laid out for one font pixel size: the font, its lines and, for
// centred and right-aligned texts, their advances.
struct TextEntry {
    PathsPtr src;
    std::string family;
    int px = 0;
    QFont font;
    std::vector<QString> lines;
    std::vector<qreal> advances;
};

// A hatch's rings as one even-odd path in world coordinates.
struct HatchEntry {
    PathsPtr src;
    QPainterPath rings;
};

// The fonts texts are laid out in, one per family, weight, slant and pixel
// size. Texts of one size share one font, so the toolkit finds its font
// engine once instead of once per text each time the scale changes.
class TextFonts {
public:
    const QFont& get(const std::string& family, bool bold, bool italic, int px);
    void clear() { fonts_.clear(); }

private:
    // Pixel size, bold, italic, family.
    std::map<std::tuple<int, bool, bool, std::string>, QFont> fonts_;
};

struct Caches {
    EntityCache<LodEntry> lod;
    EntityCache<TextEntry> texts;
    EntityCache<HatchEntry> hatches;
    TextFonts fonts;
    // Scratch arrays of one paint, kept to spare the allocations.
    std::vector<QPointF> pts;

    void clear() {
        lod.clear();
        texts.clear();
        hatches.clear();
        fonts.clear();
    }
};

// Maps world points exactly as QTransform::map does, without a new polygon.
class Mapper {
public:
    explicit Mapper(const QTransform& xf) : xf_(xf), type_(xf.type()) {}
    QPointF operator()(double x, double y) const {
        switch (type_) {
            case QTransform::TxNone:
                return {x, y};
            case QTransform::TxTranslate:
                return {x + xf_.dx(), y + xf_.dy()};
            case QTransform::TxScale:
                return {xf_.m11() * x + xf_.dx(), xf_.m22() * y + xf_.dy()};
            case QTransform::TxRotate:
            case QTransform::TxShear:
                return {xf_.m11() * x + xf_.m21() * y + xf_.dx(), xf_.m12() * x + xf_.m22() * y + xf_.dy()};
            default:
                return xf_.map(QPointF(x, y));
        }
    }
    QPointF operator()(Pt p) const { return (*this)(p.x, p.y); }
    // The path's points, mapped, into `out` (replacing its contents).
    void path(const Path& path, std::vector<QPointF>& out) const {
        out.resize(path.size());
        for (std::size_t i = 0; i < path.size(); ++i) out[i] = (*this)(path[i].x, path[i].y);
    }

private:
    QTransform xf_;
    QTransform::TransformationType type_;
};

// Colours and linetypes of one pass, remembered per layer and per value
// while the entities of a drawing come by in runs.
class Resolver {
public:
    Resolver(const Document* doc, const RenderStyle& style);

    struct LayerInfo {
        std::string name;
        bool visible = true;            // missing layers count as visible
        QColor color;                   // the layer's colour for this style
        const linetypes::Linetype* linetype = nullptr;  // none when missing or by layer
    };
    const LayerInfo& layer(const std::string& name);
    // Renderer::entity_color.
    QColor color(const Entity& e);
    // The canonical entry of Renderer::entity_linetype, or none.
    const linetypes::Linetype* linetype(const Entity& e);

private:
    const Document* doc_;
    const RenderStyle& style_;
    std::vector<LayerInfo> layers_;
    std::unordered_map<std::string, std::size_t> index_;  // name -> entry of layers_
    std::size_t last_layer_ = 0;
    colors::Color own_color_;
    QColor own_qcolor_;
    bool have_own_color_ = false;
    std::string own_linetype_;
    const linetypes::Linetype* own_entry_ = nullptr;
    bool own_by_layer_ = false;
    bool have_own_linetype_ = false;
};

// A pen for a linetype pattern (make_pen without the name lookup).
QPen pattern_pen(const QColor& color, double width, const std::vector<double>& pattern, double dash_px);

// The font a pass's texts left on the painter, and the painter's own from
// before, given back when the pass ends.
class TextPainterFont {
public:
    explicit TextPainterFont(QPainter& painter) : painter_(painter) {}
    ~TextPainterFont();
    TextPainterFont(const TextPainterFont&) = delete;
    TextPainterFont& operator=(const TextPainterFont&) = delete;
    void set(const QFont& font);

private:
    QPainter& painter_;
    std::optional<QFont> before_;
    QFont last_;
};

// What one draw call works with.
struct Pass {
    QPainter* painter = nullptr;
    QTransform xf;
    Mapper map{QTransform()};
    double scale = 0.0;
    const RenderStyle* style = nullptr;
    const DrawOverrides* ov = nullptr;
    double w = 1.0;  // pen width of ordinary entities
    Caches* cache = nullptr;
    int owner = -1;  // id of the entity being drawn: the owner of the cache entries made for it
    // The painter keeps the font of the text drawn last: setting a font
    // makes the toolkit look its engine up again, which costs as much as
    // drawing a short line. The pass gives the painter its own font back.
    TextPainterFont* text_font = nullptr;
};

// Texts and dimensions may ink outside their boxes (glyph overhangs, mitred
// corners); everything else stays within its box plus the pen.
bool stays_in_box(Kind k);

// Widest reach of a drawn mark beyond an entity's box, in device units: half
// a pen (round caps), a point's marker, and antialiasing; `w` the pen width.
double ink_margin(const RenderStyle& style, double w);

void draw_text(const Pass& p, const Text& t, const QColor& color);
void draw_dimension(const Pass& p, const Dimension& d, const QColor& color);
void draw_point(const Pass& p, const PointEnt& e, const QColor& color);
void draw_hatch(const Pass& p, const Hatch& h, const QColor& color, bool highlighted);

}  // namespace render_detail
}  // namespace vm
