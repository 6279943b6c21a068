// Inside the renderer: the caches and the drawing of the single entity kinds.
// Not part of the interface; included by the renderer's own sources.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <QColor>
#include <QPen>
#include <QPointF>
#include <QPolygonF>
#include <QTransform>

#include "render/renderer.h"

namespace vm {

class Dimension;
class Hatch;
class PointEnt;
class Text;

namespace render_detail {

// An entity's paths as Qt polygons in world coordinates (empty paths left out).
struct PolyEntry {
    PathsPtr src;
    std::vector<QPolygonF> polys;
};

// An entity's paths simplified for one level of detail.
struct LodEntry {
    PathsPtr src;
    int level = 0;
    std::vector<QPolygonF> polys;
};

// What one draw call works with.
struct Pass {
    QPainter* painter = nullptr;
    const Document* doc = nullptr;
    QTransform xf;
    double scale = 0.0;
    const RenderStyle* style = nullptr;
    const DrawOverrides* ov = nullptr;
    double w = 1.0;  // pen width of ordinary entities
};

void draw_text(const Pass& p, const Text& t, const QColor& color);
void draw_dimension(const Pass& p, const Dimension& d, const QColor& color);
void draw_point(const Pass& p, const PointEnt& e, const QColor& color);
void draw_hatch(const Pass& p, const Hatch& h, const QColor& color, bool highlighted);

}  // namespace render_detail
}  // namespace vm
