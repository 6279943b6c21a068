// The canvas's cached scene: the last full rendering of the drawing as an
// image, with what it was made from (the key) and where it was seen (the
// view).
//
// Why: a frame is painted for every mouse move, hover and preview; the
// drawing under them changes only when the document, its look or the view
// does. Drawn from the image, such frames cost a blit; during zoom and pan of
// a drawing slower than SCENE_SLOW_MS the old image is shown scaled until the
// view settles (SCENE_SETTLE_MS after the last step), then rendered once.
//
// The key holds the document's change generation (`gen`: increased by the
// canvas's listener on every notify of its own document), not the entities'
// process-wide invalidation counter: that one also moves for every
// throw-away preview entity (grips, inserts, stretching), and keying on it
// would render the whole drawing on every mouse move of those commands.
#pragma once

#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QImage>
#include <QRgb>

#include "core/model/document.h"
#include "core/model/intake.h"
#include "render/band_draw.h"

class QPainter;

namespace vm::canvas {

class Canvas;
class Timer;

inline constexpr int SCENE_SETTLE_MS = 140;
inline constexpr double SCENE_SLOW_MS = 35.0;

// Said when memory runs out while the canvas paints: the frame goes without
// what could not be drawn, the window and every drawing stay.
inline constexpr std::string_view NO_MEMORY_TO_DRAW =
    "Za mało pamięci, by narysować ten widok — rysunek jest nietknięty. Przybliż fragment rysunku albo zamknij "
    "inne rysunki.";

struct SceneKey {
    const Document* doc = nullptr;
    std::uint64_t gen = 0;
    std::size_t entities = 0;
    int next_id = 0;
    std::vector<Layer> layers;
    QRgb bg = 0;
    double pen_px = 0, dim_pen_px = 0;
    bool dark_bg = true, monochrome = false, antialias = true;
    double dimscale = 1.0;
    std::string dim_style;  // the style's stored text (every field)
    friend bool operator==(const SceneKey&, const SceneKey&) = default;
};

struct SceneView {
    double scale = 1.0, ox = 0.0, oy = 0.0;
    int width = 0, height = 0;
    double dpr = 1.0;
    friend bool operator==(const SceneView&, const SceneView&) = default;
};

struct Scene {
    SceneKey key;
    SceneView view;
    QImage image;
    double ms = 0.0;
};

// Memory ran out in a paint step: the renderer's caches are given up and
// the prompt says so.
void short_of_memory(Canvas& c);

// The canvas's view as a cached image records it.
SceneView current_view(const Canvas& c);

// While the view moves (zoom, pan) a picture that took longer than
// SCENE_SLOW_MS to make is not made again at every step: its image, made
// at the view `made` and of the canvas's size, is drawn scaled and moved to
// the view of the moment until the view settles. False (nothing drawn)
// when the view does not move, the picture was quick or the size differs.
bool draw_moved(Canvas& c, QPainter& p, const QImage& image, const SceneView& made, double ms);

struct SceneCache {
    std::optional<Scene> scene;
    std::uint64_t gen = 0;
    bool nav_active = false;
    std::unique_ptr<Timer> timer;  // settling, SCENE_SETTLE_MS
    std::uint64_t renders = 0;     // full renderings so far
    std::uint64_t scaled = 0;      // frames drawn from a scaled image
    // A view of at least SCENE_BANDS_MIN entities is drawn in bands on
    // every processor: after a move of everything the whole drawing is new.
    BandDraw bands;
    std::vector<const Entity*> list;  // scratch: the entities of the view
};

inline constexpr std::size_t SCENE_BANDS_MIN = 5000;

// Objects of at least this many vertices in all (intake::vertices_of) are
// drawn once into an image that the frames reuse, as many objects are (the
// highlight of a selection, the ghosts of a move or a paste): a few long
// polylines cost a frame as much as thousands of short objects.
inline constexpr std::uint64_t IMAGE_MIN_VERTICES = 5000;

// Whether drawing `ents` (pointers to entities) is worth such an image: at
// least `min_objects` of them, or IMAGE_MIN_VERTICES vertices in all.
template <class Range>
bool worth_an_image(const Range& ents, std::size_t min_objects) {
    if (std::size(ents) >= min_objects) return true;
    std::uint64_t vertices = 0;
    for (const auto& e : ents)
        if ((vertices += intake::vertices_of(*e)) >= IMAGE_MIN_VERTICES) return true;
    return false;
}

}  // namespace vm::canvas
