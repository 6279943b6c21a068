#include "render/renderer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <utility>
#include <vector>

#include <QList>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>

#include "core/geom/geom.h"
#include "core/geom/num.h"
#include "core/geom/path_boxes.h"
#include "core/model/dimension.h"
#include "core/model/document.h"
#include "core/model/hatch.h"
#include "core/model/intake.h"
#include "core/model/linetypes.h"
#include "core/model/spatial_index.h"
#include "core/services/parallel.h"
#include "render/arc_chords.h"
#include "render/renderer_impl.h"
#include "render/renderer_paper.h"
#include "render/stroke_pieces.h"
#include "render/visible_runs.h"

namespace vm {

using namespace render_detail;

// --- colours and pens ----------------------------------------------------------

QColor aci_color(const colors::Color& aci, bool dark_bg) {
    const QColor fg = dark_bg ? QColor(255, 255, 255) : QColor(0, 0, 0);
    if (!aci || *aci == 7 || *aci == 0 || *aci == 256) return fg;
    const std::optional<colors::Rgb> rgb = colors::rgb(aci);
    if (!rgb) return fg;
    const QColor c(rgb->r, rgb->g, rgb->b);
    const int l = c.lightness();
    if (!dark_bg && l > 200) return c.darker(170);
    if (dark_bg && l < 40) return c.lighter(250);
    return c;
}

QPen make_pen(const QColor& color, double width, const std::optional<std::string>& linetype, double dash_px) {
    return pattern_pen(color, width, linetypes::pattern(linetype), dash_px);
}

QPen render_detail::pattern_pen(const QColor& color, double width, const std::vector<double>& pattern,
                                double dash_px) {
    if (pattern.empty()) {
        QPen pen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        pen.setCosmetic(false);
        return pen;
    }
    const double w = std::max(width, 1e-6);
    QList<qreal> dashes;
    dashes.reserve(static_cast<qsizetype>(pattern.size()));
    for (double x : pattern) dashes.push_back(std::max(std::abs(x) * dash_px / w, x == 0.0 ? 0.6 : 0.01));
    QPen pen(color, width, Qt::CustomDashLine, Qt::FlatCap, Qt::RoundJoin);
    pen.setDashPattern(dashes);
    pen.setCosmetic(false);
    return pen;
}

double transform_scale(const QTransform& xf) { return std::hypot(xf.m11(), xf.m12()); }

// --- colours and linetypes of one pass ------------------------------------------------

Resolver::Resolver(const Document* doc, const RenderStyle& style) : doc_(doc), style_(style) {}

const Resolver::LayerInfo& Resolver::layer(const std::string& name) {
    if (last_layer_ < layers_.size() && layers_[last_layer_].name == name) return layers_[last_layer_];
    // Drawings of many layers whose entities alternate between them: a
    // hashed lookup instead of a walk over every layer seen.
    if (const auto it = index_.find(name); it != index_.end()) {
        last_layer_ = it->second;
        return layers_[it->second];
    }
    LayerInfo info;
    info.name = name;
    const Layer* l = doc_ ? doc_->layers.find(name) : nullptr;
    if (l) {
        info.visible = l->visible;
        if (const auto key = linetypes::canonical(l->linetype)) info.linetype = linetypes::find(*key);
    }
    info.color = style_.monochrome ? style_.mono_color : aci_color(doc_ ? doc_->layer_color(name) : 7, style_.dark_bg);
    layers_.push_back(std::move(info));
    last_layer_ = layers_.size() - 1;
    index_.emplace(name, last_layer_);
    return layers_.back();
}

QColor Resolver::color(const Entity& e) {
    if (style_.monochrome) return style_.mono_color;
    if (!e.color) return layer(e.layer).color;
    if (!have_own_color_ || own_color_ != e.color) {
        own_color_ = e.color;
        own_qcolor_ = aci_color(e.color, style_.dark_bg);
        have_own_color_ = true;
    }
    return own_qcolor_;
}

const linetypes::Linetype* Resolver::linetype(const Entity& e) {
    if (e.linetype && !e.linetype->empty()) {
        if (!have_own_linetype_ || own_linetype_ != *e.linetype) {
            own_linetype_ = *e.linetype;
            const auto key = linetypes::canonical(own_linetype_);
            own_by_layer_ = !key;
            own_entry_ = key ? linetypes::find(*key) : nullptr;
            have_own_linetype_ = true;
        }
        // A name that means "by layer" ("ByLayer" from a file or a paste)
        // follows the layer like an absent one.
        if (!own_by_layer_) return own_entry_;
    }
    return layer(e.layer).linetype;
}

// --- the renderer ------------------------------------------------------------------

namespace {

// What decides a pen of ordinary geometry; a new pen is made only when it
// changes from one entity to the next.
struct PenKey {
    QRgb rgba = 0;
    Qt::PenStyle style = Qt::SolidLine;
    double width = 0.0;
    const linetypes::Linetype* linetype = nullptr;  // for custom dashes only
    friend bool operator==(const PenKey&, const PenKey&) = default;
};

bool is_hatch(const Entity* e) { return e->kind() == Kind::Hatch; }

// The world box that can still reach the pixels of a raster device (its
// whole surface, widened by `margin` device units), or none when the device
// is not a raster image. Entities outside it would draw nothing at all, so
// leaving them out changes no pixel.
std::optional<Box> device_box(const QPainter& painter, const QTransform& xf, double margin) {
    const QPaintDevice* dev = painter.device();
    if (!dev || (dev->devType() != QInternal::Image && dev->devType() != QInternal::Pixmap)) return std::nullopt;
    bool ok = false;
    const QTransform to_logical = painter.deviceTransform().inverted(&ok);
    if (!ok) return std::nullopt;
    const QTransform to_world = xf.inverted(&ok);
    if (!ok) return std::nullopt;
    const QRectF logical =
        to_logical.mapRect(QRectF(0.0, 0.0, dev->width(), dev->height())).adjusted(-margin, -margin, margin, margin);
    const QRectF world = to_world.mapRect(logical);
    return Box{world.left(), world.top(), world.right(), world.bottom()};
}

// The world box within which a chord can still reach the pixels the painter
// may paint on a raster image or a widget (the device, narrowed by the
// painter's clip: one band of an image drawn in bands), widened by `margin`
// device units; none on other devices.
std::optional<Box> painted_box(const QPainter& painter, const QTransform& xf, double margin) {
    const QPaintDevice* dev = painter.device();
    if (!dev) return std::nullopt;
    // A widget's own size is in the painter's coordinates before its
    // transform; an image's in its pixels, which the device transform
    // (its pixel ratio) maps to.
    const int type = dev->devType();
    const QTransform to_device = type == QInternal::Widget ? painter.worldTransform() : painter.deviceTransform();
    if (type != QInternal::Image && type != QInternal::Pixmap && type != QInternal::Widget) return std::nullopt;
    bool ok = false;
    const QTransform to_logical = to_device.inverted(&ok);
    if (!ok) return std::nullopt;
    QRectF logical = to_logical.mapRect(QRectF(0.0, 0.0, dev->width(), dev->height()));
    if (painter.hasClipping()) logical = logical.intersected(painter.clipBoundingRect());
    const QTransform to_world = xf.inverted(&ok);
    if (!ok) return std::nullopt;
    const QRectF world = to_world.mapRect(logical.adjusted(-margin, -margin, margin, margin));
    return Box{world.left(), world.top(), world.right(), world.bottom()};
}

bool box_within(const Box& inner, const Box& outer) {
    return inner.xmin >= outer.xmin && inner.xmax <= outer.xmax && inner.ymin >= outer.ymin && inner.ymax <= outer.ymax;
}

// Kinds drawn by their paths (by their chords in the fast drawing); the
// others have drawings of their own.
bool drawn_by_chords(Kind kind) {
    return kind != Kind::Dimension && kind != Kind::PointEnt && kind != Kind::Hatch && kind != Kind::Text;
}

// Whether the entity's paths hold a point, known without making them for
// the kinds whose paths are arithmetic on the entity alone.
bool has_points(const Entity& e) {
    if (e.kind() == Kind::Polyline) return !static_cast<const Polyline&>(e).vertices.empty();
    if (e.paths_self_contained()) return true;
    const PathsPtr& src = e.paths();
    return std::any_of(src->begin(), src->end(), [](const Path& p) { return !p.empty(); });
}

// The arc of a circle or an arc: centre, radius, start and end angle.
struct ArcGeom {
    double cx, cy, r, a0, a1;
};

// The arc of a circle or an arc of finite numbers, whose paths are
// geom::arc_points of it: chorded and drawn from its geometry, without
// making a path of 121 points for each one. None for other entities.
std::optional<ArcGeom> arc_geom(const Entity& e) {
    ArcGeom g;
    if (e.kind() == Kind::Circle) {
        const auto& c = static_cast<const Circle&>(e);
        g = {c.center.x, c.center.y, c.radius, 0.0, 360.0};
    } else if (e.kind() == Kind::Arc) {
        const auto& a = static_cast<const Arc&>(e);
        g = {a.center.x, a.center.y, a.radius, a.start, a.end};
    } else {
        return std::nullopt;
    }
    if (!(std::isfinite(g.cx) && std::isfinite(g.cy) && std::isfinite(g.r) && std::isfinite(g.a0) &&
          std::isfinite(g.a1)))
        return std::nullopt;
    return g;
}

// The points of geom::arc_points of the arc, mapped, into `out` (replacing
// its contents).
void map_arc(const Mapper& map, const ArcGeom& g, std::vector<QPointF>& out) {
    double sweep = num::fmod_floor(g.a1 - g.a0, 360.0);
    if (!(sweep > geom::EPS)) sweep = 360.0;
    const int n = geom::arc_steps(sweep);
    out.resize(static_cast<std::size_t>(n) + 1);
    for (int i = 0; i <= n; ++i)
        out[static_cast<std::size_t>(i)] = map(path_boxes::arc_point(g.cx, g.cy, g.r, g.a0, sweep, n, i));
}

}  // namespace

struct Renderer::Impl {
    Caches cache;
    std::vector<const Entity*> list;  // scratch: the entities of one call
    std::vector<const Entity*> found;  // scratch: what the spatial index finds
    std::vector<const Entity*> stale;  // scratch: entities whose chords wait for this level
    std::vector<Run> runs;             // scratch: the visible runs of one path
    std::size_t stroked = 0;           // chord points the last draw handed to the painter
    // Bytes the level-of-detail entries hold (LodEntry::bytes), and at most.
    std::size_t lod_bytes = 0;
    std::size_t lod_limit = LOD_CACHE_BYTES;
    // The chords of an entity drawn while the cache is full: built for the
    // moment and drawn at once.
    LodEntry spare;
    // The renderer whose chords this one draws where they are made for the
    // level (the bands of a BandDraw share one making); read only.
    const Impl* chords_from = nullptr;
    // Fewer entries to build than this, of fewer vertices than
    // PARALLEL_VERTICES in all, are built as the draw meets them.
    static constexpr std::size_t PARALLEL_LODS = 4096;
    static constexpr std::uint64_t PARALLEL_VERTICES = 1u << 16;
    // Entries built on many processors at a time, so that a cache that
    // fills up stops the building ahead soon.
    static constexpr std::size_t LOD_SLICE = 8192;

    // The entity's chords at this level: its entry, rebuilt when stale; or,
    // while the cache holds lod_limit bytes, `spare` (kept false), built for
    // this draw only.
    const LodEntry* shared_lod(const Entity& e, int level) const {
        if (!chords_from) return nullptr;
        const LodEntry* entry = chords_from->cache.lod.find(&e);
        return entry && entry->rev == e.revision() && entry->level == level ? entry : nullptr;
    }

    const LodEntry& lod_of(const Entity& e, int level, double tol, bool& kept) {
        kept = true;
        if (const LodEntry* shared = shared_lod(e, level)) return *shared;
        if (lod_bytes >= lod_limit) {
            // A full cache makes no entry for what it cannot keep (a band
            // keeps none: a million entries each would be the band's own
            // memory for nothing); a stale entry gives its arrays up.
            if (const LodEntry* found = cache.lod.find(&e)) {
                if (found->rev == e.revision() && found->level == level) return *found;
                LodEntry& entry = cache.lod.at(&e, e.id);
                lod_bytes -= entry.bytes();
                entry = LodEntry{};
            }
            build_lod(spare, e, level, tol, cache.pts);
            kept = false;
            return spare;
        }
        LodEntry& entry = cache.lod.at(&e, e.id);
        if (entry.rev == e.revision() && entry.level == level) return entry;
        const std::size_t before = entry.bytes();
        build_lod(entry, e, level, tol, cache.pts);
        lod_bytes = lod_bytes - before + entry.bytes();
        return entry;
    }

    // The ids whose entries are to be forgotten (changed): gathered from
    // the change sets and forgotten in one walk over the caches before the
    // next draw or once they outnumber the entries. A step of many commands
    // hands over a set per command, and a walk per set made the recolour of
    // a large selection quadratic.
    std::vector<int> pending;
    void forget_pending();

    void recount_lod_bytes() {
        lod_bytes = 0;
        cache.lod.each([this](const LodEntry& en) { lod_bytes += en.bytes(); });
    }

    // The entry's chords at this level, built in `pts` (scratch), then
    // copied. Reads the entity's box, which must be worked out, and its
    // paths, which must be made unless they are arithmetic on the entity
    // alone (those are made for the moment: Entity::with_paths; arcs,
    // circles and lines are chorded from their geometry, no path made).
    static void build_lod(LodEntry& entry, const Entity& e, int level, double tol, std::vector<QPointF>& pts) {
        pts.clear();
        entry.ends.clear();
        // Stale until complete: memory may run out half-way.
        entry.level = std::numeric_limits<int>::min();
        // What fits in a box of LOD_DOT_PX pixels (at this level's
        // scale) is one dot at the box's middle: an entity as a whole,
        // or one path of it (the letters of a small laser text).
        const double dot = tol * (LOD_DOT_PX / LOD_TOL_PX);
        const Box b = e.bbox();
        if (b.xmax - b.xmin <= dot && b.ymax - b.ymin <= dot) {
            if (has_points(e)) pts.emplace_back((b.xmin + b.xmax) / 2.0, (b.ymin + b.ymax) / 2.0);
        } else if (const std::optional<ArcGeom> g = arc_geom(e)) {
            chord_arc(g->cx, g->cy, g->r, g->a0, g->a1, tol, pts);
        } else if (e.kind() == Kind::Line && !e.paths_made()) {
            // A line's one path of two points is its own chord.
            const auto& l = static_cast<const Line&>(e);
            pts.emplace_back(l.p1.x, l.p1.y);
            pts.emplace_back(l.p2.x, l.p2.y);
        } else {
            e.with_paths([&](const Paths& src) {
                for (const Path& path : src) {
                    if (path.empty()) continue;
                    if (!pts.empty()) entry.ends.push_back(static_cast<std::uint32_t>(pts.size()));
                    if (path.size() > 2 && src.size() > 1) {
                        path_boxes::PointsBox box;
                        for (const Pt& q : path) box(q);
                        const Box& pb = box.b;
                        if (pb.xmax - pb.xmin <= dot && pb.ymax - pb.ymin <= dot) {
                            pts.emplace_back((pb.xmin + pb.xmax) / 2.0, (pb.ymin + pb.ymax) / 2.0);
                            continue;
                        }
                    }
                    chord_path(path, tol, pts);
                }
            });
        }
        if (!entry.ends.empty()) entry.ends.push_back(static_cast<std::uint32_t>(pts.size()));
        // A new level of about as many points reuses the entry's array
        // (zooming rebuilds every entry; 100 000 arrays freed and made
        // anew cost the allocator more than the chords); an array made
        // anew has room for a level a little finer.
        if (entry.pts.capacity() < pts.size() || entry.pts.capacity() > 2 * pts.size() + 8) {
            entry.pts = std::vector<QPointF>();
            entry.pts.reserve(pts.size() + pts.size() / 4 + 2);
        }
        entry.pts.assign(pts.begin(), pts.end());
        entry.rev = e.revision();
        entry.level = level;
    }

    // Builds, split among the processors, the level-of-detail entries that
    // this draw will ask lod_of for and that are not at this level yet (a
    // view change rebuilds every entity in sight: chords of 10 000s of
    // paths; the first view of a drawing just read also flattens their
    // curves). Each entry depends only on its entity's paths and the level,
    // so the picture is the one the draw would make alone. `draws(e)`: the
    // draw takes e's chords. Boxes, and the paths that are not arithmetic
    // on their entity alone, are made here, on the calling thread; the
    // entries are all made before any is built, so none moves. The
    // building stops once the cache is full (the rest is built as the draw
    // meets it); memory running out on any thread is thrown here. A few
    // short entries are left to the draw, or with `now` built here on the
    // calling thread.
    template <class Draws>
    void prebuild_lods(Draws&& draws, int level, double tol, bool now = false) {
        std::vector<const Entity*>& todo = stale;
        todo.clear();
        if (lod_bytes >= lod_limit) return;  // nothing more is kept: the draw builds each for the moment
        std::uint64_t vertices = 0;
        for (const Entity* e : list) {
            if (!draws(*e) || shared_lod(*e, level)) continue;
            const LodEntry* entry = cache.lod.find(e);
            if (entry && entry->rev == e->revision() && entry->level == level) continue;
            if (!e->paths_self_contained()) e->paths();
            e->bbox();
            todo.push_back(e);
            vertices += intake::vertices_of(*e);
        }
        // Long polylines are few but each a long piece of work: they go
        // to the processors one by one.
        const bool long_ones = vertices >= PARALLEL_VERTICES;
        if (todo.size() < PARALLEL_LODS && !long_ones) {
            bool kept = true;
            if (now)
                for (const Entity* e : todo) lod_of(*e, level, tol, kept);
            return;  // else lod_of builds them as they come
        }
        cache.lod.reserve(todo.size());
        std::vector<LodEntry*> entries(todo.size());
        for (std::size_t i = 0; i < todo.size(); ++i) entries[i] = &cache.lod.at(todo[i], todo[i]->id);
        for (std::size_t from = 0; from < todo.size() && lod_bytes < lod_limit; from += LOD_SLICE) {
            const std::size_t n = std::min(LOD_SLICE, todo.size() - from);
            std::atomic<long long> grown{0};
            std::atomic<bool> short_of_memory{false};
            parallel::for_chunks(n, long_ones ? 1 : PARALLEL_LODS / 4, [&](std::size_t b, std::size_t end) {
                long long d = 0;
                try {
                    std::vector<QPointF> pts;
                    for (std::size_t i = from + b; i < from + end; ++i) {
                        LodEntry& en = *entries[i];
                        const auto before = static_cast<long long>(en.bytes());
                        build_lod(en, *todo[i], level, tol, pts);
                        d += static_cast<long long>(en.bytes()) - before;
                    }
                } catch (const std::bad_alloc&) {  // no exception may leave a split loop: told on the calling thread
                    short_of_memory = true;
                }
                grown += d;
            });
            if (short_of_memory) {
                recount_lod_bytes();
                throw std::bad_alloc();
            }
            lod_bytes = static_cast<std::size_t>(static_cast<long long>(lod_bytes) + grown.load());
        }
    }

    // Polylines and dots of one solid pen of the fast drawing, drawn with
    // one call each: the toolkit sets its stroker up anew for every call,
    // which costs about as much as the few short chords of a small entity.
    // The polylines point into the arrays of the level-of-detail entries,
    // which stay put during one draw (an entry is built at most once per
    // draw, and moving an entry keeps its array).
    struct Batch {
        std::vector<std::pair<const QPointF*, int>> lines;
        std::vector<QPointF> dots;
        QPainterPath path;

        void flush(QPainter& painter, const QPen& pen) {
            if (lines.size() == 1) {
                painter.drawPolyline(lines[0].first, lines[0].second);
            } else if (lines.size() > 1) {
                path.clear();
                for (const auto& [p, n] : lines) {
                    path.moveTo(p[0]);
                    for (int i = 1; i < n; ++i) path.lineTo(p[i]);
                }
                painter.strokePath(path, pen);
            }
            if (!dots.empty()) painter.drawPoints(dots.data(), static_cast<int>(dots.size()));
            lines.clear();
            dots.clear();
        }
    };
    Batch batch;

    // Long dashed or wide polylines, stroked in pieces.
    StrokePieces pieces;

    // Draws `list`. With `filtered` the list is already culled by the
    // viewport and the device.
    void draw_list(QPainter& painter, Resolver& res, const QTransform& xf, const RenderStyle& style,
                   const DrawOverrides& ov, bool filtered);
};

bool render_detail::stays_in_box(Kind k) { return k != Kind::Text && k != Kind::Dimension; }

double render_detail::ink_margin(const RenderStyle& style, double w) {
    return std::max(3.0, 3.5 * style.pen_px) + std::max(2.2 * w, 2.0) + w + 2.0;
}

Renderer::Renderer() : d_(std::make_unique<Impl>()) {}
Renderer::~Renderer() = default;
Renderer::Renderer(Renderer&&) noexcept = default;
Renderer& Renderer::operator=(Renderer&&) noexcept = default;

void Renderer::draw(QPainter& painter, const Document* doc, std::span<const EntityPtr> entities,
                    const QTransform& xf, const RenderStyle& style, const DrawOverrides& overrides) {
    d_->list.clear();
    for (const EntityPtr& e : entities)
        if (e) d_->list.push_back(e.get());
    Resolver res(doc, style);
    d_->draw_list(painter, res, xf, style, overrides, false);
}

void Renderer::draw(QPainter& painter, const Document* doc, std::span<const ConstEntityPtr> entities,
                    const QTransform& xf, const RenderStyle& style, const DrawOverrides& overrides) {
    d_->list.clear();
    for (const ConstEntityPtr& e : entities)
        if (e) d_->list.push_back(e.get());
    Resolver res(doc, style);
    d_->draw_list(painter, res, xf, style, overrides, false);
}

void Renderer::draw(QPainter& painter, const Document* doc, std::span<const Entity* const> entities,
                    const QTransform& xf, const RenderStyle& style, const DrawOverrides& overrides) {
    d_->list.clear();
    for (const Entity* e : entities)
        if (e) d_->list.push_back(e);
    Resolver res(doc, style);
    d_->draw_list(painter, res, xf, style, overrides, false);
}

void Renderer::render_document(QPainter& painter, const Document& doc, const QTransform& xf,
                               const RenderStyle& style, const std::optional<Box>& viewport,
                               const std::unordered_set<int>* exclude, const SpatialIndex* index) {
    list_document(painter, doc, xf, style, viewport, exclude, index, d_->list);
    Resolver res(&doc, style);
    DrawOverrides ov;
    ov.viewport = viewport;
    d_->draw_list(painter, res, xf, style, ov, true);
}

void Renderer::list_document(const QPainter& painter, const Document& doc, const QTransform& xf,
                             const RenderStyle& style, const std::optional<Box>& viewport,
                             const std::unordered_set<int>* exclude, const SpatialIndex* index,
                             std::vector<const Entity*>& list) {
    Resolver res(&doc, style);
    const std::optional<Box> device = device_box(painter, xf, ink_margin(style, style.pen_px));
    const bool any_excluded = exclude && !exclude->empty();
    list.clear();
    auto take = [&](const Entity* e) {
        if (!res.layer(e->layer).visible) return;
        if (any_excluded && exclude->count(e->id)) return;
        if (viewport || device) {
            const Box b = e->bbox();
            if (viewport && !geom::bbox_intersects(b, *viewport)) return;
            if (device && stays_in_box(e->kind()) && !geom::bbox_intersects(b, *device)) return;
        }
        list.push_back(e);
    };
    // The index finds exactly the entities whose box meets the viewport, in
    // the document's order, as long as it has seen every change. Without a
    // viewport the device box alone may not cull texts and dimensions, so
    // the index would not know which to give.
    if (index && viewport && &index->document() == &doc && index->current()) {
        index->query_ordered(*viewport, d_->found);
        for (const Entity* e : d_->found) take(e);
    } else {
        for (const auto& e : doc.entities) take(e.get());
    }
}

void Renderer::Impl::draw_list(QPainter& painter, Resolver& res, const QTransform& xf, const RenderStyle& style,
                               const DrawOverrides& ov, bool filtered) {
    forget_pending();
    Pass pass;
    pass.painter = &painter;
    pass.xf = xf;
    pass.map = Mapper(xf);
    pass.scale = transform_scale(xf);
    pass.style = &style;
    pass.ov = &ov;
    pass.w = ov.width_px.value_or(style.pen_px);
    pass.cache = &cache;
    TextPainterFont text_font(painter);
    pass.text_font = &text_font;

    if (std::any_of(list.begin(), list.end(), is_hatch)) std::stable_partition(list.begin(), list.end(), is_hatch);

    std::optional<Box> device;
    if (!filtered) device = device_box(painter, xf, ink_margin(style, pass.w));

    const bool fast = style.fast && pass.scale > 0.0 && std::isfinite(pass.scale);
    int level = 0;
    double tol = 0.0;
    double w_line = pass.w;
    QTransform base;
    QTransform world;
    bool in_world = false;
    std::optional<Box> painted;  // what chords may reach
    QTransform to_device;        // world to device pixels
    stroked = 0;
    if (fast) {
        level = lod_level(pass.scale);
        tol = lod_tolerance(level);
        w_line = pass.w <= FAST_THIN_PX ? 1.0 : pass.w;
        base = painter.worldTransform();
        world = xf * base;
        painted = painted_box(painter, xf, ink_margin(style, pass.w));
        to_device = xf * painter.deviceTransform();
        // A cache filled by earlier views starts afresh with this one.
        if (lod_bytes >= lod_limit) {
            cache.lod.clear();
            lod_bytes = 0;
        }
    }

    std::optional<PaperDrawing> paper;
    if (!fast && style.paper_tol > 0.0) paper.emplace(painter, xf, style.paper_tol);

    // Whether the draw below culls the entity.
    auto culled = [&](const Entity& e) {
        if (filtered || !(ov.viewport || device)) return false;
        const Box b = e.bbox();
        if (ov.viewport && !geom::bbox_intersects(b, *ov.viewport)) return true;
        return device && stays_in_box(e.kind()) && !geom::bbox_intersects(b, *device);
    };
    if (fast) prebuild_lods([&](const Entity& e) { return drawn_by_chords(e.kind()) && !culled(e); }, level, tol);

    std::vector<QPointF>& pts = cache.pts;
    QPen fast_pen;
    PenKey last_key;
    bool have_key = false;
    for (const Entity* e : list) {
        const Kind kind = e->kind();
        pass.owner = e->id;
        if (culled(*e)) continue;
        const QColor c = ov.color ? *ov.color : res.color(*e);
        const linetypes::Linetype* lt = nullptr;
        Qt::PenStyle pen_style = Qt::SolidLine;
        if (ov.pen_style) {
            pen_style = *ov.pen_style;
        } else {
            lt = res.linetype(*e);
            if (lt && !lt->pattern.empty()) pen_style = Qt::CustomDashLine;
        }
        const bool geometry = drawn_by_chords(kind);

        if (fast && geometry) {
            const PenKey key{c.rgba(), pen_style, w_line, pen_style == Qt::CustomDashLine ? lt : nullptr};
            if (!have_key || !(last_key == key)) {
                batch.flush(painter, fast_pen);
                fast_pen = ov.pen_style
                               ? QPen(c, w_line, *ov.pen_style, Qt::FlatCap, Qt::MiterJoin)
                               : pattern_pen(c, w_line, lt ? lt->pattern : std::vector<double>(), style.dash_px);
                fast_pen.setCosmetic(true);
                painter.setPen(fast_pen);
                last_key = key;
                have_key = true;
            }
            if (!in_world) {
                painter.setWorldTransform(world);
                in_world = true;
            }
            // Dashes run on along a polyline; a batch would start them anew
            // at every polyline's start, so patterned pens draw one by one.
            bool kept = true;
            const LodEntry& entry = lod_of(*e, level, tol, kept);
            // Chords made for the moment are drawn at once (their array
            // is the next entity's), after what waits in the batch.
            if (!kept) batch.flush(painter, fast_pen);
            const bool batched = pen_style == Qt::SolidLine && kept;
            auto put = [&](const QPointF* p, int n) {
                // A long polyline of a pen wider than the thin one goes in
                // pieces, as a patterned one does (StrokePieces).
                if (w_line > 1.0 && n - 1 > StrokePieces::PIECE_CHORDS) {
                    batch.flush(painter, fast_pen);
                    stroked += pieces.run(painter, fast_pen, p, n, 0.0, to_device, w_line, 0.0);
                    painter.setPen(fast_pen);
                    return;
                }
                stroked += static_cast<std::size_t>(n);
                if (!batched) {
                    if (n == 1)
                        painter.drawPoint(*p);
                    else
                        painter.drawPolyline(p, n);
                } else if (n == 1 || (n == 2 && p[0] == p[1])) {
                    batch.dots.push_back(*p);
                } else {
                    batch.lines.emplace_back(p, n);
                }
            };
            // An entity that reaches beyond what may be painted gives the
            // painter only the runs of its chords that meet it.
            const bool whole = !painted || box_within(e->bbox(), *painted);
            std::uint32_t from = 0;
            const std::size_t parts = entry.ends.empty() ? (entry.pts.empty() ? 0 : 1) : entry.ends.size();
            for (std::size_t i = 0; i < parts; ++i) {
                const std::uint32_t to =
                    entry.ends.empty() ? static_cast<std::uint32_t>(entry.pts.size()) : entry.ends[i];
                const QPointF* p = entry.pts.data() + from;
                const int n = static_cast<int>(to - from);
                from = to;
                if (n == 1) {
                    if (whole || in_box(*p, *painted)) put(p, n);
                } else if (pen_style != Qt::SolidLine) {
                    stroked += pieces.patterned(painter, fast_pen, p, n, whole ? nullptr : &*painted, to_device, w_line);
                } else if (whole) {
                    put(p, n);
                } else {
                    visible_runs(p, n, *painted, runs);
                    for (const Run& r : runs) put(p + r.first, r.last - r.first + 2);
                }
            }
            continue;
        }
        if (fast && in_world) {
            batch.flush(painter, fast_pen);
            painter.setWorldTransform(base);
            in_world = false;
        }
        if (paper) {
            if (geometry) {
                paper->add(*e, c, pen_style, lt, ov.pen_style.has_value(), pass.w, style.dash_px);
                continue;
            }
            paper->pause();
        }

        switch (kind) {
            case Kind::Text:
                draw_text(pass, static_cast<const Text&>(*e), c);
                have_key = false;
                continue;
            case Kind::Dimension:
                draw_dimension(pass, static_cast<const Dimension&>(*e), c);
                have_key = false;
                continue;
            case Kind::PointEnt:
                draw_point(pass, static_cast<const PointEnt&>(*e), c);
                have_key = false;
                continue;
            case Kind::Hatch:
                draw_hatch(pass, static_cast<const Hatch&>(*e), c, ov.color.has_value());
                have_key = false;
                continue;
            case Kind::Entity:
            case Kind::Line:
            case Kind::Circle:
            case Kind::Arc:
            case Kind::Ellipse:
            case Kind::Polyline:
            case Kind::LaserText:
                break;  // drawn by their paths below
        }

        const PenKey key{c.rgba(), pen_style, pass.w, pen_style == Qt::CustomDashLine ? lt : nullptr};
        if (!have_key || !(last_key == key)) {
            const QPen pen = ov.pen_style ? QPen(c, pass.w, *ov.pen_style, Qt::RoundCap, Qt::RoundJoin)
                                          : pattern_pen(c, pass.w, lt ? lt->pattern : std::vector<double>(), style.dash_px);
            painter.setPen(pen);
            last_key = key;
            have_key = true;
        }
        if (!e->paths_made()) {
            if (const std::optional<ArcGeom> g = arc_geom(*e)) {
                map_arc(pass.map, *g, pts);
                painter.drawPolyline(pts.data(), static_cast<int>(pts.size()));
                continue;
            }
        }
        e->with_paths([&](const Paths& paths) {
            for (const Path& path : paths) {
                if (path.empty()) continue;
                if (path.size() == 1) {
                    painter.drawPoint(pass.map(path.front()));
                    continue;
                }
                pass.map.path(path, pts);
                painter.drawPolyline(pts.data(), static_cast<int>(pts.size()));
            }
        });
    }
    if (fast && in_world) {
        batch.flush(painter, fast_pen);
        painter.setWorldTransform(base);
    }
}

QColor Renderer::entity_color(const Entity& e, const Document* doc, const RenderStyle& style) const {
    if (style.monochrome) return style.mono_color;
    if (e.color) return aci_color(e.color, style.dark_bg);
    return aci_color(doc ? doc->layer_color(e.layer) : 7, style.dark_bg);
}

std::optional<std::string> Renderer::entity_linetype(const Entity& e, const Document* doc) {
    if (e.linetype && !e.linetype->empty() && linetypes::canonical(*e.linetype)) return e.linetype;
    if (!doc) return std::nullopt;
    const Layer* l = doc->layers.find(e.layer);
    if (!l) return std::nullopt;
    return l->linetype;
}

void Renderer::prune(std::size_t live) {
    d_->forget_pending();
    const std::size_t limit = 2 * live + 2000;
    const Caches& c = d_->cache;
    if (c.lod.size() > limit || c.texts.size() > limit || c.hatches.size() > limit) clear_cache();
}

void Renderer::clear_cache() {
    d_->cache.clear();
    d_->pending.clear();
    d_->lod_bytes = 0;
    d_->spare = render_detail::LodEntry{};
}

void Renderer::changed(const ChangeSet& cs, const Document& doc) {
    if (cs.all) return clear_cache();
    const Caches& c = d_->cache;
    const std::size_t held = c.lod.size() + c.texts.size() + c.hatches.size();
    // Nothing held, nothing to forget (a band's renderer before its first
    // highlight).
    if (held == 0) {
        d_->pending.clear();
        return;
    }
    std::vector<int>& ids = d_->pending;
    ids.insert(ids.end(), cs.removed.begin(), cs.removed.end());
    ids.insert(ids.end(), cs.modified.begin(), cs.modified.end());
    ids.insert(ids.end(), cs.added.begin(), cs.added.end());
    if (cs.style)
        for (const auto& e : doc.entities)
            if (e->kind() == Kind::Dimension) ids.push_back(e->id);
    if (ids.size() > held) d_->forget_pending();
}

void Renderer::Impl::forget_pending() {
    if (pending.empty()) return;
    std::vector<int>& ids = pending;
    Caches& c = cache;
    const auto [lo_it, hi_it] = std::minmax_element(ids.begin(), ids.end());
    const long long lo = *lo_it, span = static_cast<long long>(*hi_it) - lo + 1;
    // One pass over each cache's owners, each tested against a bitmap of
    // the ids (at most 2 MB; sorted ids for a wider range).
    if (span <= (1LL << 24)) {
        std::vector<std::uint64_t> bits(static_cast<std::size_t>(span + 63) / 64, 0);
        for (int id : ids) {
            const auto k = static_cast<std::uint64_t>(id - lo);
            bits[k >> 6] |= std::uint64_t{1} << (k & 63);
        }
        auto drop = [&](int owner) {
            const long long k = owner - lo;
            return k >= 0 && k < span && ((bits[static_cast<std::size_t>(k) >> 6] >> (k & 63)) & 1) != 0;
        };
        c.lod.forget(drop);
        c.texts.forget(drop);
        c.hatches.forget(drop);
    } else {
        std::sort(ids.begin(), ids.end());
        auto drop = [&](int owner) { return std::binary_search(ids.begin(), ids.end(), owner); };
        c.lod.forget(drop);
        c.texts.forget(drop);
        c.hatches.forget(drop);
    }
    recount_lod_bytes();
    ids.clear();
}

void Renderer::set_lod_cache_limit(std::size_t bytes) { d_->lod_limit = bytes; }

std::size_t Renderer::stroked_points() const { return d_->stroked; }

void Renderer::make_chords(std::span<const Entity* const> entities, const QTransform& xf) {
    const double scale = transform_scale(xf);
    if (!(scale > 0.0) || !std::isfinite(scale)) return;
    const int level = lod_level(scale);
    Impl& d = *d_;
    d.list.clear();
    for (const Entity* e : entities)
        if (e) d.list.push_back(e);
    // A cache filled by earlier views starts afresh with this one, as a draw's does.
    if (d.lod_bytes >= d.lod_limit) {
        d.cache.lod.clear();
        d.lod_bytes = 0;
    }
    d.prebuild_lods([](const Entity& e) { return drawn_by_chords(e.kind()); }, level, lod_tolerance(level), true);
}

void Renderer::take_chords_from(const Renderer* source) { d_->chords_from = source ? source->d_.get() : nullptr; }

double Renderer::chords_length(std::span<const Entity* const> entities, const QTransform& xf) const {
    const double scale = transform_scale(xf);
    if (!(scale > 0.0) || !std::isfinite(scale)) return 0.0;
    const int level = lod_level(scale);
    double world = 0.0;
    for (const Entity* e : entities) {
        const LodEntry* entry = e ? d_->cache.lod.find(e) : nullptr;
        if (!entry || entry->rev != e->revision() || entry->level != level) continue;
        std::size_t part = 0;
        for (std::size_t i = 1; i < entry->pts.size(); ++i) {
            if (part < entry->ends.size() && entry->ends[part] == i) {  // a new path begins at i
                ++part;
                continue;
            }
            const QPointF d = entry->pts[i] - entry->pts[i - 1];
            world += std::sqrt(d.x() * d.x() + d.y() * d.y());
        }
    }
    return world * scale;
}

Renderer::CacheSizes Renderer::cache_sizes() const {
    d_->forget_pending();
    CacheSizes s;
    s.lod = d_->cache.lod.size();
    s.texts = d_->cache.texts.size();
    s.hatches = d_->cache.hatches.size();
    s.lod_bytes = d_->lod_bytes;
    return s;
}

}  // namespace vm
