#include "render/renderer.h"

#include <algorithm>
#include <cmath>

#include <QList>
#include <QPainter>

#include "core/dimension.h"
#include "core/document.h"
#include "core/geom.h"
#include "core/hatch.h"
#include "core/linetypes.h"
#include "render/renderer_impl.h"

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
    const std::vector<double> pattern = linetypes::pattern(linetype);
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

double transform_scale(const QTransform& xf) {
    return xf.m11() != 0.0 ? std::abs(xf.m11()) : std::abs(xf.m12());
}

// --- level of detail -------------------------------------------------------------

int lod_level(double scale) { return static_cast<int>(std::floor(std::log2(scale) * LOD_STEPS)); }

double lod_tolerance(int level) { return LOD_TOL_PX / std::pow(2.0, static_cast<double>(level) / LOD_STEPS); }

void simplify_path(const Path& path, double t, std::vector<QPointF>& out) {
    if (path.size() <= 3) {
        for (const Pt& q : path) out.emplace_back(q.x, q.y);
        return;
    }
    const double inv = 1.0 / t;
    out.emplace_back(path.front().x, path.front().y);
    double cx = std::floor(path.front().x * inv);
    double cy = std::floor(path.front().y * inv);
    const std::size_t last = path.size() - 1;
    for (std::size_t i = 1; i < last; ++i) {
        const double nx = std::floor(path[i].x * inv);
        const double ny = std::floor(path[i].y * inv);
        if (nx != cx || ny != cy) out.emplace_back(path[i].x, path[i].y);
        cx = nx;
        cy = ny;
    }
    out.emplace_back(path[last].x, path[last].y);
}

// --- the renderer ------------------------------------------------------------------

namespace {

// What decides a pen of ordinary geometry; a new pen is made only when it
// changes from one entity to the next.
struct PenKey {
    QRgb rgba = 0;
    Qt::PenStyle style = Qt::SolidLine;
    double width = 0.0;
    std::optional<std::string_view> linetype;  // canonical name, for custom dashes only
    friend bool operator==(const PenKey&, const PenKey&) = default;
};

bool is_hatch(const Entity* e) { return e->kind() == Kind::Hatch; }

}  // namespace

struct Renderer::Impl {
    std::unordered_map<const Entity*, PolyEntry> polys;
    std::unordered_map<const Entity*, LodEntry> lod;
    std::vector<const Entity*> list;  // scratch: the entities of one call

    const PolyEntry& polygons_of(const Entity& e) {
        const PathsPtr& src = e.paths();
        PolyEntry& entry = polys[&e];
        if (entry.src != src) {
            entry.polys.clear();
            for (const Path& path : *src) {
                if (path.empty()) continue;
                QPolygonF poly;
                poly.reserve(static_cast<qsizetype>(path.size()));
                for (const Pt& q : path) poly.append(QPointF(q.x, q.y));
                entry.polys.push_back(std::move(poly));
            }
            entry.src = src;
        }
        return entry;
    }

    const LodEntry& lod_of(const Entity& e, int level, double tol) {
        const PathsPtr& src = e.paths();
        LodEntry& entry = lod[&e];
        if (entry.src != src || entry.level != level) {
            entry.polys.clear();
            std::vector<QPointF> pts;
            for (const Path& path : *src) {
                if (path.empty()) continue;
                pts.clear();
                simplify_path(path, tol, pts);
                entry.polys.emplace_back(QPolygonF(pts.begin(), pts.end()));
            }
            entry.src = src;
            entry.level = level;
        }
        return entry;
    }

    void draw_list(QPainter& painter, const Document* doc, const QTransform& xf, const RenderStyle& style,
                   const DrawOverrides& ov, const Renderer& self);
};

Renderer::Renderer() : d_(std::make_unique<Impl>()) {}
Renderer::~Renderer() = default;

void Renderer::draw(QPainter& painter, const Document* doc, std::span<const EntityPtr> entities,
                    const QTransform& xf, const RenderStyle& style, const DrawOverrides& overrides) {
    d_->list.clear();
    for (const EntityPtr& e : entities)
        if (e) d_->list.push_back(e.get());
    d_->draw_list(painter, doc, xf, style, overrides, *this);
}

void Renderer::draw(QPainter& painter, const Document* doc, std::span<const Entity* const> entities,
                    const QTransform& xf, const RenderStyle& style, const DrawOverrides& overrides) {
    d_->list.clear();
    for (const Entity* e : entities)
        if (e) d_->list.push_back(e);
    d_->draw_list(painter, doc, xf, style, overrides, *this);
}

void Renderer::render_document(QPainter& painter, const Document& doc, const QTransform& xf,
                               const RenderStyle& style, const std::optional<Box>& viewport,
                               const std::unordered_set<int>* exclude) {
    d_->list.clear();
    for (const EntityPtr& e : doc.entities) {
        if (!doc.is_visible(*e)) continue;
        if (exclude && exclude->count(e->id)) continue;
        d_->list.push_back(e.get());
    }
    DrawOverrides ov;
    ov.viewport = viewport;
    d_->draw_list(painter, &doc, xf, style, ov, *this);
}

void Renderer::Impl::draw_list(QPainter& painter, const Document* doc, const QTransform& xf, const RenderStyle& style,
                               const DrawOverrides& ov, const Renderer& self) {
    Pass pass;
    pass.painter = &painter;
    pass.doc = doc;
    pass.xf = xf;
    pass.scale = transform_scale(xf);
    pass.style = &style;
    pass.ov = &ov;
    pass.w = ov.width_px.value_or(style.pen_px);

    if (std::any_of(list.begin(), list.end(), is_hatch)) std::stable_partition(list.begin(), list.end(), is_hatch);

    const bool fast = style.fast && pass.scale > 0.0;
    int level = 0;
    double tol = 0.0;
    double w_line = pass.w;
    QTransform base;
    QTransform world;
    bool in_world = false;
    if (fast) {
        level = lod_level(pass.scale);
        tol = lod_tolerance(level);
        w_line = pass.w <= FAST_THIN_PX ? 1.0 : pass.w;
        base = painter.worldTransform();
        world = xf * base;
    }

    PenKey last_key;
    bool have_key = false;
    for (const Entity* e : list) {
        if (ov.viewport && !geom::bbox_intersects(e->bbox(), *ov.viewport)) continue;
        const QColor c = ov.color ? *ov.color : self.entity_color(*e, doc, style);
        std::optional<std::string> lt;
        std::optional<std::string_view> lt_key;
        Qt::PenStyle pen_style = Qt::SolidLine;
        if (ov.pen_style) {
            pen_style = *ov.pen_style;
        } else {
            lt = entity_linetype(*e, doc);
            lt_key = linetypes::canonical(lt);
            if (!linetypes::pattern(lt).empty()) pen_style = Qt::CustomDashLine;
        }
        const Kind kind = e->kind();
        const bool geometry =
            kind != Kind::Dimension && kind != Kind::PointEnt && kind != Kind::Hatch && kind != Kind::Text;

        if (fast && geometry) {
            const PenKey key{c.rgba(), pen_style, w_line,
                             pen_style == Qt::CustomDashLine ? lt_key : std::optional<std::string_view>()};
            if (!have_key || !(last_key == key)) {
                QPen pen = ov.pen_style ? QPen(c, w_line, *ov.pen_style, Qt::FlatCap, Qt::MiterJoin)
                                        : make_pen(c, w_line, lt, style.dash_px);
                pen.setCosmetic(true);
                painter.setPen(pen);
                last_key = key;
                have_key = true;
            }
            if (!in_world) {
                painter.setWorldTransform(world);
                in_world = true;
            }
            for (const QPolygonF& poly : lod_of(*e, level, tol).polys) {
                if (poly.size() == 1)
                    painter.drawPoint(poly.front());
                else
                    painter.drawPolyline(poly);
            }
            continue;
        }
        if (fast && in_world) {
            painter.setWorldTransform(base);
            in_world = false;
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
            default:
                break;
        }

        const PenKey key{c.rgba(), pen_style, pass.w,
                         pen_style == Qt::CustomDashLine ? lt_key : std::optional<std::string_view>()};
        if (!have_key || !(last_key == key)) {
            const QPen pen = ov.pen_style ? QPen(c, pass.w, *ov.pen_style, Qt::RoundCap, Qt::RoundJoin)
                                          : make_pen(c, pass.w, lt, style.dash_px);
            painter.setPen(pen);
            last_key = key;
            have_key = true;
        }
        for (const QPolygonF& poly : polygons_of(*e).polys) {
            const QPolygonF mapped = xf.map(poly);
            if (mapped.size() == 1)
                painter.drawPoint(mapped.front());
            else
                painter.drawPolyline(mapped);
        }
    }
    if (fast && in_world) painter.setWorldTransform(base);
}

QColor Renderer::entity_color(const Entity& e, const Document* doc, const RenderStyle& style) const {
    if (style.monochrome) return style.mono_color;
    if (e.color) return aci_color(e.color, style.dark_bg);
    return aci_color(doc ? doc->layer_color(e.layer) : 7, style.dark_bg);
}

std::optional<std::string> Renderer::entity_linetype(const Entity& e, const Document* doc) {
    if (e.linetype && !e.linetype->empty()) return e.linetype;
    if (!doc) return std::nullopt;
    const Layer* l = doc->layers.find(e.layer);
    if (!l) return std::nullopt;
    return l->linetype;
}

void Renderer::prune(std::size_t live) {
    const std::size_t limit = 2 * live + 2000;
    if (d_->polys.size() > limit || d_->lod.size() > limit) clear_cache();
}

void Renderer::clear_cache() {
    d_->polys.clear();
    d_->lod.clear();
}

Renderer::CacheSizes Renderer::cache_sizes() const {
    CacheSizes s;
    s.polygons = d_->polys.size();
    s.lod = d_->lod.size();
    return s;
}

}  // namespace vm
