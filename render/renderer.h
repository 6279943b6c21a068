// The one renderer: draws entities with a QPainter through a world-to-device
// transform on any paint device (the canvas's scene image, PDF pages, the
// printer, SVG and PNG export, thumbnails, previews).
//
// World coordinates are millimetres with y up; the transform maps them to the
// painter's coordinates (a uniform scale with a y flip and a translation).
// Pen widths are in those device units. What differs between outputs is
// carried by a RenderStyle made by the caller for each pass.
//
// A Renderer keeps per-entity caches (the simplified polygons of fast
// drawing, text layouts, hatch outlines) keyed by the entity object and
// checked against the entity's revision (the polygons) or the identity of
// its paths list (the others, whose entries hold on to the list they were
// built from), both new at every invalidation, so a changed or a new entity
// at a recycled address is never taken for a cached one. Full drawing maps
// the entities' own paths straight to the device.
//
// Memory stays bounded whatever the drawing: the paths of lines, arcs,
// circles, ellipses and polylines that are not made yet are made for the
// drawing of the moment and not kept (Entity::with_paths), the polygons of
// fast drawing are kept up to LOD_CACHE_BYTES, and memory running out while
// the polygons are built on several threads reaches the caller of the draw
// as std::bad_alloc on its own thread. A renderer that is handed its document's change sets
// (changed()) forgets the entries of removed and changed entities as they
// go; otherwise the caches grow with the entities drawn until prune() or
// clear_cache().
//
// On a raster image (QImage, QPixmap) entities that cannot reach its pixels
// are left out even without a viewport; on other devices (PDF, printer, SVG)
// everything that meets the viewport is drawn.
//
// Threads: a renderer and the document it draws belong to one thread at a
// time (the GUI thread, or a thumbnail worker with a renderer and document of
// its own). Nothing here is shared between renderers; the font services it
// calls for texts are locked.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

#include <QColor>
#include <QtCore/qnamespace.h>

#include "core/geom/types.h"
#include "core/model/colors.h"
#include "core/model/entities.h"

class QPainter;
class QPen;
class QPointF;
class QTransform;

namespace vm {

class Document;
class SpatialIndex;
struct ChangeSet;

// How one rendering pass looks.
struct RenderStyle {
    QColor bg{0x1E, 0x1E, 0x1E};  // read by the callers (clearing, cache keys), not by the renderer
    double pen_px = 1.0;           // pen width of ordinary entities, device units
    double dim_pen_px = 1.0;       // pen width of dimensions and leaders
    bool monochrome = false;       // everything in mono_color
    QColor mono_color{0, 0, 0};
    std::string font_family = "Arial";  // texts that name no font
    double min_text_px = 2.0;      // texts of a smaller cap height on the device are left out
    bool dark_bg = true;           // colour of ACI 7 and the visibility corrections
    double dash_px = 2.4;          // device units per millimetre of a linetype's pattern
    bool fast = false;             // simplified level-of-detail drawing of curves
    // Paper drawing (PDF sheets, the printer), when above 0 and not fast:
    // lines, arcs, circles, ellipses, polylines and laser texts as paper
    // outlines within this distance in painter units (render/paper_path.h:
    // curves, simplified runs, whole-number grid coordinates), gathered
    // into one path per run of entities with the same pen.
    double paper_tol = 0.0;
};

inline constexpr double LOD_TOL_PX = 0.35;   // simplification tolerance, device pixels
inline constexpr int LOD_STEPS = 4;          // levels per doubling of the scale
inline constexpr double FAST_THIN_PX = 1.5;  // fast drawing: thinner pens are drawn 1 px wide
inline constexpr double LOD_DOT_PX = 1.5;    // fast drawing: what fits in a box this wide is drawn as one dot
// The chords the fast drawing keeps between draws, at most (bytes of their
// points). A view that needs more draws the rest from chords made for the
// moment; a draw that finds the cache full starts it afresh.
inline constexpr std::size_t LOD_CACHE_BYTES = std::size_t{256} << 20;

// The colour of a colour value: 7, 0, 256 and absent (and a value without a
// palette colour) are white on a dark background and black on a light one;
// pale colours are darkened on a light background, near-black ones lightened
// on a dark background.
QColor aci_color(const colors::Color& aci, bool dark_bg);

// A pen of a width in device units for a linetype name: solid with round caps
// for a continuous (or absent) linetype, else a custom dash pattern of the
// linetype's millimetres times dash_px (in pen widths, dots at least 0.6 and
// other entries at least 0.01 of them) with flat caps; round joins; not
// cosmetic.
QPen make_pen(const QColor& color, double width, const std::optional<std::string>& linetype, double dash_px);

// The drawing scale of a world-to-device transform: the length of the
// world x unit on the device, hypot(m11, m12) (|m11| for the view itself;
// also right for a view turned by a preview's rotation).
double transform_scale(const QTransform& xf);

// Level of detail: the level of a drawing scale (LOD_STEPS per doubling) and
// its simplification tolerance in world millimetres (about LOD_TOL_PX device
// pixels at that level).
int lod_level(double scale);
double lod_tolerance(int level);
// Grid simplification of one path at tolerance t: paths of at most 3 points
// stay; otherwise a point survives when its grid cell (floor(x / t),
// floor(y / t)) differs from the previous point's; the first and the last
// point are always kept. Appends to `out`. The error stays below 1.5 t.
void simplify_path(const Path& path, double t, std::vector<QPointF>& out);
// The chords the fast drawing draws of one path at tolerance t: of the
// path's points (of a path longer than 256 points, of those the grid above
// keeps at t / 4) greedily the farthest reach from each kept one whose chord
// keeps every point between within t, about the fewest chords the
// tolerance allows; the first and the last point are always kept, paths of
// at most 2 points stay. A curve thus gets as many chords as its size on
// the device needs (a circle of 2 pixels' radius about 6). Appends to
// `out`. The error stays below 1.5 t.
void chord_path(const Path& path, double t, std::vector<QPointF>& out);

// Overrides of one draw call.
struct DrawOverrides {
    std::optional<QColor> color;          // every entity's colour (selection highlight, previews)
    std::optional<double> width_px;       // both pen widths
    std::optional<Box> viewport;          // world box; entities whose box misses it are skipped
    std::optional<Qt::PenStyle> pen_style;  // every linetype
};

class Renderer {
public:
    // Installs nothing: the model's texts are measured with whatever font
    // services the entry point installed (fonts::install).
    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;
    Renderer(Renderer&&) noexcept;
    Renderer& operator=(Renderer&&) noexcept;

    // Draws the entities in the given order, hatches first (fills and hatch
    // lines lie under everything else). The document is read only for
    // colours and linetypes by layer; it may be null when both a colour and a
    // pen style are given (a missing document counts as missing layers).
    void draw(QPainter& painter, const Document* doc, std::span<const EntityPtr> entities, const QTransform& xf,
              const RenderStyle& style, const DrawOverrides& overrides = {});
    void draw(QPainter& painter, const Document* doc, std::span<const ConstEntityPtr> entities,
              const QTransform& xf, const RenderStyle& style, const DrawOverrides& overrides = {});
    void draw(QPainter& painter, const Document* doc, std::span<const Entity* const> entities,
              const QTransform& xf, const RenderStyle& style, const DrawOverrides& overrides = {});

    // Draws the document's visible entities (layer visible, or layer
    // missing) in the document's order, but the excluded ids, with no
    // overrides. Underlays are not drawn (see renderer_underlays.h).
    // With a viewport and a spatial index of this document that is current
    // (nothing waits for a notify), only the entities the index finds in the
    // viewport are visited, in the document's order: the same picture
    // without a walk over the whole drawing. Otherwise the index is not used.
    void render_document(QPainter& painter, const Document& doc, const QTransform& xf, const RenderStyle& style,
                         const std::optional<Box>& viewport = std::nullopt,
                         const std::unordered_set<int>* exclude = nullptr, const SpatialIndex* index = nullptr);

    // The entities render_document would draw through `painter` (the
    // device's box culls as there), in the same order, into `list`: for a
    // caller that draws them by other means (in bands, render/band_draw.h).
    void list_document(const QPainter& painter, const Document& doc, const QTransform& xf, const RenderStyle& style,
                       const std::optional<Box>& viewport, const std::unordered_set<int>* exclude,
                       const SpatialIndex* index, std::vector<const Entity*>& list);

    // mono_color when monochrome; else the colour of the entity's colour
    // value, or of its layer's colour (a missing layer or document gives 7).
    QColor entity_color(const Entity& e, const Document* doc, const RenderStyle& style) const;
    // The entity's own non-empty linetype, else (also for a name meaning "by
    // layer", such as "ByLayer") its layer's; none when the layer (or the
    // document) is missing.
    static std::optional<std::string> entity_linetype(const Entity& e, const Document* doc);

    // Clears every cache when one of them holds more than 2 * live + 2000
    // entries (the canvas calls it after each scene render).
    void prune(std::size_t live);
    void clear_cache();
    // Follows one change set of `doc` (a document listener calls it): the
    // entries of the ids removed, modified or added (an id put back over
    // another object) are forgotten, on `style` those of every dimension
    // (their drawing follows the style and scale), on `all` everything.
    // Layers and underlays change nothing cached: colours and linetypes are
    // resolved on every paint. The ids are gathered and forgotten in one walk
    // before the next draw (or once they outnumber the entries), so a step
    // notifying once per command costs in proportion to what it changed.
    void changed(const ChangeSet& cs, const Document& doc);

    // Entries per cache: simplified polygons (fast drawing), text layouts
    // (texts and dimension labels), hatch outlines. Full drawing maps the
    // entities' own cached paths straight to the device: they already are
    // flat point arrays, so a converted copy would only double the memory.
    struct CacheSizes {
        std::size_t lod = 0;
        std::size_t texts = 0;
        std::size_t hatches = 0;
        std::size_t lod_bytes = 0;  // the polygons' points: about LOD_CACHE_BYTES at most
    };
    CacheSizes cache_sizes() const;
    // The bytes of chords kept between draws (LOD_CACHE_BYTES unless set).
    void set_lod_cache_limit(std::size_t bytes);
    // The points of chords the last draw of the fast drawing handed to the
    // painter: what its strokes cost. Of an entity that reaches beyond the
    // pixels the painter may paint (the raster image or widget, narrowed by
    // the painter's clip) only the runs of chords that meet them are
    // stroked, cut to them, a patterned pen's dashes where a draw of the
    // whole would put them.
    std::size_t stroked_points() const;

    // Makes now, and keeps, the chords of the fast drawing of `entities`
    // drawn through `xf` (of those drawn by their chords: not texts,
    // dimensions, points or hatches), on several processors when they are
    // many or long; within the bound on kept chords.
    void make_chords(std::span<const Entity* const> entities, const QTransform& xf);
    // While set (not null), the chords this renderer draws are those of
    // `source` wherever it holds them for the draw's level: several
    // renderers drawing parts of one picture on several threads make them
    // once. `source` must not change while this renderer draws; chords it
    // lacks are made as before.
    void take_chords_from(const Renderer* source);
    // The length, in units of the device `xf` maps to, of the chords kept
    // for `entities` at the level of `xf` (those not kept count nothing).
    double chords_length(std::span<const Entity* const> entities, const QTransform& xf) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace vm
